#include "data/databasebackup.h"

#include "core/backuprules.h"
#include "data/backuparchive.h"
#include "data/databasesnapshot.h"
#include "data/dberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <future>

namespace data {

namespace {

// Replaces `target` by `file` in one rename.
void moveInto(const QString& file, const QString& target)
{
    syncFile(file);
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
        throw DbError(QStringLiteral("Не удалось сохранить ") + target + QStringLiteral(": ") +
                      QString::fromLocal8Bit(strerror(errno)));
}

// A file name in `folder` reserved for this backup, removed again unless kept.
class WorkFile {
public:
    WorkFile(const QString& folder, const QString& pattern)
    {
        QTemporaryFile reserve(QDir(folder).filePath(pattern));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw DbError(QStringLiteral("Не удалось создать файл в каталоге ") + folder + QStringLiteral(": ") +
                          reserve.errorString());
        path_ = reserve.fileName();
    }
    ~WorkFile()
    {
        if (!kept_)
            QFile::remove(path_);
    }
    const QString& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    QString path_;
    bool kept_ = false;
};

void checkSnapshot(const QString& path, BackupProgress& progress)
{
    const QString problems = integrityCheck(path, [&] { return !progress.cancelled(); });
    if (problems != QLatin1String("ok"))
        throw DbError(QStringLiteral("Копия базы данных не прошла проверку целостности:\n") + problems);
}

// Share of the whole progress bar each step takes.
struct Span {
    BackupProgress& progress;
    int from;
    int to;
    bool operator()(double done) const
    {
        progress.setPermille(from + int((to - from) * done));
        return !progress.cancelled();
    }
};

QString internalZip(const BackupJob& job, BackupProgress& progress, const WorkFile& snapshot)
{
    const QString archive = QDir(job.folder).filePath(job.zipBaseName + QStringLiteral(".zip"));
    WorkFile packed(job.folder, job.zipBaseName + QStringLiteral(".zip.XXXXXX.part"));
    // The check and the checksum of the snapshot run beside the packing: two cores, one wait.
    auto checked = std::async(std::launch::async, [&] {
        try {
            checkSnapshot(snapshot.path(), progress);
            return fileCrc32(snapshot.path(), [&] { return !progress.cancelled(); });
        } catch (...) {
            progress.cancel();  // a damaged snapshot is not worth packing on
            throw;
        }
    });
    progress.setStage(QStringLiteral("Сжатие архива..."));
    try {
        packFile(snapshot.path(), QString::fromLatin1(core::kBackupCopyName), packed.path(), job.level,
                 Span{progress, 100, 850});
    } catch (...) {
        progress.cancel();
        checked.wait();
        try {
            checked.get();
        } catch (const DbError& e) {
            if (e.message() != stoppedText())
                throw;  // the checker's own fault tells more than the packing that it stopped
        }
        throw;
    }
    progress.setStage(QStringLiteral("Проверка архива..."));
    const quint32 crc = checked.get();
    verifyArchive(packed.path(), QString::fromLatin1(core::kBackupCopyName), QFileInfo(snapshot.path()).size(), crc,
                  Span{progress, 850, 1000});
    moveInto(packed.path(), archive);
    packed.keep();
    return archive;
}

// The checked snapshot becomes folder/main.sqlite (the plain copy, or what the archiver packs).
QString placeCopy(const BackupJob& job, BackupProgress& progress, WorkFile& snapshot)
{
    progress.setStage(QStringLiteral("Проверка копии базы данных..."));
    checkSnapshot(snapshot.path(), progress);
    const QString copy = QDir(job.folder).filePath(QString::fromLatin1(core::kBackupCopyName));
    moveInto(snapshot.path(), copy);
    snapshot.keep();
    return copy;
}

QString external(const BackupJob& job, BackupProgress& progress, WorkFile& snapshot)
{
    const QString copy = placeCopy(job, progress, snapshot);  // the command line names it
    progress.setStage(QStringLiteral("Работает архиватор..."));
    progress.setPermille(300);
    const QString failure = job.archiver ? job.archiver() : QStringLiteral("Архиватор не задан");
    QFile::remove(copy);
    if (!failure.isEmpty())
        throw DbError(failure);
    return job.folder;
}

}  // namespace

BackupOutcome runBackup(const BackupJob& job, BackupProgress& progress)
{
    BackupOutcome outcome;
    try {
        if (!QFileInfo(job.database).isFile())
            throw DbError(QStringLiteral("Нет файла базы данных ") + job.database);
        if (!QDir().mkpath(job.folder))
            throw DbError(QStringLiteral("Не удалось создать каталог архива ") + job.folder);
        progress.setStage(QStringLiteral("Копирование базы данных..."));
        WorkFile snapshot(job.folder, QStringLiteral("main.sqlite.XXXXXX.part"));
        snapshotDatabase(job.database, snapshot.path(),
                         Span{progress, 0, job.mode == BackupJob::Mode::InternalZip ? 100 : 300});
        switch (job.mode) {
        case BackupJob::Mode::InternalZip:
            outcome.result = internalZip(job, progress, snapshot);
            break;
        case BackupJob::Mode::External:
            outcome.result = external(job, progress, snapshot);
            break;
        case BackupJob::Mode::Copy:
            outcome.result = placeCopy(job, progress, snapshot);
            break;
        }
        progress.setPermille(1000);
        outcome.ok = true;
    } catch (const std::exception& e) {
        outcome.error = errorText(e);
    }
    return outcome;
}

}  // namespace data
