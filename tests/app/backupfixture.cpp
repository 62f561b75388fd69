/*
 * Builds a throwaway program folder for backup tests and runs outside tools to judge what a backup
 * wrote. The constructor wires the fixture's scripted services and settings into the AppContext
 * and writes an ini file. It reads that file into the settings, then overrides the archive folder
 * and database path before connecting the data module. runTool is the one way the checkers launch
 * programs; expectSoundZip, extractWithPython and shellIntegrity use it with unzip, python3 and
 * sqlite3, and filesIn lists what a folder holds.
 */
#include "backupfixture.h"

#include "core/inifile.h"
#include "support/tempappdir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

BackupFixture::BackupFixture(const QString& database)
{
    // The context points at the fixture's own members, so the fixture must outlive anything that
    // is given the context.
    context.messages = &messages;
    context.files = &files;
    context.desktop = &desktop;
    context.dm = &dm;
    context.settings = &settings;
    const QString dbPath = dir.file(database);
    // For a database path other than the default name, the file at dir.dbPath() is copied there,
    // after its folders are created.
    if (database != QLatin1String("main.sqlite")) {
        QDir().mkpath(QFileInfo(dbPath).absolutePath());
        QFile::copy(dir.dbPath(), dbPath);
    }
    // The leading comment line and the [Foreign] section must survive a save; the settings-window
    // tests check both.
    dir.write(QStringLiteral("Nimbrel.ini"),
              "; kept as it is\n[System]\nDataBase=main.sqlite\n[Save]\nArcCatalog=\nInterval=3\nSaveDate=01.02.2025\n"
              "InternalZip=1\n[Foreign]\nKey=value\n");
    settings.CurrDate = QDate::currentDate();
    settings.Dir = dir.path() + QLatin1Char('/');
    core::IniFile ini;
    ini.load(dir.iniPath());
    core::readSettings(ini, settings);
    // Set after readSettings so they override the ini, whose ArcCatalog is empty.
    settings.ArcCatalog = backupFolder();
    settings.DataBaseFullPath = dbPath;
    dm.connectTo(dbPath);
    dm.openAll();
}

QString BackupFixture::iniText() const { return QString::fromUtf8(testsupport::readAll(dir.iniPath())); }

ToolRun runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Merging the channels puts stderr into the output too, so failure messages show the tool's
    // complaints.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    // Waits up to 120000 ms. If the program fails to start, times out or crashes, code stays -1,
    // which callers comparing with 0 treat as failure. The output is read either way.
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

void expectSoundZip(const QString& archive, const QString& entry)
{
    const ToolRun unzip = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    EXPECT_EQ(unzip.code, 0) << unzip.output.toStdString();
    // unzip -t prints "No errors detected" only when every entry tests clean.
    EXPECT_TRUE(unzip.output.contains(QStringLiteral("No errors detected"))) << unzip.output.toStdString();
    const ToolRun python = runTool(QStringLiteral("python3"),
                               {QStringLiteral("-c"),
                                QStringLiteral("import sys, zipfile\n"
                                               "z = zipfile.ZipFile(sys.argv[1])\n"
                                               "bad = z.testzip()\n"
                                               "print(bad if bad else 'sound', ','.join(z.namelist()),"
                                               " z.getinfo(z.namelist()[0]).compress_type)"),
                                archive});
    // Python prints "sound", the comma-joined entry names and the first entry's compress_type. For
    // the default entry the expected line is "sound main.sqlite 8", so extra entries, a bad CRC or
    // a stored entry (type 0) fail.
    EXPECT_EQ(python.output.trimmed(), QStringLiteral("sound %1 %2").arg(entry).arg(8))  // 8: Deflate
        << python.output.toStdString();
}

QString extractWithPython(const QString& archive, const QString& entry, const QString& folder)
{
    const ToolRun python = runTool(QStringLiteral("python3"),
                               {QStringLiteral("-c"),
                                QStringLiteral("import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extract(sys.argv[2], sys.argv[3])"),
                                archive, entry, folder});
    EXPECT_EQ(python.code, 0) << python.output.toStdString();
    // Returns where the entry would be even if extraction failed; the exit code is checked
    // separately.
    return QDir(folder).filePath(entry);
}

QString shellIntegrity(const QString& database)
{
    return runTool(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), database, QStringLiteral("PRAGMA integrity_check")})
        .output.trimmed();
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are included so that a stray dot-file also counts as something written.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

