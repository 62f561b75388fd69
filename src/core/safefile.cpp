/*
 * Writes files so the old file is replaced only by complete, synced data, and turns system error
 * numbers into Russian reasons. The calls must come in order: open, then any writes, then commit.
 * fail cancels the QSaveFile on the first error, so a later commit leaves the target untouched.
 * commit syncs the data before the rename and the folder after it. errno is cleared before each
 * system step so the reason read afterwards belongs to that step.
 */
#include "core/safefile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace core {

namespace {

bool syncToDisk(int handle)
{
#ifdef Q_OS_WIN
    return ::_commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

}  // namespace

void syncFolder([[maybe_unused]] const QString& folder)
{
#ifndef Q_OS_WIN
    // A folder opened read-only is enough for fsync; a folder that cannot be opened or synced is
    // passed over silently.
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
#endif
}

QString fileErrorReason(int errorNumber, const QString& systemText)
{
    QString reason;
    switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT
    // Only where the platform defines the quota error; it reads the same as a full disk.
    case EDQUOT:
#endif
        reason = QStringLiteral("на диске нет места");
        break;
    case EACCES:
    case EPERM:
        reason = QStringLiteral("нет прав на запись");
        break;
    case EROFS:
        reason = QStringLiteral("диск доступен только для чтения");
        break;
    case EIO:
        reason = QStringLiteral("ошибка ввода-вывода диска");
        break;
    case EFBIG:
        reason = QStringLiteral("файл слишком велик");
        break;
    case ENOTDIR:
        reason = QStringLiteral("на пути к папке стоит файл, а не папка");
        break;
    case ENOENT:
        reason = QStringLiteral("папка не найдена");
        break;
    case ENAMETOOLONG:
        reason = QStringLiteral("слишком длинное имя файла");
        break;
    default:
        // Any other number, 0 included, gives the general write error.
        reason = QStringLiteral("ошибка записи");
    }
    return systemText.isEmpty() ? reason : reason + QStringLiteral(" (") + systemText + u')';
}

bool ensureFolder(const QString& folder, QString* error)
{
    // An empty path needs no folder and counts as success.
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return true;
    errno = 0;
    if (QDir().mkpath(folder))
        return true;
    const int reason = errno;
    if (error) {
        *error = QStringLiteral("не удалось создать папку ") + QDir::toNativeSeparators(folder) + QStringLiteral(": ")
                 + fileErrorReason(reason, reason ? QString::fromLocal8Bit(std::strerror(reason)) : QString());
    }
    return false;
}

bool SafeFileWriter::fail(int errorNumber, const QString& systemText)
{
    error_ = fileErrorReason(errorNumber, systemText);
    // Cancelling makes the QSaveFile discard the temporary file instead of renaming it, so the old
    // file stays.
    file_.cancelWriting();
    return false;
}

bool SafeFileWriter::open()
{
    // Unbuffered, so a short write shows at the write itself: a buffered QSaveFile loses the
    // error of its last flush and renames a torn file over the old one.
    errno = 0;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(errno, file_.errorString());
    return true;
}

bool SafeFileWriter::write(const char* data, qint64 size)
{
    if (!file_.isOpen())
        return false;
    // Loops because a write may take fewer bytes than asked; a result of 0 or -1 fails instead of
    // looping forever.
    for (qint64 written = 0; written < size;) {
        errno = 0;
        const qint64 n = file_.write(data + written, size - written);
        if (n <= 0)
            return fail(errno, file_.errorString());
        written += n;
    }
    return true;
}

bool SafeFileWriter::commit()
{
    if (!file_.isOpen())
        return false;
    // The data on the disk before the name points at it, or a power cut leaves an empty file.
    errno = 0;
    if (!syncToDisk(file_.handle())) {
        const int syncError = errno;
        return fail(syncError, QString::fromLocal8Bit(std::strerror(syncError)));
    }
    errno = 0;
    if (!file_.commit()) {
        // A failed QSaveFile::commit has already removed its temporary file, so the reason is only
        // recorded.
        error_ = fileErrorReason(errno, file_.errorString());
        return false;
    }
    // Runs after the rename, so the new name itself reaches the disk.
    syncFolder(QFileInfo(file_.fileName()).absolutePath());
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    SafeFileWriter file(path);
    // Stops at the first step that fails; that step has already cancelled the temporary file.
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.error();
    return ok;
}

}  // namespace core
