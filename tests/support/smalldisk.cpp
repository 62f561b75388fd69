/*
 * Gives tests a real full disk or a file-size limit. SmallDisk mounts a tmpfs over its temporary
 * folder, and fill and fillEntries use up its bytes or file entries with files whose names start
 * with "filler"; release and names use that prefix to tell the fillers from the files under test.
 * FileSizeLimit lowers the process's RLIMIT_FSIZE soft limit for its lifetime and restores the
 * earlier limit when it goes.
 */
#include "support/smalldisk.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

const QString kFiller = QStringLiteral("filler");

}  // namespace

SmallDisk::SmallDisk(const QString& options)
{
    // Mounting is tried only when the temporary folder was made; on any failure `mounted_` stays
    // false.
    mounted_ = dir_.isValid()
               && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                          options.toLatin1().constData())
                      == 0;
}

SmallDisk::~SmallDisk()
{
    // A detached unmount succeeds even while files on the disk are still open, so the folder can
    // then be removed.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

void SmallDisk::fill(qint64 leaveBytes)
{
    const int fd = ::open(QFile::encodeName(file(kFiller)).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    // Appends 4 KiB blocks until a write fails or writes nothing, which on a full tmpfs is the
    // disk being out of space.
    while (::write(fd, block.constData(), block.size()) > 0) {
    }
    if (leaveBytes > 0) {
        struct stat st {};
        ::fstat(fd, &st);
        // Rounds up to whole pages: leaveBytes 5000 gives 2 pages, so the filler is shortened by
        // 8192 bytes.
        const qint64 pages = (leaveBytes + 4095) / 4096;
        ::ftruncate(fd, std::max<qint64>(0, st.st_size - pages * 4096));
    }
    ::close(fd);
}

void SmallDisk::fillEntries()
{
    for (int i = 0;; ++i) {
        // O_EXCL with fresh names makes each open create a new entry; the loop ends at the first
        // open that fails.
        const int fd = ::open(QFile::encodeName(file(kFiller + QString::number(i))).constData(),
                              O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return;
        ::close(fd);
    }
}

void SmallDisk::release()
{
    const QDir root(path());
    for (const QString& name : root.entryList({kFiller + u'*'}, QDir::Files))
        QFile::remove(root.filePath(name));
}

QStringList SmallDisk::names() const
{
    QStringList found;
    for (const QString& name : QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!name.startsWith(kFiller))
            found << name;
    return found;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Only the soft limit changes; the hard limit stays as it was.
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

}  // namespace testsupport
