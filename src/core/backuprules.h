#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

namespace core {

// The copy of the database in the backup folder and the entry name inside a zip archive.
inline constexpr const char* kBackupCopyName = "main.sqlite";
// Archive names start with these two letters ("база данных").
inline constexpr const char* kBackupPrefix = "BD";

// The name shown in the archive name field: prefix + "dd.mm.yyyy".
QString backupDisplayName(const QDate& day);
// The built-in zip archive's base name: the same without the dots.
QString backupZipBaseName(const QDate& day);
// The file the plain copy becomes in `folder`: "main.sqlite", or, when that is the database in
// use (the backup folder is the database's own), prefix + ddmmyyyy + ".sqlite", numbered
// further should that be the database too. A backup never writes over the database.
QString plainCopyName(const QString& folder, const QString& database, const QDate& day);

// True when `path` is the database or one of the journals SQLite keeps beside it, however the
// two are spelt (relative parts, links, the same file under two names).
bool isDatabaseFile(const QString& path, const QString& database);

// The external archiver runs in a private work folder of its own: every argument naming a file
// directly in the backup folder is re-pointed to the same name in `workFolder`, the copy of
// the database becoming its bare name (the archiver's working folder), so the archive holds
// "main.sqlite" and appears in the backup folder only when the archiver succeeded.
QStringList archiverArgumentsIn(const QStringList& arguments, const QString& backupFolder, const QString& workFolder);

// The file part of the external archiver's command line: the archive path and the copy path,
// each in double quotes, separated by a blank.
QString archiverFilePart(const QString& folder, const QString& archiveName);

// A folder text with a trailing separator; an empty text stays empty.
QString withTrailingSeparator(const QString& folder);

// A configured archiver command split into the program and its arguments. A Windows command
// ("C:\Program Files\7-Zip\7z.exe a -tzip") ends its program at the first "exe" that closes a
// word; any other command is split like a shell line, quotes respected, the first word being
// the program.
struct ArchiverCommand {
    QString program;
    QStringList arguments;
};
ArchiverCommand splitArchiverCommand(const QString& commandLine);

// Download target names: the counter goes in front of the first dot ("main.zip" -> "main1.zip";
// "main" -> "1main").
QString numberedFileName(const QString& name, int counter);
// Server folder + "/" + name, without doubling a slash the folder already ends with.
QString downloadUrl(const QString& server, const QString& name);

}  // namespace core
