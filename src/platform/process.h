#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// A program named as a path (absolute or relative) that exists and may be run, or a bare name
// found on PATH; the full path, or empty when there is no such program.
QString findProgram(const QString& program);

struct ProcessResult {
    bool started = false;
    bool finished = false;   // false: crashed, killed or timed out
    int exitCode = -1;
    QString errorOutput;     // the end of what the program wrote to stderr
    bool succeeded() const { return started && finished && exitCode == 0; }
};

// Runs the program with its window hidden and waits for it (any thread; no event loop needed),
// in `workingFolder` when one is given.
ProcessResult runProgram(const QString& program, const QStringList& arguments, int timeoutMs = -1,
                         const QString& workingFolder = {});

}  // namespace platform
