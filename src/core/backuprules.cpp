/*
 * Holds the naming and path rules for backups. It builds names from a date and quotes the archive
 * and copy paths for an archiver command line. It tells whether a path is the database or one of
 * its SQLite side files, and picks a copy name that does not clash with them. It rewrites archiver
 * arguments to point into a work folder and splits a command line into program and arguments. It
 * also numbers file names and joins a server folder with a file name.
 */
#include "core/backuprules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <filesystem>

namespace core {

QString backupDisplayName(const QDate& day)
{
    return QString::fromLatin1(kBackupPrefix) + day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString backupZipBaseName(const QDate& day)
{
    // Every dot is removed, the date's included.
    return backupDisplayName(day).remove(QLatin1Char('.'));
}

QString withTrailingSeparator(const QString& folder)
{
    // An empty folder stays empty, so archiverFilePart then gives bare file names.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QDir::separator();
}

QString archiverFilePart(const QString& folder, const QString& archiveName)
{
    const QString dir = withTrailingSeparator(folder);
    return QLatin1Char('"') + dir + archiveName + QStringLiteral("\" \"") + dir +
           QString::fromLatin1(kBackupCopyName) + QLatin1Char('"');
}

namespace {

// The absolute path with its folder's links and "." / ".." resolved; the file itself may be
// missing (a journal that does not exist yet).
QString resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    // canonicalFilePath is empty when the folder does not exist; the cleaned absolute path is used
    // instead.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

bool sameExistingFile(const QString& a, const QString& b)
{
    std::error_code error;
    // The error_code overload does not throw; a missing file gives false.
    return std::filesystem::equivalent(QFile::encodeName(a).toStdString(), QFile::encodeName(b).toStdString(), error);
}

}  // namespace

bool isDatabaseFile(const QString& path, const QString& database)
{
    // The identity check catches links to the database. The name comparison below also catches
    // side files that do not exist yet.
    if (sameExistingFile(path, database))
        return true;
    const QString canonical = QFileInfo(database).canonicalFilePath();
    const QString base = canonical.isEmpty() ? resolvedPath(database) : canonical;
    const QString candidate = resolvedPath(path);
    // "-journal", "-wal" and "-shm" are the names SQLite gives its side files next to a database.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        if (candidate == base + QLatin1String(suffix))
            return true;
    }
    return false;
}

QString plainCopyName(const QString& folder, const QString& database, const QDate& day)
{
    const QDir dir(folder);
    QString name = QString::fromLatin1(kBackupCopyName);
    // If kBackupCopyName would be the database, the day's base name with ".sqlite" is tried next,
    // then "-2", "-3" and so on, until a name clashes with none of these files.
    for (int n = 1; isDatabaseFile(dir.filePath(name), database); ++n)
        name = backupZipBaseName(day) + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".sqlite");
    return name;
}

QStringList archiverArgumentsIn(const QStringList& arguments, const QString& backupFolder, const QString& workFolder)
{
    // Appending "/x" and chopping it off again lets resolvedPath, which resolves the parent
    // folder, resolve the backup folder itself.
    const QString folder = resolvedPath(QDir::fromNativeSeparators(backupFolder) + QStringLiteral("/x")).chopped(2);
    const QString copy = folder + QLatin1Char('/') + QString::fromLatin1(kBackupCopyName);
    QStringList result;
    for (const QString& argument : arguments) {
        const QString path = QDir::fromNativeSeparators(argument);
        // Relative arguments, and paths not directly inside the backup folder, pass unchanged.
        if (!QDir::isAbsolutePath(path) || resolvedPath(path).section(QLatin1Char('/'), 0, -2) != folder) {
            result << argument;
            continue;
        }
        const QString name = QFileInfo(path).fileName();
        // The copy becomes its bare name, and other files of the folder are moved into workFolder.
        result << (resolvedPath(path) == copy ? name : QDir(workFolder).filePath(name));
    }
    return result;
}

ArchiverCommand splitArchiverCommand(const QString& commandLine)
{
    const QString line = commandLine.trimmed();
    // "exe" closing a word: followed by the end, a blank or a quote ("/opt/executor/zip" is no
    // Windows program).
    static const QRegularExpression windowsProgram(QStringLiteral("exe(?=$|[\\s\"])"));
    const QRegularExpressionMatch match = windowsProgram.match(line);
    if (match.hasMatch()) {
        const qsizetype end = match.capturedEnd();
        // Everything up to the first closing "exe" is the program, so a path with spaces such as
        // "C:\Program Files\Tool\pack.exe" stays in one piece.
        QString program = line.left(end);
        program.remove(QLatin1Char('"'));
        QString rest = line.mid(end);
        // The quote that closed the program path is dropped before the rest is split.
        if (rest.startsWith(QLatin1Char('"')))
            rest.remove(0, 1);
        return {program.trimmed(), QProcess::splitCommand(rest)};
    }
    QStringList words = QProcess::splitCommand(line);
    // An empty or blank line gives an empty program and no arguments.
    if (words.isEmpty())
        return {};
    const QString program = words.takeFirst();
    return {program, words};
}

QString numberedFileName(const QString& name, int counter)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString number = QString::number(counter);
    // The first dot is used, so "copy.tar.gz" with 2 becomes "copy2.tar.gz". A name without a dot
    // gets the number in front: "2copy".
    return dot < 0 ? number + name : name.left(dot) + number + name.mid(dot);
}

QString downloadUrl(const QString& server, const QString& name)
{
    QString folder = server.trimmed();
    // Trailing slashes are removed so that exactly one "/" separates the folder from the name.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QLatin1Char('/') + name;
}

}  // namespace core
