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
    // Deflate level: 3 packs a practice at the speed of "zip -6" with its verification done
    // (level 6 takes a third longer for an archive about a third smaller).
    int level = 3;
    // External archiver: runs it (on the worker thread) and returns why it failed, empty when
    // it succeeded.
    std::function<QString()> archiver;
};

struct BackupOutcome {
    bool ok = false;
    QString error;           // what the physician reads when it failed
    QString result;          // the archive or copy written
};

// Runs the whole backup on the calling thread (a worker thread: it takes a while):
//   a consistent snapshot of the database, checked with integrity_check;
//   built-in zip: packed, re-opened and read back, CRC and size matched against the snapshot,
//     and only then renamed to its name; the snapshot is removed;
//   external: the snapshot becomes folder/main.sqlite, the archiver runs, a non-zero exit code
//     is a failure; the copy is removed either way;
//   copy: the snapshot replaces folder/main.sqlite.
// Nothing under a final name is replaced until the new file is verified.
BackupOutcome runBackup(const BackupJob& job, BackupProgress& progress);

}  // namespace data
