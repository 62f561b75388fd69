/*
 * Restricts the modes of files the process creates and checks whether an existing file can be read
 * by other accounts. On Unix that check needs a read bit on the file and the matching search bit
 * on every folder up to the root. On Windows both functions do nothing.
 */
#include "core/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace core {

void keepNewFilesPrivate()
{
#ifndef Q_OS_WIN
    ::umask(S_IRWXG | S_IRWXO);
#endif
}

bool readableByOtherAccounts([[maybe_unused]] const QString& path)
{
#ifdef Q_OS_WIN
    return false;  // the folder's access list decides there
#else
    struct stat file {};
    // A file that cannot be examined is reported as not readable by others.
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    bool group = file.st_mode & S_IRGRP;
    bool others = file.st_mode & S_IROTH;
    QDir folder = QFileInfo(path).absoluteDir();
    // Walks up the folders until neither bit can still hold or the root is reached; a folder
    // without S_IXOTH shuts out others even when the file is world-readable.
    while (group || others) {
        struct stat dir {};
        if (::stat(QFile::encodeName(folder.absolutePath()).constData(), &dir) != 0)
            return false;
        group = group && (dir.st_mode & S_IXGRP);
        others = others && (dir.st_mode & S_IXOTH);
        if (folder.isRoot())
            break;
        folder.cdUp();
    }
    return group || others;
#endif
}

}  // namespace core
