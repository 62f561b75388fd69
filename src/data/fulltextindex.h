#pragma once
#include <QString>

#include <functional>
#include <stdexcept>

struct sqlite3;

namespace data::fulltext {

// The full-text index of the practice: the diary's texts and comments and the patient's
// diagnosis, histories and conclusion, in two SQLite FTS5 tables whose content stays in
// fdata and fmain. Triggers keep them in step with every insert, update and delete, inside
// the same transaction, whichever program or connection writes. Texts are indexed with "ё"
// folded to "е" by the triggers themselves (plain SQL replace()), so no tokenizer of ours is
// needed and any SQLite with FTS5 can still write the file.

// True when both tables and all their triggers are present.
bool hasIndex(sqlite3* db);

// Thrown by buildIndex when the progress callback says stop; nothing is left half-made as
// long as the caller rolls its transaction back.
struct Cancelled : std::runtime_error {
    Cancelled() : std::runtime_error("cancelled") {}
};

// Called now and then while the index is built: rows indexed so far and in all. Returning
// false stops the build (Cancelled is thrown).
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Removes whatever is there of the index (tables and triggers), makes it anew and indexes
// every row, splitting the next rows' texts into words on a second thread while this one
// writes (see fulltexttokens.h). Runs inside the caller's transaction on the caller's thread;
// throws data::DbError on a database failure.
void buildIndex(sqlite3* db, const Progress& progress = {});

// Removes the index and its triggers (a file for an older program, or one to be filled fast).
void dropIndex(sqlite3* db);

}  // namespace data::fulltext
