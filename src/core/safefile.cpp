#include "core/safefile.h"

#include <QFileInfo>
#include <QSaveFile>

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
    default:
        return systemText.isEmpty() ? QStringLiteral("ошибка записи") : systemText;
    }
    return systemText.isEmpty() ? reason : reason + QStringLiteral(" (") + systemText + u')';
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // The temporary file goes with `file` when it is not committed.
    const auto fail = [&](int errorNumber, const QString& systemText) {
        if (error)
            *error = fileErrorReason(errorNumber, systemText);
        return false;
    };
    // Unbuffered, so a short write shows at the write itself: a buffered QSaveFile loses the
    // error of its last flush and renames a torn file over the old one.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(errno, file.errorString());
    for (qint64 written = 0; written < bytes.size();) {
        errno = 0;
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            return fail(errno, file.errorString());
        written += n;
    }
    // The data on the disk before the name points at it, or a power cut leaves an empty file.
    errno = 0;
    if (!syncToDisk(file.handle())) {
        const int syncError = errno;
        return fail(syncError, QString::fromLocal8Bit(std::strerror(syncError)));
    }
    errno = 0;
    if (!file.commit())
        return fail(errno, file.errorString());
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

}  // namespace core
