#include "platform/desktop.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

bool splitCommand(const QString& commandLine, const QStringList& arguments, QString& program, QStringList& args)
{
    args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return false;
    program = args.takeFirst();
    args += arguments;
    return true;
}

// xdg-open says by its exit code whether a program took the file; Qt's own open only says that
// xdg-open started. Most handlers return at once; one still running after the wait has taken
// the file and is left to run on.
bool openLocalFile(const QString& path)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(opener, {path});
    if (!process->waitForStarted(5000)) {
        process->deleteLater();
        return false;
    }
    if (!process->waitForFinished(4000))
        return true;
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

}  // namespace

bool SystemDesktop::openUrl(const QUrl& url)
{
    if (url.isLocalFile())
        return QFileInfo::exists(url.toLocalFile()) && openLocalFile(url.toLocalFile());
    return QDesktopServices::openUrl(url);
}

bool SystemDesktop::startCommand(const QString& commandLine, const QStringList& arguments)
{
    QString program;
    QStringList args;
    return splitCommand(commandLine, arguments, program, args) && QProcess::startDetached(program, args);
}

int runAndWait(const QString& commandLine, const QStringList& arguments, int timeoutMs)
{
    QString program;
    QStringList args;
    if (!splitCommand(commandLine, arguments, program, args))
        return -1;
    const ProcessResult result = runProgram(program, args, timeoutMs);
    return result.finished ? result.exitCode : -1;
}

}  // namespace platform
