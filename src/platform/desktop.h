#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// The desktop's "open": files and folders with their default program, web and mail addresses.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    bool openFile(const QString& path) { return openUrl(QUrl::fromLocalFile(path)); }
    // Starts a configured command line (program and its options) with extra arguments, not waiting.
    virtual bool startCommand(const QString& commandLine, const QStringList& arguments) = 0;
};

class SystemDesktop final : public Desktop {
public:
    bool openUrl(const QUrl& url) override;
    bool startCommand(const QString& commandLine, const QStringList& arguments) override;
};

// Remembers what would have been opened or started.
class RecordingDesktop final : public Desktop {
public:
    QList<QUrl> opened;
    QList<QStringList> started;
    bool result = true;
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return result;
    }
    bool startCommand(const QString& commandLine, const QStringList& arguments) override
    {
        started.append(QStringList{commandLine} + arguments);
        return result;
    }
};

// Runs a command line and waits for it to end; returns the exit code, -1 when it could not start.
int runAndWait(const QString& commandLine, const QStringList& arguments = {}, int timeoutMs = -1);

}  // namespace platform
