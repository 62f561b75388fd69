/*
 * Implements the single-instance lock with flock on two files in the runtime folder. acquire takes
 * the guard lock and waits for it. It then tries the instance lock without waiting and drops the
 * guard. The instance descriptor stays open, holding its lock, until release or destruction.
 */
#include "platform/instancelock.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

int openLockFile(const QString& path)
{
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs this process starts.
    // Mode 0600 applies only when the file is created.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

QString runtimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

InstanceLock::InstanceLock(QString title, QString folder)
    : title_(std::move(title)), folder_(folder.isEmpty() ? runtimeFolder() : std::move(folder))
{
}

InstanceLock::~InstanceLock() { release(); }

QString InstanceLock::guardPath() const
{
    // The names differ by a dot: title "App" gives App.OneInstance32.CriticalSection here and
    // AppOneInstance32.Default for the instance file.
    return QDir(folder_).filePath(title_ + QStringLiteral(".OneInstance32.CriticalSection"));
}

QString InstanceLock::instancePath() const
{
    return QDir(folder_).filePath(title_ + QStringLiteral("OneInstance32.Default"));
}

bool InstanceLock::acquire()
{
    const int guard = openLockFile(guardPath());
    // When the guard file cannot be opened, the check goes on without serialising.
    if (guard >= 0)
        ::flock(guard, LOCK_EX);

    bool mayRun = true;
    instanceFd_ = openLockFile(instancePath());
    if (instanceFd_ >= 0 && ::flock(instanceFd_, LOCK_EX | LOCK_NB) != 0) {
        // Only "someone else holds it" refuses the start; any other failure lets it run.
        mayRun = errno != EWOULDBLOCK;
        // A refused start closes the descriptor so that no lock attempt is left behind. release
        // then has nothing to do.
        if (!mayRun) {
            ::close(instanceFd_);
            instanceFd_ = -1;
        }
    }

    if (guard >= 0) {
        ::flock(guard, LOCK_UN);
        ::close(guard);
    }
    return mayRun;
}

void InstanceLock::release()
{
    if (instanceFd_ >= 0) {
        ::flock(instanceFd_, LOCK_UN);
        ::close(instanceFd_);
        instanceFd_ = -1;
    }
}

}  // namespace platform
