#include "data/backupworkfolder.h"

#include "data/dberror.h"

#include <QDir>
#include <QRegularExpression>

namespace data {

namespace {

const char* const kWorkPrefix = "backup.part.";
const char* const kLockName = "lock";

bool isWorkFolderName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^backup\\.part\\.[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

// The snapshot and the archive of an older version, packed beside the final archive:
// "main.sqlite.AbC123.part", "BD13122026.zip.AbC123.part", and the zip library's own
// temporary file for the latter ("….part.XyZ789").
bool isOldPartFileName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(main\\.sqlite|.+\\.zip)\\.[A-Za-z0-9]{6}\\.part(\\.[A-Za-z0-9]{6})?$"));
    return pattern.match(name).hasMatch();
}

}  // namespace

BackupWorkFolder::BackupWorkFolder(const QString& backupFolder)
    : dir_(QDir(backupFolder).filePath(QLatin1String(kWorkPrefix) + QStringLiteral("XXXXXX")))
{
    if (!dir_.isValid())
        throw DbError(QStringLiteral("Не удалось создать рабочий каталог в каталоге архива ") + backupFolder +
                      QStringLiteral(": ") + dir_.errorString());
    lock_ = std::make_unique<QLockFile>(dir_.filePath(QLatin1String(kLockName)));
    if (!lock_->tryLock(0))
        throw DbError(QStringLiteral("Не удалось создать рабочий каталог в каталоге архива ") + backupFolder);
}

BackupWorkFolder::~BackupWorkFolder()
{
    lock_->unlock();
    // QTemporaryDir removes the folder with whatever is left in it.
}

QStringList BackupWorkFolder::producedFiles() const
{
    QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeAll(QLatin1String(kLockName));
    return names;
}

void removeStaleBackupWork(const QString& backupFolder)
{
    const QDir folder(backupFolder);
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!isWorkFolderName(name))
            continue;
        QLockFile lock(folder.filePath(name + QLatin1Char('/') + QLatin1String(kLockName)));
        lock.setStaleLockTime(0);  // only a lock whose process has gone is stale, however old
        if (!lock.tryLock(0)) {
            qint64 pid = 0;
            QString host, application;
            if (lock.getLockInfo(&pid, &host, &application))
                continue;  // another backup is at work in it
            // An unreadable lock: the backup was killed while it was writing it.
        } else {
            lock.unlock();
        }
        QDir(folder.filePath(name)).removeRecursively();
    }
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (isOldPartFileName(name))
            QFile::remove(folder.filePath(name));
    }
}

}  // namespace data
