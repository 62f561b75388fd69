/*
 * Finds a program for .docx files and opens saved documents in it. The desktop's default handler
 * is preferred, and a writer program found on PATH is the fallback.
 */
#include "platform/wordprocessor.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

namespace {

const char* const kDocxType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

QString writerProgram()
{
    // Names are tried in this order, and the first one found on PATH wins.
    for (const char* name : {"soffice", "libreoffice", "lowriter"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString defaultHandler()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        return {};
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(kDocxType)});
    // A query that takes more than three seconds or exits non-zero counts as no handler.
    if (!query.waitForFinished(3000) || query.exitCode() != 0)
        return {};
    // Trimming removes the surrounding whitespace, such as the line end the tool prints after the
    // handler name.
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

}  // namespace

bool SystemWordProcessor::isRegistered() const { return !defaultHandler().isEmpty() || !writerProgram().isEmpty(); }

bool SystemWordProcessor::show(const QString& path)
{
    if (!defaultHandler().isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    const QString writer = writerProgram();
    return !writer.isEmpty() && QProcess::startDetached(writer, {QStringLiteral("--writer"), path});
}

}  // namespace platform
