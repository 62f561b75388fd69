#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace core {

// A patient of a query result as the text export writes it: three lines, the last empty.
QStringList patientExportLines(const QString& fam, const QString& name1, const QString& name2, const QString& age,
                               const QString& dataLast, const QString& dsMain);

// The text in the Russian 8-bit code page (Windows-1251), as a Russian Windows system writes
// it; a character that code page cannot hold becomes "?".
QByteArray toWindows1251(const QString& text);

// One line in Windows-1251 ended by CR LF, as the text exports write it.
QByteArray windows1251Line(const QString& line);

// Writes the lines, each ended by CR LF, in Windows-1251, through the checked, synced writer:
// on failure the old file stays as it was and `error` says why.
bool writeWindows1251Lines(const QString& path, const QStringList& lines, QString* error);

}  // namespace core
