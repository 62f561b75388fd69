/*
 * Finds and runs external programs and waits for them. findProgram accepts a name containing a
 * slash only when it is an executable regular file; any other name is searched on PATH. runProgram
 * runs with standard input from the null device and separate output channels. It reports whether
 * the program started, whether it finished normally, its exit code and the tail of its stderr.
 */
#include "platform/process.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

QString findProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    // A slash marks a path, so "./tool" is resolved against the current folder, not PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

ProcessResult runProgram(const QString& program, const QStringList& arguments, int timeoutMs,
                         const QString& workingFolder)
{
    ProcessResult result;
    QProcess process;
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        result.errorOutput = process.errorString();
        return result;
    }
    result.started = true;
    // A timeout of -1 waits without limit. On timeout the program is killed, finished stays false
    // and exitCode stays -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    } else {
        result.finished = process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
    }
    // Only the last 2000 characters of stderr are kept; standard output is never read.
    result.errorOutput = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().right(2000);
    return result;
}

}  // namespace platform
