#include "core/backuprules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace core;

TEST(BackupNames, ArchiveNamesFromTheStartDate)
{
    const QDate day(2026, 3, 7);
    EXPECT_EQ(backupDisplayName(day), "BD07.03.2026");
    EXPECT_EQ(backupZipBaseName(day), "BD07032026");
    EXPECT_EQ(archiverFilePart("/srv/backup/", "BD07.03.2026"), "\"/srv/backup/BD07.03.2026\" \"/srv/backup/main.sqlite\"");
    // A folder typed without its separator still gives paths inside it.
    EXPECT_EQ(archiverFilePart("/srv/backup", "x"), "\"/srv/backup/x\" \"/srv/backup/main.sqlite\"");
}

TEST(BackupNames, ArchiverCommandsSplitIntoProgramAndArguments)
{
    struct Case {
        const char* command;
        const char* program;
        QStringList arguments;
    };
    const Case cases[] = {
        {"zip -j -q", "zip", {"-j", "-q"}},
        {"  /usr/bin/7z a -tzip \"/b/BD 1\" \"/b/main.sqlite\"", "/usr/bin/7z", {"a", "-tzip", "/b/BD 1", "/b/main.sqlite"}},
        {"\"/opt/my tools/pack\" -9", "/opt/my tools/pack", {"-9"}},
        // Windows commands end the program at "exe", with or without quotes and blanks in it.
        {"C:\\Program Files\\7-Zip\\7z.exe a -tzip", "C:\\Program Files\\7-Zip\\7z.exe", {"a", "-tzip"}},
        {"\"C:\\Program Files\\WinRAR\\rar.exe\" a \"x y\"", "C:\\Program Files\\WinRAR\\rar.exe", {"a", "x y"}},
        // "exe" inside a word is no Windows program.
        {"/opt/executor/zip -r", "/opt/executor/zip", {"-r"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        const ArchiverCommand split = splitArchiverCommand(QString::fromUtf8(c.command));
        EXPECT_EQ(split.program, QString::fromUtf8(c.program)) << c.command;
        EXPECT_EQ(split.arguments, c.arguments) << c.command;
    }
}

TEST(DownloadNames, CounterBeforeTheFirstDotAndUrlJoin)
{
    const std::tuple<const char*, int, const char*> cases[] = {
        {"main.zip", 1, "main1.zip"},
        {"main.zip", 2, "main2.zip"},
        {"main", 1, "1main"},
        {"main.tar.gz", 3, "main3.tar.gz"},
    };
    for (const auto& [name, counter, expected] : cases)
        EXPECT_EQ(numberedFileName(name, counter), expected) << name;
    EXPECT_EQ(downloadUrl("https://host/db/", "main.zip"), "https://host/db/main.zip");
    EXPECT_EQ(downloadUrl("https://host/db", "main.zip"), "https://host/db/main.zip");
    EXPECT_EQ(withTrailingSeparator(""), "");
    EXPECT_EQ(withTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(withTrailingSeparator("C:\\a\\"), "C:\\a\\");
}

TEST(BackupNames, TheDatabaseIsKnownHoweverItsPathIsSpelt)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("data/main.sqlite");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("data")));
    QFile(db).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(dir.filePath("data"), dir.filePath("linked")));
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(dir.filePath("hard.sqlite")).constData()), 0);
    const std::pair<QString, bool> cases[] = {
        {db, true},
        {dir.filePath("data/./main.sqlite"), true},
        {dir.filePath("data/../data/main.sqlite"), true},
        {dir.filePath("linked/main.sqlite"), true},
        {dir.filePath("hard.sqlite"), true},  // one file under two names
        {dir.filePath("data/main.sqlite-journal"), true},
        {dir.filePath("linked/main.sqlite-wal"), true},
        {dir.filePath("data/main.sqlite.zip"), false},
        {dir.filePath("main.sqlite"), false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(isDatabaseFile(path, db), expected) << path.toStdString();

    const QDate day(2026, 3, 7);
    EXPECT_EQ(plainCopyName(dir.filePath("linked/"), db, day), "BD07032026.sqlite");
    EXPECT_EQ(plainCopyName(dir.path(), db, day), "main.sqlite");
}

TEST(BackupNames, ArchiverArgumentsPointIntoTheWorkFolder)
{
    const QStringList given{"-j", "-q", "/srv/backup/BD07.03.2026", "/srv/backup/./main.sqlite", "/srv/other/x.zip",
                            "relative.zip"};
    EXPECT_EQ(archiverArgumentsIn(given, "/srv/backup/", "/srv/backup/backup.part.Ab12Cd"),
              (QStringList{"-j", "-q", "/srv/backup/backup.part.Ab12Cd/BD07.03.2026", "main.sqlite", "/srv/other/x.zip",
                           "relative.zip"}));
}
