#include "core/backuprules.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace core {

QString backupDisplayName(const QDate& day)
{
    return QString::fromLatin1(kBackupPrefix) + day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString backupZipBaseName(const QDate& day)
{
    return backupDisplayName(day).remove(QLatin1Char('.'));
}

QString withTrailingSeparator(const QString& folder)
{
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

ArchiverCommand splitArchiverCommand(const QString& commandLine)
{
    const QString line = commandLine.trimmed();
    // "exe" closing a word: followed by the end, a blank or a quote ("/opt/executor/zip" is no
    // Windows program).
    static const QRegularExpression windowsProgram(QStringLiteral("exe(?=$|[\\s\"])"));
    const QRegularExpressionMatch match = windowsProgram.match(line);
    if (match.hasMatch()) {
        const qsizetype end = match.capturedEnd();
        QString program = line.left(end);
        program.remove(QLatin1Char('"'));
        QString rest = line.mid(end);
        if (rest.startsWith(QLatin1Char('"')))
            rest.remove(0, 1);
        return {program.trimmed(), QProcess::splitCommand(rest)};
    }
    QStringList words = QProcess::splitCommand(line);
    if (words.isEmpty())
        return {};
    const QString program = words.takeFirst();
    return {program, words};
}

QString numberedFileName(const QString& name, int counter)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString number = QString::number(counter);
    return dot < 0 ? number + name : name.left(dot) + number + name.mid(dot);
}

QString downloadUrl(const QString& server, const QString& name)
{
    QString folder = server.trimmed();
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QLatin1Char('/') + name;
}

}  // namespace core
