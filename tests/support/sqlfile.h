#pragma once
#include <QList>
#include <QString>
#include <QVariant>

namespace testsupport {

// The program's schema text (resources/db/schema.sql).
QString programSchema();

// Runs SQL on a database file straight through SQLite (creating the file), failing the test on
// an error. Fixtures use it to lay out tables and rows; tests use it to read what was stored.
void execSql(const QString& dbPath, const QString& sql);
// A new database file with every table of the program, made in one transaction.
void createProgramDatabase(const QString& dbPath);
QList<QVariantList> querySql(const QString& dbPath, const QString& sql);
QVariant scalarSql(const QString& dbPath, const QString& sql);

}  // namespace testsupport
