/*
 * Makes one backup: a snapshot of the database is written into a private work folder, optionally
 * stripped of the search index, then turned into the final file by the built-in zip, an external
 * archiver or a plain copy, and renamed into the backup folder only after it is verified. Every
 * step reports to the shared BackupProgress through a Span that maps its own 0..1 onto a stretch
 * of the 0..1000 bar, and a cancel makes the following steps stop with stoppedText(). runBackup
 * catches any std::exception and returns it as BackupOutcome::error, so callers get ok/error
 * rather than a throw.
 */
#include "data/databasebackup.h"

#include "core/backuprules.h"
#include "data/backuparchive.h"
#include "data/backupworkfolder.h"
#include "data/databasesnapshot.h"
#include "data/dberror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <future>

namespace data {

namespace {

// Gives `file` the final name `target` in one rename, once its data is on the disk. The
// database in use and its journals are refused whatever the folders.
void moveInto(const QString& file, const QString& target, const BackupJob& job)
{
    // This is checked before the sync and the rename, because a rename onto an existing name would
    // replace that file.
    if (core::isDatabaseFile(target, job.database))
        throw DbError(QStringLiteral("Архив не может занять место рабочей базы данных: ") + target);
    syncFile(file);
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
        throw DbError(QStringLiteral("Не удалось сохранить ") + target + QStringLiteral(": ") +
                      QString::fromLocal8Bit(strerror(errno)));
}

void checkSnapshot(const QString& path, BackupProgress& progress)
{
    const QString problems = integrityCheck(path, [&] { return !progress.cancelled(); });
    // integrityCheck returns exactly "ok" for a sound file; anything else is up to 20 problem
    // lines joined by newlines.
    if (problems != QLatin1String("ok"))
        throw DbError(QStringLiteral("Копия базы данных не прошла проверку целостности:\n") + problems);
}

// Share of the whole progress bar each step takes.
struct Span {
    BackupProgress& progress;
    int from;
    int to;
    // Example: with Span{progress, 150, 850} and done = 0.5, the bar shows 150 + int(700 * 0.5) =
    // 500. Returning false once cancelled is what makes the callee stop.
    bool operator()(double done) const
    {
        progress.setPermille(from + int((to - from) * done));
        return !progress.cancelled();
    }
};

QString internalZip(const BackupJob& job, BackupProgress& progress, const BackupWorkFolder& work,
                    const QString& snapshot)
{
    const QString name = job.zipBaseName + QStringLiteral(".zip");
    const QString packed = work.filePath(name);
    // The check and the checksum of the snapshot run beside the packing: two cores, one wait.
    auto checked = std::async(std::launch::async, [&] {
        try {
            checkSnapshot(snapshot, progress);
            return fileCrc32(snapshot, [&] { return !progress.cancelled(); });
        } catch (...) {
            // The cancel also makes packFile's Span return false, so the packing stops rather than
            // finishing a useless archive.
            progress.cancel();  // a damaged snapshot is not worth packing on
            throw;
        }
    });
    progress.setStage(QStringLiteral("Сжатие архива..."));
    try {
        packFile(snapshot, QString::fromLatin1(core::kBackupCopyName), packed, job.level, Span{progress, 150, 850},
                 job.password);
    } catch (...) {
        // Cancelling first stops a long integrity check early, so the wait below stays short.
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
    // get() rethrows a checker failure here even when the packing succeeded.
    const quint32 crc = checked.get();
    // The archive is read back and matched against the snapshot's size and against the CRC the
    // checker computed while the packing ran.
    verifyArchive(packed, QString::fromLatin1(core::kBackupCopyName), QFileInfo(snapshot).size(), crc,
                  Span{progress, 850, 1000}, job.password);
    const QString archive = QDir(job.folder).filePath(name);
    moveInto(packed, archive, job);
    return archive;
}

QString plainCopy(const BackupJob& job, BackupProgress& progress, const QString& snapshot)
{
    progress.setStage(QStringLiteral("Проверка копии базы данных..."));
    checkSnapshot(snapshot, progress);
    const QString copy = QDir(job.folder).filePath(job.copyName);
    // The snapshot itself is moved, so a plain copy needs no second write of the data.
    moveInto(snapshot, copy, job);
    return copy;
}

QString external(const BackupJob& job, BackupProgress& progress, const BackupWorkFolder& work,
                 const QString& snapshot)
{
    progress.setStage(QStringLiteral("Проверка копии базы данных..."));
    checkSnapshot(snapshot, progress);
    progress.setStage(QStringLiteral("Работает архиватор..."));
    progress.setPermille(400);
    // An empty return means success. A job without an archiver fails with its own text instead of
    // calling a null function.
    const QString failure = job.archiver ? job.archiver(work.path()) : QStringLiteral("Архиватор не задан");
    if (!failure.isEmpty())
        throw DbError(failure);  // its partial archive goes with the work folder
    QStringList written = work.producedFiles();
    // Whatever the archiver left in the work folder apart from the snapshot counts as its output,
    // which may be more than one file.
    written.removeAll(QFileInfo(snapshot).fileName());
    if (written.isEmpty())
        throw DbError(QStringLiteral("Архиватор завершился без ошибки, но не записал архив в ") + job.folder +
                      QStringLiteral(". Уточните параметры архивации."));
    for (const QString& name : written)
        moveInto(work.filePath(name), QDir(job.folder).filePath(name), job);
    return QDir(job.folder).filePath(written.first());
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
        removeStaleBackupWork(job.folder);
        const BackupWorkFolder work(job.folder);
        const QString snapshot = work.filePath(QString::fromLatin1(core::kBackupCopyName));
        // True for both InternalZip and External, so only those two modes can leave the search
        // index out.
        const bool packed = job.mode != BackupJob::Mode::Copy;
        progress.setStage(QStringLiteral("Копирование базы данных..."));
        snapshotDatabase(job.database, snapshot, Span{progress, 0, packed ? 120 : 300});
        if (packed && job.withoutSearchIndex) {
            progress.setStage(QStringLiteral("Подготовка копии к сжатию..."));
            leaveOutSearchIndex(snapshot);
        }
        progress.setPermille(150);
        switch (job.mode) {
        case BackupJob::Mode::InternalZip:
            outcome.result = internalZip(job, progress, work, snapshot);
            break;
        case BackupJob::Mode::External:
            outcome.result = external(job, progress, work, snapshot);
            break;
        case BackupJob::Mode::Copy:
            outcome.result = plainCopy(job, progress, snapshot);
            break;
        }
        progress.setPermille(1000);
        outcome.ok = true;
    } catch (const std::exception& e) {
        // Whatever step failed, ok stays false and the exception's text is what the caller shows.
        outcome.error = errorText(e);
    }
    return outcome;
}

}  // namespace data
