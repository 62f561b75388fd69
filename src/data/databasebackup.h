#pragma once
#include "data/backupprogress.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace data {

// One backup of the database in use into the backup folder.
struct BackupJob {
    enum class Mode { InternalZip = 0, External = 1, Copy = 2 };
    Mode mode = Mode::InternalZip;
    QString database;        // the file the program works on
    QString folder;          // backup folder (created when missing)
    QString zipBaseName;     // built-in zip: the archive is folder + zipBaseName + ".zip"
    QString copyName;        // plain copy: its name in the folder (never the database's own)
    // Deflate level: 3 packs a practice at the speed of "zip -6" with its verification done
    // (level 6 takes a third longer for an archive about a third smaller).
    int level = 3;
    // External archiver: runs it (on the worker thread) in the private work folder that holds
    // the snapshot as "main.sqlite", and returns why it failed, empty when it succeeded.
    std::function<QString(const QString& workFolder)> archiver;
    // Packed modes leave the search index out of the snapshot: it is over a quarter of the
    // file, packs far worse than the records and is rebuilt when the restored file is first
    // opened. The plain copy keeps it (leaving it out would not make the file smaller).
    bool withoutSearchIndex = true;
    // Built-in zip: the entry AES-256 encrypted with this password and read back with it;
    // empty: not encrypted. Never written anywhere.
    QByteArray password;
};

struct BackupOutcome {
    bool ok = false;
    QString error;           // what the physician reads when it failed
    QString result;          // the archive or copy written (external: the first file written)
};

// Runs the whole backup on the calling thread (a worker thread: it takes a while). Everything
// is made in a private work folder inside the backup folder and takes its final name only when
// verified; the database in use and its journals are never renamed, replaced or removed:
//   a consistent snapshot of the database, without the search index, checked with
//     integrity_check;
//   built-in zip: packed, re-opened and read back, CRC and size matched against the snapshot,
//     and only then renamed to its name;
//   external: the archiver packs the snapshot into the work folder, a non-zero exit code is a
//     failure; what it wrote then moves into the backup folder;
//   copy: the snapshot becomes folder + copyName.
// Work folders and ".part" files of killed backups are removed first.
BackupOutcome runBackup(const BackupJob& job, BackupProgress& progress);

}  // namespace data
