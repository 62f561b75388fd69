#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace testsupport {

// A small tmpfs mounted for one test, so a full disk is a real one. Mounting needs root (the
// test machines and CI run as root); `mounted()` says whether it worked.
class SmallDisk {
public:
    explicit SmallDisk(const QString& options = QStringLiteral("size=64k"));
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // Takes every free byte with a filler file, then gives back `leaveBytes` (whole pages).
    void fill(qint64 leaveBytes = 0);
    // Takes every free file entry with empty files.
    void fillEntries();
    // Removes what fill() and fillEntries() made.
    void release();
    // The names in the disk's root folder, fillers left out.
    QStringList names() const;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// Where mounting is not possible: files of this process may not grow beyond `bytes` (the
// write fails with EFBIG, as on a full disk), until the object goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

}  // namespace testsupport
