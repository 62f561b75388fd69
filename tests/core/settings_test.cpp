/*
 * Tests how AppSettings is read from and written to an INI file. readSettings fills a record from
 * an IniFile. writeBackupKeys, writeGraphKeys and writeConfigKeys each change only their own keys
 * in an IniFile. updateSettingsFile applies one such writer to a file on disk and stores it
 * atomically. Each record starts from startedOn, whose current day and program folder the defaults
 * and path resolution depend on. Rules drawn from the record are also checked: whether a backup is
 * due, which database path is used, and what warning is shown.
 */
#include "core/inifile.h"
#include "core/settings.h"

#include "support/smalldisk.h"
#include "support/tempappdir.h"  // readAll

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace core;

namespace {

// CurrDate and Dir are set before reading because readSettings uses them. A missing or unreadable
// SaveDate becomes CurrDate, and relative folders are resolved against Dir.
AppSettings startedOn(QDate day)
{
    AppSettings s;
    s.CurrDate = day;
    s.Dir = "/opt/quorvale/";
    return s;
}

// The default day is the one the other tests compare SaveDate against.
AppSettings readFrom(const QByteArray& bytes, QDate today = {2026, 12, 12})
{
    AppSettings s = startedOn(today);
    readSettings(IniFile::fromBytes(bytes), s);
    return s;
}

}  // namespace

TEST(SettingsRecord, MissingFileContentsGiveTheDefaults)
{
    // Empty contents leave every field at its default. SaveDate takes the current day, so a first
    // run does not count as overdue.
    const AppSettings s = readFrom("");
    EXPECT_FALSE(s.Defence);
    EXPECT_EQ(s.grFontSize, 1);
    EXPECT_EQ(s.SaveInterval, 1);
    EXPECT_FALSE(s.InternalZip);
    EXPECT_TRUE(s.DataBase.isEmpty());
    // No backup is forced on the first run: the last backup counts as today.
    EXPECT_EQ(s.SaveDate, QDate(2026, 12, 12));
}

TEST(SettingsRecord, ReadsEveryKeyIntoItsField)
{
    const AppSettings s = readFrom("[system]\r\ndefence=2\r\nPass= a B \r\nDataBase=main.sqlite\r\nCITY=Тверь, Кимры\r\n"
                                   "[Graph]\nGraphFontName=Arial\nGraphFontSize=12\n"
                                   "[Report]\nTitle1=Кабинет\nTitle2=Адрес\nTitle3=Телефон\nFoot1=Низ 1\nFoot2=Низ 2\n"
                                   "DoctorName=Иванов И. И.\nDoctorTitle=Врач\n"
                                   "[Save]\nInterval=365\nSaveDate=01.02.2025\nInternalZip=1\nArc2=rar a\n");
    EXPECT_TRUE(s.Defence);  // a hand-edited 2 also asks for the password
    EXPECT_EQ(s.Pass, "a B");
    EXPECT_EQ(s.City, "Тверь, Кимры");
    EXPECT_EQ(s.grFontName, "Arial");
    EXPECT_EQ(s.grFontSize, 12);
    EXPECT_EQ(s.DrName, "Иванов И. И.");
    EXPECT_EQ(s.SaveInterval, 365);
    EXPECT_EQ(s.SaveDate, QDate(2025, 2, 1));
    // Values are read into fields, not left at their defaults: section and key names match
    // regardless of case ("[system]", "defence", "CITY"). Both CR LF and LF line ends are
    // accepted. Values are trimmed ("Pass= a B " gives "a B"), and a comma inside a value stays
    // part of it.
    EXPECT_TRUE(s.InternalZip);
    EXPECT_EQ(s.Arc2, "rar a");
    EXPECT_EQ(s.title10, "Кабинет");
    EXPECT_EQ(s.title20, "Адрес");
    EXPECT_EQ(s.title30, "Телефон");
    EXPECT_EQ(s.foot10, "Низ 1");
    EXPECT_EQ(s.foot20, "Низ 2");
}

TEST(SettingsRecord, UnreadableSaveDateAndIntervalOutOfRange)
{
    // SaveDate must be a real date written day.month.year. ISO form, an impossible day, a word or
    // empty text all give the current day.
    for (const char* text : {"2025-02-01", "31.02.2025", "вчера", ""})
        EXPECT_EQ(readFrom(QByteArray("[Save]\nSaveDate=") + text + "\n").SaveDate, QDate(2026, 12, 12)) << text;
    // Interval is clamped to 0..365: 999 becomes 365 and -3 becomes 0.
    EXPECT_EQ(readFrom("[Save]\nInterval=999\n").SaveInterval, 365);
    EXPECT_EQ(readFrom("[Save]\nInterval=-3\n").SaveInterval, 0);
}

