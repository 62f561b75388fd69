#pragma once
#include "dbbuilder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace toolstest {

inline QString resourcesDb() { return QStringLiteral(QUORVALE_SOURCE_DIR "/resources/db"); }
inline QString registryDir() { return resourcesDb() + QStringLiteral("/icd10"); }

// The first column of the first row, as text ("" when there is no row).
inline QString scalar(dbtools::SqliteFile& db, const QString& sql)
{
    dbtools::Statement s(db, sql);
    return s.next() ? s.text(0) : QString();
}

inline QStringList column(dbtools::SqliteFile& db, const QString& sql)
{
    QStringList values;
    dbtools::Statement s(db, sql);
    while (s.next())
        values << s.text(0);
    return values;
}

struct ToolRun {
    int exitCode = -1;
    QString output;
};

inline ToolRun makeDb(const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(MAKE_DB_EXECUTABLE), args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// A new database from the source tree, with the registry kept there.
inline QString buildDatabase(const QTemporaryDir& dir, const QString& name = "main.sqlite")
{
    const QString path = dir.filePath(name);
    dbtools::createDatabase(path, dbtools::sourcesIn(resourcesDb(), QString()));
    return path;
}

}  // namespace toolstest
