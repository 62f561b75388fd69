#pragma once
#include <QString>

namespace platform {

// System-wide "only one copy runs" lock: two lock files named from the default title, held
// with flock. The guard serialises simultaneous checks; the instance lock is kept for the run.
class InstanceLock {
public:
    explicit InstanceLock(QString title, QString folder = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process may run (it now holds the instance lock).
    bool acquire();
    void release();

    QString guardPath() const;
    QString instancePath() const;

private:
    QString title_;
    QString folder_;
    int instanceFd_ = -1;
};

// The runtime folder for lock files ($XDG_RUNTIME_DIR, else the temporary folder).
QString runtimeFolder();

}  // namespace platform