// Fills the values used when no settings file exists. The database name and the title and logo
// files sit inside Dir, and every folder equals Dir. The password is required, and the backup
// interval is 14 days counted from today. Report titles stay empty.
TEST(SettingsRecord, FallbackValuesWhenTheFileVanished)
{
    AppSettings s = startedOn({2026, 12, 12});
    fillFallbackSettings(s);
    EXPECT_EQ(s.DataBase, "main.sqlite");
    EXPECT_EQ(s.TitlePage, "/opt/quorvale/title1.docx");
    EXPECT_EQ(s.FileGraphTitle, "/opt/quorvale/logo.jpg");
    EXPECT_EQ(s.Senders, "самообращение, пациенты, интернет, врачи, СМИ");
    EXPECT_EQ(s.Outpatients, "1,2,3");
    EXPECT_EQ(s.FileInServer, "main.zip");
    EXPECT_EQ(s.grFontSize, 12);
    EXPECT_EQ(s.grFontName, "Arial Narrow");
    EXPECT_EQ(s.DrTitle, "Врач");
    EXPECT_TRUE(s.Defence);
    EXPECT_EQ(s.SaveInterval, 14);
    EXPECT_EQ(s.SaveDate, s.CurrDate);
    for (const QString* folder : {&s.ReportCatalog, &s.ArcCatalog, &s.DBCatalog, &s.DocCatalog})
        EXPECT_EQ(*folder, s.Dir);
    EXPECT_TRUE(s.title10.isEmpty());
}

// writeBackupKeys changes only Interval and SaveDate in [Save]; writeGraphKeys changes only
// [Graph]. Defence and Pass keep their file values even though the record changed them. An
// existing key is replaced in place. A key the section lacks, here GraphFontName, is appended at
// the section's end. CR LF line ends are kept.
TEST(SettingsWriters, EachWriterSetsOnlyItsOwnKeys)
{
    const QByteArray original = "[System]\r\nDefence=1\r\nPass=secret\r\n[Graph]\r\nGraphFontSize=9\r\n"
                                "[Save]\r\nInterval=3\r\nSaveDate=01.01.2024\r\nArc1=zip -r\r\n";
    AppSettings s = readFrom(original);
    s.Defence = false;
    s.Pass = "changed";
    s.SaveDate = {2026, 12, 12};
    s.SaveInterval = 365;
    s.grFontName = "Liberation Sans";
    s.grFontSize = 11;

    IniFile backup = IniFile::fromBytes(original);
    writeBackupKeys(backup, s);
    EXPECT_EQ(backup.toBytes(), QByteArray("[System]\r\nDefence=1\r\nPass=secret\r\n[Graph]\r\nGraphFontSize=9\r\n"
                                           "[Save]\r\nInterval=365\r\nSaveDate=12.12.2026\r\nArc1=zip -r\r\n"));

    IniFile graph = IniFile::fromBytes(original);
    writeGraphKeys(graph, s);
    EXPECT_EQ(graph.toBytes(), QByteArray("[System]\r\nDefence=1\r\nPass=secret\r\n[Graph]\r\nGraphFontSize=11\r\n"
                                          "GraphFontName=Liberation Sans\r\n"
                                          "[Save]\r\nInterval=3\r\nSaveDate=01.01.2024\r\nArc1=zip -r\r\n"));
}

