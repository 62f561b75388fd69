#pragma once
#include <QLockFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace data {

// A private folder inside the backup folder that holds everything a backup makes before it is
// verified: the snapshot, the archive being packed, whatever an external archiver writes.
// Nothing in it ever bears the name of a finished backup or of the database; it goes, with
// what is left in it, when the backup ends. A lock file in it says the backup is running, so
// the folders of killed backups can be told from one still at work.
class BackupWorkFolder {
public:
    // Throws DbError when the folder cannot be made.
    explicit BackupWorkFolder(const QString& backupFolder);
    ~BackupWorkFolder();
    BackupWorkFolder(const BackupWorkFolder&) = delete;
    BackupWorkFolder& operator=(const BackupWorkFolder&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // Names of the files in the folder other than its lock (what an archiver wrote).
    QStringList producedFiles() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QLockFile> lock_;
};

// Removes what killed backups of this program left in the backup folder: work folders whose
// backup no longer runs, and the ".part" files older versions packed beside the archive.
void removeStaleBackupWork(const QString& backupFolder);

}  // namespace data
