/*
 * Gives a file a new name in two phases around a database write. step_ records whether start()
 * made a hard link or did a plain rename, so finish() knows whether the old name must be deleted
 * and undo() knows whether to delete the new name or rename back. finish() and undo() both reset
 * step_ to None, so a repeated call finds nothing to do and returns true.
 */
#include "core/filerename.h"

#include "core/safefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace core {

namespace {

std::filesystem::path nativePath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

}  // namespace

FileRename::FileRename(QString from, QString to) : from_(std::move(from)), to_(std::move(to)) {}

bool FileRename::start(QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // A start that already succeeded is not repeated.
    if (step_ != Step::None)
        return true;
    if (QFileInfo::exists(to_))
        return fail(QStringLiteral("файл %1 уже существует").arg(to_));
    std::error_code linkError;
    // The error code form is used, so a failed link reports through linkError instead of throwing.
    std::filesystem::create_hard_link(nativePath(from_), nativePath(to_), linkError);
    if (!linkError) {
        step_ = Step::Linked;
    } else {
        // A file system without hard links (a memory card, a network share) gets a plain rename.
        if (QFileInfo::exists(to_))
            return fail(QStringLiteral("файл %1 уже существует").arg(to_));
        QFile file(from_);
        // errno is cleared so that a value left by an earlier call is not blamed on this rename;
        // when the rename sets none, Qt's own error text is used.
        errno = 0;
        if (!file.rename(to_)) {
            const int renameError = errno;
            return fail(fileErrorReason(renameError, renameError != 0
                                                         ? QString::fromLocal8Bit(std::strerror(renameError))
                                                         : file.errorString()));
        }
        step_ = Step::Renamed;
    }
    // The new name is on the disk before a record may name it.
    syncFolder(QFileInfo(to_).absolutePath());
    return true;
}

bool FileRename::finish()
{
    const Step step = std::exchange(step_, Step::None);
    // Only a hard link leaves the old name to delete; after a plain rename, or with nothing
    // started, the result is true.
    return step != Step::Linked || QFile::remove(from_);
}

bool FileRename::undo()
{
    switch (std::exchange(step_, Step::None)) {
    case Step::None: return true;
    case Step::Linked: return QFile::remove(to_);
    case Step::Renamed: return QFile::rename(to_, from_);
    }
    return false;
}

}  // namespace core
