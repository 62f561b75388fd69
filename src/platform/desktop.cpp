#include "platform/desktop.h"
#include "platform/process.h"

#include <QDesktopServices>
#include <QProcess>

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

}  // namespace

bool SystemDesktop::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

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
