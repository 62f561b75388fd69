#pragma once
#include <QDate>
#include <QMap>
#include <QString>

namespace core {

class IniFile;

// The application settings record: everything of Nimbrel.ini plus the values derived at start.
struct AppSettings {
    // [System]
    bool Defence = false;
    QString Pass;              // the start password's hash (an older file: plain text)
    int LockMinutes = 10;      // idle minutes before the program locks; 0 never
    QString DataBase;
    QString DBCatalog;
    QString DocCatalog;
    QString GraphView;
    bool IsExternalGrView = false;
    QString Senders;
    QString City;
    QString Outpatients;
    QString Server;
    QString FileInServer;
    bool SpellCheck = true;
    // [Graph]
    QString grFontName;
    int grFontSize = 1;
    // [Report]
    QString FileGraphTitle;
    bool isGraphTitle = false;
    QString title1, title1a, title2, title2a, title3, title3a;
    QString foot1, foot1a, foot1b, foot2, foot2a, foot2b;
    QString DrName;
    QString DrTitle;
    QString ReportCatalog;
    QString TitlePage;
    // [Save]
    QString ArcCatalog;
    QString Arc1;
    QString Arc2;
    int SaveInterval = 1;
    QDate SaveDate;
    bool InternalZip = false;
    bool EncryptBackup = false;  // built-in zip backups AES-256 encrypted

    // Derived, not in the file.
    QString Dir;               // executable folder, with trailing separator
    QString DataBaseFullPath;
    QDate CurrDate;            // the day the program started
    bool SaveDateRead = false; // the file held a "SaveDate": a backup was made before
    QString title10, title20, title30, foot10, foot20;  // the report lines in use
    int nmb1 = 0;              // numbers new document and picture files
    // The folder and file keys as the file spells them, by key name: the fields above hold
    // them resolved against `Dir`, and writing the record back keeps this spelling for a path
    // the physician has not changed, so a relative one stays relative.
    QMap<QString, QString> pathsAsWritten;
};

inline constexpr const char* kIniFileName = "Nimbrel.ini";
inline constexpr int kMaxLockMinutes = 999;

// Reads every key with its default. A missing or unreadable "SaveDate" reads as `currDate`,
// so a first run does not force a backup. The folders (DBCatalog, DocCatalog, ReportCatalog,
// ArcCatalog) and files (FileGraphTitle, TitlePage) follow the program folder `s.Dir` (set it
// first): an empty folder is `Dir`, a relative path lies inside `Dir` (never the working
// folder), an absolute one is used as typed. So a copied program folder uses its own files.
// Folders get a trailing separator.
void readSettings(const IniFile& ini, AppSettings& s);

// The values used when the file vanished between the start-up check and the main window.
void fillFallbackSettings(AppSettings& s);

// The three writers: each sets only its own keys, in the order the settings window writes them.
void writeConfigKeys(IniFile& ini, const AppSettings& s);
void writeBackupKeys(IniFile& ini, const AppSettings& s);
void writeGraphKeys(IniFile& ini, const AppSettings& s);

// Loads the file at `path`, lets `writer` set its keys, writes it back atomically. On failure
// returns false with a message for the physician naming the file and the reason; the old file
// stays byte for byte, and the record is untouched either way.
bool updateSettingsFile(const QString& path, void (*writer)(IniFile&, const AppSettings&), const AppSettings& s,
                        QString* error);

// The warning to show before the database of the program folder is opened in place of the one
// `DBCatalog` names, because that folder (an unmounted share, say) or the file in it is missing;
// empty when the configured database is there or none is configured.
QString databaseFallbackWarning(const AppSettings& s, bool (*fileExists)(const QString&),
                                bool (*folderExists)(const QString&));

// `text` of a path key resolved against the program folder `dir`, as readSettings does.
QString inProgramFolder(const QString& dir, const QString& text, bool folder);

// Whether closing the program offers the backup: whole days between the dates, either order.
bool isBackupDue(const AppSettings& s);

// Database file path: the configured folder when that file exists there, else the program folder.
QString databaseFullPath(const AppSettings& s, bool (*exists)(const QString&));

}  // namespace core
