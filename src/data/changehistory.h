#pragma once
#include <QString>
#include <QStringList>

struct sqlite3;

namespace data::history {

// Every version of a patient's card (fmain) and of a diary record (fdata) is kept in the same
// file, in fmain_history and fdata_history, by SQLite triggers: an update keeps the earlier
// values of the columns it changed, a delete keeps the row whole, each with the local time to
// the second and its kind. Being triggers, they run inside the writer's own transaction,
// whichever program writes, so a change and its history are stored together or not at all.
//
// The columns the program derives are not kept for an update: the ICD-10 code list found in the
// diagnosis (icd10s) and the last-visit stamp (data_last); a deleted row keeps them too.

// Kinds of history rows as stored.
inline constexpr const char* kChanged = "changed";
inline constexpr const char* kDeleted = "deleted";
inline constexpr const char* kRestored = "restored";

// One table with a history: its key, the history table and the columns kept.
struct Tracked {
    QString table;
    QString history;
    QString key;
    QStringList columns;  // every column but the key, in table order
    QStringList derived;  // left out of the history of updates
    QStringList kept() const;  // columns an update keeps earlier values of
};

const Tracked& patients();
const Tracked& records();

// True when both history tables and all their triggers are present.
bool hasHistory(sqlite3* db);

// Makes whatever is missing of the history tables, indexes and triggers. Runs inside the
// caller's transaction; throws data::DbError on a database failure.
void install(sqlite3* db);

}  // namespace data::history
