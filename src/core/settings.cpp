/*
 * Reads and writes the program's settings in an INI file, resolving path keys against the program
 * folder. readSettings needs s.Dir and s.CurrDate set before it runs. readPaths keeps each path as
 * the file spelled it, so writePath can write back an unchanged relative path as it was. Each
 * writer function sets only its own keys. updateSettingsFile loads the existing file first, so
 * keys a writer does not touch survive the save. The database helpers pick the configured database
 * file or the program folder's copy and say why they fell back.
 */
#include "core/settings.h"

#include "core/backuprules.h"
#include "core/dates.h"
#include "core/inifile.h"

#include <QDir>
#include <QFileInfo>

namespace core {

namespace {

const QString kSystem = QStringLiteral("System");
const QString kGraph = QStringLiteral("Graph");
const QString kReport = QStringLiteral("Report");
const QString kSave = QStringLiteral("Save");

// Backup interval in days, limited to 0..365 both on reading and on writing.
int clampInterval(int days) { return qBound(0, days, 365); }

// One path setting: its section and key, the AppSettings member it fills through a pointer to
// member, and whether it is a folder, which resolves through withTrailingSeparator.
struct PathKey {
    const QString& section;
    const char* key;
    QString AppSettings::*field;
    bool folder;
};

const PathKey kPathKeys[] = {
    {kSystem, "DBCatalog", &AppSettings::DBCatalog, true},
    {kSystem, "DocCatalog", &AppSettings::DocCatalog, true},
    {kReport, "ReportCatalog", &AppSettings::ReportCatalog, true},
    {kSave, "ArcCatalog", &AppSettings::ArcCatalog, true},
    {kReport, "FileGraphTitle", &AppSettings::FileGraphTitle, false},
    {kReport, "TitlePage", &AppSettings::TitlePage, false},
};

void readPaths(const IniFile& ini, AppSettings& s)
{
    // Cleared first, so only this read's spellings remain.
    s.pathsAsWritten.clear();
    for (const PathKey& p : kPathKeys) {
        const QString name = QString::fromLatin1(p.key);
        const QString written = ini.value(p.section, name);
        s.pathsAsWritten.insert(name, written);
        // With Dir "/home/u/prog" and a folder key "db", the field becomes "/home/u/prog/db" with
        // native separators through withTrailingSeparator.
        s.*p.field = inProgramFolder(s.Dir, written, p.folder);
    }
}

// The value a path key is written with: as the file spelled it while it still means the same.
void writePath(IniFile& ini, const AppSettings& s, const char* key)
{
    for (const PathKey& p : kPathKeys) {
        if (qstrcmp(p.key, key) != 0)
            continue;
        const QString name = QString::fromLatin1(key);
        const QString value = s.*p.field;
        const auto written = s.pathsAsWritten.constFind(name);
        // Compares by resolving the old spelling again: a setting that still resolves to the same
        // path keeps its relative text, while a changed one is written as its resolved path.
        const bool unchanged = written != s.pathsAsWritten.cend() && inProgramFolder(s.Dir, *written, p.folder) == value;
        ini.setValue(p.section, name, unchanged ? *written : value);
        return;
    }
}

}  // namespace

QString inProgramFolder(const QString& dir, const QString& text, bool folder)
{
    const QString path = text.trimmed();
    if (QDir::isAbsolutePath(path))
        return folder ? withTrailingSeparator(path) : text;  // file names are joined to it
    // Without a program folder the text cannot be resolved; an empty file key stays empty, but an
    // empty folder key resolves below to the program folder itself.
    if (dir.isEmpty() || (path.isEmpty() && !folder))
        return text;
    // cleanPath removes "." and ".." parts, so "../data" under "/home/u/prog" gives
    // "/home/u/data".
    const QString resolved = QDir::cleanPath(QDir(dir).filePath(path));
    return folder ? withTrailingSeparator(QDir::toNativeSeparators(resolved)) : QDir::toNativeSeparators(resolved);
}

void readSettings(const IniFile& ini, AppSettings& s)
{
    s.Defence = ini.boolValue(kSystem, QStringLiteral("Defence"), false);
    s.Pass = ini.value(kSystem, QStringLiteral("Pass"));
    // Default 10 minutes, limited to 0..kMaxLockMinutes.
    s.LockMinutes = qBound(0, ini.intValue(kSystem, QStringLiteral("LockMinutes"), 10), kMaxLockMinutes);
    s.DataBase = ini.value(kSystem, QStringLiteral("DataBase"));
    s.GraphView = ini.value(kSystem, QStringLiteral("GraphView"));
    s.IsExternalGrView = ini.boolValue(kSystem, QStringLiteral("IsExternalGrView"), false);
    s.Senders = ini.value(kSystem, QStringLiteral("Senders"));
    s.City = ini.value(kSystem, QStringLiteral("City"));
    s.Outpatients = ini.value(kSystem, QStringLiteral("Outpatients"));
    s.Server = ini.value(kSystem, QStringLiteral("Server"));
    s.FileInServer = ini.value(kSystem, QStringLiteral("FileInServer"));
    s.SpellCheck = ini.boolValue(kSystem, QStringLiteral("SpellCheck"), true);

    s.grFontName = ini.value(kGraph, QStringLiteral("GraphFontName"));
    s.grFontSize = ini.intValue(kGraph, QStringLiteral("GraphFontSize"), 1);

    s.isGraphTitle = ini.boolValue(kReport, QStringLiteral("isGraphTitle"), false);
    s.title1 = ini.value(kReport, QStringLiteral("Title1"));
    s.title1a = ini.value(kReport, QStringLiteral("Title1a"));
    s.title2 = ini.value(kReport, QStringLiteral("Title2"));
    s.title2a = ini.value(kReport, QStringLiteral("Title2a"));
    s.title3 = ini.value(kReport, QStringLiteral("Title3"));
    s.title3a = ini.value(kReport, QStringLiteral("Title3a"));
    s.foot1 = ini.value(kReport, QStringLiteral("Foot1"));
    s.foot1a = ini.value(kReport, QStringLiteral("Foot1a"));
    s.foot1b = ini.value(kReport, QStringLiteral("Foot1b"));
    s.foot2 = ini.value(kReport, QStringLiteral("Foot2"));
    s.foot2a = ini.value(kReport, QStringLiteral("Foot2a"));
    s.foot2b = ini.value(kReport, QStringLiteral("Foot2b"));
    s.DrName = ini.value(kReport, QStringLiteral("DoctorName"));
    s.DrTitle = ini.value(kReport, QStringLiteral("DoctorTitle"));
    // Copies of the header and footer lines as they were just read.
    s.title10 = s.title1;
    s.title20 = s.title2;
    s.title30 = s.title3;
    s.foot10 = s.foot1;
    s.foot20 = s.foot2;

    s.Arc1 = ini.value(kSave, QStringLiteral("Arc1"));
    s.Arc2 = ini.value(kSave, QStringLiteral("Arc2"));
    s.SaveInterval = clampInterval(ini.intValue(kSave, QStringLiteral("Interval"), 1));
    const QDate saved = fromPrintedDate(ini.value(kSave, QStringLiteral("SaveDate")));
    // A missing or unreadable save date counts as today, and SaveDateRead records that it was
    // absent.
    s.SaveDate = saved.isValid() ? saved : s.CurrDate;
    s.SaveDateRead = saved.isValid();
    s.InternalZip = ini.boolValue(kSave, QStringLiteral("InternalZip"), false);
    s.EncryptBackup = ini.boolValue(kSave, QStringLiteral("EncryptBackup"), false);
    // Last, because path resolution needs s.Dir, which the caller sets.
    readPaths(ini, s);
}

void fillFallbackSettings(AppSettings& s)
{
    s.DataBase = QStringLiteral("main.sqlite");
    // Folders empty: all of them are the program folder.
    IniFile paths;
    paths.setValue(kReport, QStringLiteral("TitlePage"), QStringLiteral("title1.docx"));
    paths.setValue(kReport, QStringLiteral("FileGraphTitle"), QStringLiteral("logo.jpg"));
    readPaths(paths, s);
    s.title1 = QStringLiteral("Кардиологический кабинет «Кворвейл»");
    s.title1a = QStringLiteral("Частная практика врача-кардиолога");
    s.title2 = QStringLiteral("г. Тверь, ул. Советская, д. 12, каб. 5");
    s.title2a = QStringLiteral("г. Тверь, ул. Советская, д. 12");
    s.title3 = QStringLiteral("тел. +7 (4822) 00-00-00");
    s.foot1 = QStringLiteral("Запись на приём по телефону +7 (4822) 00-00-00");
    s.foot1a = QStringLiteral("Приём по предварительной записи");
    s.foot2 = QStringLiteral("Кардиологический кабинет «Кворвейл», г. Тверь");
    s.foot2a = QStringLiteral("г. Тверь");
    s.title3a.clear();
    s.foot1b.clear();
    s.foot2b.clear();
    s.foot10.clear();
    s.foot20.clear();
    s.DrName.clear();
    s.Pass.clear();
    s.Arc1.clear();
    s.Arc2.clear();
    s.Senders = QStringLiteral("самообращение, пациенты, интернет, врачи, СМИ");
    s.City = QStringLiteral("Тверь");
    s.Outpatients = QStringLiteral("1,2,3");
    s.Server = QStringLiteral("https://quorvale.example.org/db/");
    s.FileInServer = QStringLiteral("main.zip");
    s.grFontSize = 12;
    s.grFontName = QStringLiteral("Arial Narrow");
    s.IsExternalGrView = false;
    s.DrTitle = QStringLiteral("Врач");
    // The desktop's own viewer, full screen; the Windows command has no meaning here.
    s.GraphView = QStringLiteral("xdg-open");
    s.Defence = true;
    s.SaveInterval = 14;
    // The save date starts as today, so no backup is due until SaveInterval days pass.
    s.SaveDate = s.CurrDate;
}

void writeConfigKeys(IniFile& ini, const AppSettings& s)
{
    ini.setValue(kSystem, QStringLiteral("GraphView"), s.GraphView);
    ini.setValue(kSystem, QStringLiteral("Pass"), s.Pass);
    ini.setBool(kSystem, QStringLiteral("Defence"), s.Defence);
    // Clamped again on writing, so a value set in code outside the range is not stored.
    ini.setInt(kSystem, QStringLiteral("LockMinutes"), qBound(0, s.LockMinutes, kMaxLockMinutes));
    ini.setBool(kSystem, QStringLiteral("IsExternalGrView"), s.IsExternalGrView);
    writePath(ini, s, "DocCatalog");
    writePath(ini, s, "DBCatalog");
    ini.setValue(kSystem, QStringLiteral("DataBase"), s.DataBase);
    ini.setValue(kSystem, QStringLiteral("Senders"), s.Senders);
    ini.setValue(kSystem, QStringLiteral("City"), s.City);
    ini.setValue(kSystem, QStringLiteral("Outpatients"), s.Outpatients);
    ini.setValue(kSystem, QStringLiteral("Server"), s.Server);
    ini.setValue(kSystem, QStringLiteral("FileInServer"), s.FileInServer);
    ini.setBool(kSystem, QStringLiteral("SpellCheck"), s.SpellCheck);

    ini.setBool(kReport, QStringLiteral("isGraphTitle"), s.isGraphTitle);
    writePath(ini, s, "FileGraphTitle");
    writePath(ini, s, "ReportCatalog");
    writePath(ini, s, "TitlePage");
    ini.setValue(kReport, QStringLiteral("Title1"), s.title1);
    ini.setValue(kReport, QStringLiteral("Title1a"), s.title1a);
    ini.setValue(kReport, QStringLiteral("Title2"), s.title2);
    ini.setValue(kReport, QStringLiteral("Title2a"), s.title2a);
    ini.setValue(kReport, QStringLiteral("Title3"), s.title3);
    ini.setValue(kReport, QStringLiteral("Title3a"), s.title3a);
    ini.setValue(kReport, QStringLiteral("Foot1"), s.foot1);
    ini.setValue(kReport, QStringLiteral("Foot1a"), s.foot1a);
    ini.setValue(kReport, QStringLiteral("Foot1b"), s.foot1b);
    ini.setValue(kReport, QStringLiteral("Foot2"), s.foot2);
    ini.setValue(kReport, QStringLiteral("Foot2a"), s.foot2a);
    ini.setValue(kReport, QStringLiteral("Foot2b"), s.foot2b);
    ini.setValue(kReport, QStringLiteral("DoctorName"), s.DrName);
    ini.setValue(kReport, QStringLiteral("DoctorTitle"), s.DrTitle);

    writePath(ini, s, "ArcCatalog");
    ini.setValue(kSave, QStringLiteral("Arc1"), s.Arc1);
    ini.setValue(kSave, QStringLiteral("Arc2"), s.Arc2);
    ini.setInt(kSave, QStringLiteral("Interval"), clampInterval(s.SaveInterval));
    // Written in the same printed form that readSettings parses back through fromPrintedDate.
    ini.setValue(kSave, QStringLiteral("SaveDate"), toPrintedDate(s.SaveDate));
    ini.setBool(kSave, QStringLiteral("InternalZip"), s.InternalZip);
    ini.setBool(kSave, QStringLiteral("EncryptBackup"), s.EncryptBackup);
}

void writeBackupKeys(IniFile& ini, const AppSettings& s)
{
    // Only the backup keys, so a backup run does not rewrite settings changed elsewhere.
    ini.setValue(kSave, QStringLiteral("SaveDate"), toPrintedDate(s.SaveDate));
    ini.setInt(kSave, QStringLiteral("Interval"), clampInterval(s.SaveInterval));
}

void writeGraphKeys(IniFile& ini, const AppSettings& s)
{
    ini.setValue(kGraph, QStringLiteral("GraphFontName"), s.grFontName);
    ini.setInt(kGraph, QStringLiteral("GraphFontSize"), s.grFontSize);
}

bool updateSettingsFile(const QString& path, void (*writer)(IniFile&, const AppSettings&), const AppSettings& s,
                        QString* error)
{
    IniFile ini;
    QString reason;
    // A file that vanished is written anew rather than losing the physician's changes.
    if (QFileInfo::exists(path) && !ini.load(path, &reason)) {
        if (error)
            *error = QStringLiteral("Настройки не сохранены: не удалось прочитать файл %1 (%2).").arg(path, reason);
        return false;
    }
    // The writer changes only its own keys in the loaded file.
    writer(ini, s);
    if (!ini.save(path, &reason)) {
        if (error)
            *error = QStringLiteral("Настройки не сохранены в файл %1: %2. Прежний файл настроек не изменён.")
                         .arg(path, reason);
        return false;
    }
    return true;
}

bool isBackupDue(const AppSettings& s)
{
    // Due once the count daysBetween gives for today and the last save reaches SaveInterval; an
    // interval of 0 makes it due on any day that count is not negative.
    return daysBetween(s.CurrDate, s.SaveDate) >= s.SaveInterval;
}

QString databaseFullPath(const AppSettings& s, bool (*exists)(const QString&))
{
    const QString folder = s.DBCatalog.trimmed();
    // The configured folder wins only when the file is really there; the existence test is passed
    // in by the caller.
    if (!folder.isEmpty()) {
        const QString candidate = withTrailingSeparator(folder) + s.DataBase;
        if (exists(candidate))
            return candidate;
    }
    // Otherwise the program folder, even if the file is missing there too.
    return withTrailingSeparator(s.Dir) + s.DataBase;
}

QString databaseFallbackWarning(const AppSettings& s, bool (*fileExists)(const QString&),
                                bool (*folderExists)(const QString&))
{
    const QString folder = s.DBCatalog.trimmed();
    if (folder.isEmpty())
        return {};
    const QString configured = withTrailingSeparator(folder) + s.DataBase;
    const QString fallback = databaseFullPath(s, fileExists);
    // Compared after cleanPath, so "a//b" and "a/b" count as the same file; no warning when the
    // configured file is the one chosen.
    if (QDir::cleanPath(configured) == QDir::cleanPath(fallback))
        return {};
    // Tells a missing folder, such as an unmounted disk, apart from a folder that lacks the file.
    const QString why = folderExists(folder)
                            ? QStringLiteral("В папке базы данных %1 нет файла %2.").arg(folder, s.DataBase)
                            : QStringLiteral("Папка базы данных не найдена: %1 (может быть, не подключён диск).").arg(folder);
    return why + QStringLiteral("\nБудет открыта база данных из папки программы: %1\n"
                                "Записи, внесённые сейчас, попадут в этот файл, а не в основную базу.")
                     .arg(fallback);
}

}  // namespace core