// writeConfigKeys writes the settings-window fields so that reading them back restores each one.
// Keys of an unrelated [Other] section survive.
TEST(SettingsWriters, ConfigurationWriterRoundTripsEveryKeyAndKeepsForeignOnes)
{
    AppSettings s = startedOn({2026, 12, 12});
    fillFallbackSettings(s);
    s.Pass = "Пароль 1";
    s.SaveDate = {2025, 7, 3};
    s.Arc2 = "rar a";
    IniFile ini = IniFile::fromBytes("[Other]\nkeep=me\n[Graph]\nGraphFontSize=9\n");
    writeConfigKeys(ini, s);

    AppSettings back = startedOn({2026, 12, 12});
    readSettings(IniFile::fromBytes(ini.toBytes()), back);
    EXPECT_EQ(back.Pass, "Пароль 1");
    EXPECT_TRUE(back.Defence);
    EXPECT_EQ(back.Senders, s.Senders);
    EXPECT_EQ(back.title1, s.title1);
    EXPECT_EQ(back.foot2a, s.foot2a);
    EXPECT_EQ(back.DrTitle, "Врач");
    EXPECT_EQ(back.SaveInterval, 14);
    EXPECT_EQ(back.SaveDate, QDate(2025, 7, 3));
    EXPECT_EQ(back.Arc2, "rar a");
    EXPECT_EQ(back.grFontSize, 9);  // the settings window does not touch the graph font
    EXPECT_EQ(ini.value("Other", "keep"), "me");
}

