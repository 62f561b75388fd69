/*
 * Implements TestDb by handing each query to the testsupport SQL helpers along with the file path.
 * errorOf runs an action and turns a data::DbError into its message.
 */
#include "testdb.h"

#include "data/connection.h"
#include "support/sqlfile.h"


#include <gtest/gtest.h>

// path_ is built from dir_, which is declared first in the header, so the temporary folder exists
// before its path is taken.
TestDb::TestDb() : path_(dir_.filePath(QStringLiteral("main.sqlite"))) { testsupport::createProgramDatabase(path_); }

void TestDb::exec(const QString& sql) const { testsupport::execSql(path_, sql); }

QList<QVariantList> TestDb::rows(const QString& sql) const { return testsupport::querySql(path_, sql); }

QVariant TestDb::scalar(const QString& sql) const { return testsupport::scalarSql(path_, sql); }

QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const data::DbError& e) {
        return e.message();
    }
    // An action that throws nothing yields an empty string; exceptions of other types propagate.
    return {};
}