// The file's comment line and LF line ends survive the update, and only the backup keys change. A
// path in a missing folder returns false with a non-empty error.
TEST(SettingsWriters, UpdateFileWritesAtomicallyAndReportsRefusal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Nimbrel.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("; mine\n[Save]\nInterval=2\n");
    }
    AppSettings s = startedOn({2026, 12, 12});
    s.SaveDate = {2026, 12, 12};
    s.SaveInterval = 30;
    QString error;
    ASSERT_TRUE(updateSettingsFile(path, &writeBackupKeys, s, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("; mine\n[Save]\nInterval=30\nSaveDate=12.12.2026\n"));

    EXPECT_FALSE(updateSettingsFile(dir.filePath("gone/Nimbrel.ini"), &writeBackupKeys, s, &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// A settings file larger than a page of the small disk, so a write can stop half way.
QByteArray longSettingsFile()
{
    // The header plus 80 note lines of 51 or 52 bytes each come to about 4228 bytes. That is above
    // the 1024-byte size limit used below and above one 4096-byte page.
    QByteArray bytes = "[System]\r\nDataBase=main.sqlite\r\n[Graph]\r\nGraphFontName=Old\r\nGraphFontSize=10\r\n";
    for (int i = 0; i < 80; ++i)
        bytes += "; the physician's notes, kept as they are, line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The whole byte count must be written, so a short write fails the setup instead of the test
    // proper.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

// A failed update must leave the old file unchanged byte for byte and leave no temporary file. Its
// error must name the path and the reason. Once space is back, the same update must store the new
// font.
TEST(SettingsWriters, FullDiskKeepsTheOldFileByteForByteAndSaysWhy)
{
    const QByteArray old = longSettingsFile();
    AppSettings s = startedOn({2026, 12, 12});
    s.grFontName = QStringLiteral("New");
    s.grFontSize = 14;
    // Frees space, repeats the update, and reads the file back to confirm both graph keys took the
    // new values.
    const auto storedAfterRetry = [&](const QString& path, const std::function<void()>& freeSpace) {
        freeSpace();
        QString error;
        EXPECT_TRUE(updateSettingsFile(path, &writeGraphKeys, s, &error)) << error.toStdString();
        IniFile back;
        back.load(path);
        EXPECT_EQ(back.value("Graph", "GraphFontName"), "New");
        EXPECT_EQ(back.intValue("Graph", "GraphFontSize", 0), 14);
    };

    // SmallDisk needs root to mount, so without it a file-size limit produces the failure instead.
    if (!testsupport::SmallDisk().mounted()) {
        // No tmpfs without root: the file may not grow, which fails the write the same way.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Nimbrel.ini"));
        writeFile(path, old);
        QString error;
        {
            testsupport::FileSizeLimit limit(1024);
            // The limit holds only inside this block, so the retry below runs without it.
            EXPECT_FALSE(updateSettingsFile(path, &writeGraphKeys, s, &error));
        }
        EXPECT_TRUE(error.startsWith("Настройки не сохранены в файл " + path + ": файл слишком велик")) << error.toStdString();
        EXPECT_EQ(testsupport::readAll(path), old);
        // Only the settings file remains in the folder, so the failed write removed its temporary
        // file.
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"Nimbrel.ini"});
        storedAfterRetry(path, [] {});
        return;
    }

    // Three ways to fail on a fresh 64k disk. In the first, no byte is free. In the second, one
    // page is left but the new file needs about 4228 bytes. In the third, with only 4 inodes, no
    // entry is left for a temporary file. Each must report lack of space and end by saying the old
    // file is unchanged.
    const struct {
        const char* what;
        const char* options;
        void (*takeSpace)(testsupport::SmallDisk&);
    } cases[] = {
        {"no byte left", "size=64k", [](testsupport::SmallDisk& d) { d.fill(); }},
        {"one page left, the file larger", "size=64k", [](testsupport::SmallDisk& d) { d.fill(4096); }},
        {"no file entry left", "size=64k,nr_inodes=4", [](testsupport::SmallDisk& d) { d.fillEntries(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::SmallDisk disk(QString::fromLatin1(c.options));
        ASSERT_TRUE(disk.mounted());
        const QString path = disk.file(QStringLiteral("Nimbrel.ini"));
        writeFile(path, old);
        c.takeSpace(disk);
        QString error;
        EXPECT_FALSE(updateSettingsFile(path, &writeGraphKeys, s, &error));
        EXPECT_TRUE(error.startsWith("Настройки не сохранены в файл " + path + ": на диске нет места"))
            << error.toStdString();
        EXPECT_TRUE(error.endsWith("Прежний файл настроек не изменён.")) << error.toStdString();
        EXPECT_EQ(testsupport::readAll(path), old);
        EXPECT_EQ(disk.names(), QStringList{"Nimbrel.ini"});  // no temporary file left behind
        // release gives back the space taken, after which the same update must succeed.
        storedAfterRetry(path, [&] { disk.release(); });
    }
}

// A backup is due once the gap in days between SaveDate and the current day, in either direction,
// reaches the interval. With interval 11, a gap of 11 days back or 11 ahead is due and a gap of 10
// is not. Interval 0 is due on the same day.
TEST(SettingsRules, BackupIsDueAfterTheIntervalInEitherDirection)
{
    struct Case {
        QDate saved;
        int interval;
        bool due;
    } cases[] = {
        {{2026, 12, 12}, 0, true},   // 0 >= 0
        {{2026, 12, 12}, 1, false},
        {{2026, 12, 1}, 11, true},
        {{2026, 12, 2}, 11, false},
        {{2026, 12, 23}, 11, true},  // a date in the future counts the same
    };
    for (const auto& c : cases) {
        AppSettings s = startedOn({2026, 12, 12});
        s.SaveDate = c.saved;
        s.SaveInterval = c.interval;
        EXPECT_EQ(isBackupDue(s), c.due) << c.saved.toString(Qt::ISODate).toStdString() << " " << c.interval;
    }
}

// A relative value is resolved against Dir and normalised: "./a/../docs" gives "docs/". An
// absolute value is kept. A folder always gains a trailing "/". An empty folder means Dir, while
// an empty FileGraphTitle stays empty.
TEST(SettingsRecord, PathsFollowTheProgramFolderUnlessAbsolute)
{
    const struct {
        const char* key;
        const char* written;
        const char* resolved;
        QString AppSettings::*field;
    } cases[] = {
        {"DBCatalog", "", "/opt/quorvale/", &AppSettings::DBCatalog},
        {"DocCatalog", "docs/", "/opt/quorvale/docs/", &AppSettings::DocCatalog},
        {"DocCatalog", "./a/../docs", "/opt/quorvale/docs/", &AppSettings::DocCatalog},
        {"ReportCatalog", "/srv/reports/", "/srv/reports/", &AppSettings::ReportCatalog},
        {"ArcCatalog", "/mnt/usb/backup", "/mnt/usb/backup/", &AppSettings::ArcCatalog},  // a folder ends in "/"
        {"TitlePage", "title1.docx", "/opt/quorvale/title1.docx", &AppSettings::TitlePage},
        {"FileGraphTitle", "", "", &AppSettings::FileGraphTitle},  // no picture
    };
    for (const auto& c : cases) {
        // Picks each key's section: ArcCatalog lives in [Save], DBCatalog and DocCatalog in
        // [System], the others in [Report].
        const QString section = c.key == QByteArray("ArcCatalog") ? "Save"
                                : c.key == QByteArray("DBCatalog") || c.key == QByteArray("DocCatalog") ? "System"
                                                                                                          : "Report";
        const AppSettings s = readFrom("[" + section.toUtf8() + "]\n" + c.key + "=" + c.written + "\n");
        EXPECT_EQ(s.*c.field, c.resolved) << c.key << " " << c.written;

        // Written back unchanged, the key keeps its spelling; changed, it takes the new path.
        IniFile ini;
        // An unchanged field is written with the spelling it was read with, so saving again does
        // not turn relative paths into absolute ones. A changed field writes its new value.
        writeConfigKeys(ini, s);
        EXPECT_EQ(ini.value(section, c.key), c.written) << c.key;
        AppSettings changed = s;
        changed.*c.field = "/elsewhere/";
        writeConfigKeys(ini, changed);
        EXPECT_EQ(ini.value(section, c.key), "/elsewhere/") << c.key;
    }
}

TEST(SettingsRecord, ShippedFileHasNoFolderOfTheBuildMachine)
{
    IniFile shipped;
    // The template is read with Dir set elsewhere. Every path it yields must fall inside that Dir,
    // and its text must hold no "@APP_DIR@".
    ASSERT_TRUE(shipped.load(QStringLiteral(QUORVALE_SOURCE_DIR "/resources/Nimbrel.ini.in")));
    AppSettings s = startedOn({2026, 12, 12});
    s.Dir = "/media/usb/quorvale/";  // a copy of the program folder
    readSettings(shipped, s);
    for (const QString* path : {&s.DBCatalog, &s.DocCatalog, &s.ReportCatalog, &s.ArcCatalog, &s.TitlePage, &s.FileGraphTitle})
        EXPECT_TRUE(path->startsWith(s.Dir)) << path->toStdString();
    EXPECT_FALSE(shipped.toBytes().contains("@APP_DIR@"));
}

TEST(SettingsRules, DatabaseFallbackIsAnnouncedNamingTheMissingFolder)
{
    // databaseFallbackWarning takes two predicates, one for whether a file exists and one for
    // whether a folder exists. A missing folder is named with a hint about an unconnected disk. An
    // existing folder without the file names both. There is no warning when the file is found,
    // when the folder is empty, or when the folder is the program folder.
    AppSettings s = startedOn({2026, 12, 12});
    s.DataBase = "main.sqlite";
    // Files exist only under the program folder, so the fallback database is there but the
    // configured one is not.
    const auto onlyProgramFolder = [](const QString& p) { return p.startsWith("/opt/quorvale"); };
    const struct {
        const char* folder;
        bool (*file)(const QString&);
        bool (*folderThere)(const QString&);
        const char* first;  // the first line of the warning; empty for none
    } cases[] = {
        {"/mnt/share/", +onlyProgramFolder, [](const QString&) { return false; },
         "Папка базы данных не найдена: /mnt/share/ (может быть, не подключён диск)."},
        {"/mnt/share", +onlyProgramFolder, [](const QString&) { return true; },
         "В папке базы данных /mnt/share нет файла main.sqlite."},
        {"/mnt/share/", [](const QString&) { return true; }, [](const QString&) { return true; }, ""},
        {"", +onlyProgramFolder, [](const QString&) { return false; }, ""},
        {"/opt/quorvale/", +onlyProgramFolder, [](const QString&) { return true; }, ""},
    };
    for (const auto& c : cases) {
        s.DBCatalog = c.folder;
        const QString text = databaseFallbackWarning(s, c.file, c.folderThere);
        EXPECT_EQ(text.section(u'\n', 0, 0), c.first) << c.folder;
        // Only when some warning is expected must it also give the program-folder database path
        // that will be opened.
        if (*c.first)
            EXPECT_TRUE(text.contains("Будет открыта база данных из папки программы: /opt/quorvale/main.sqlite"));
    }
}

TEST(SettingsRules, DatabasePathPrefersTheConfiguredFolderWhenTheFileIsThere)
{
    AppSettings s = startedOn({2026, 12, 12});
    s.DataBase = "main.sqlite";
    // The folder is trimmed before use. The configured path wins only when the predicate finds the
    // file there; otherwise Dir plus DataBase is used. An all-space folder is ignored even when
    // the predicate accepts every path.
    s.DBCatalog = "  /data/practice  ";
    EXPECT_EQ(databaseFullPath(s, [](const QString& p) { return p == "/data/practice/main.sqlite"; }),
              "/data/practice/main.sqlite");
    EXPECT_EQ(databaseFullPath(s, [](const QString&) { return false; }), "/opt/quorvale/main.sqlite");
    s.DBCatalog = "   ";
    EXPECT_EQ(databaseFullPath(s, [](const QString&) { return true; }), "/opt/quorvale/main.sqlite");
}
