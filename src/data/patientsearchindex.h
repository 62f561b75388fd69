#pragma once
#include <QString>

#include <functional>

struct sqlite3;

namespace data::patientsearch {

// Indexes on the columns the patient search looks into (diagnosis, ICD-10 code, age, town;
// the surname has its own since the first version). A search is a LIKE anywhere in the text,
// which no index can seek, but SQLite then scans the small index instead of every patient's
// whole row (about 4 KB each, with histories and conclusion). SQLite keeps them in step with
// every store, whichever program writes.

// True when every one of them is present.
bool hasIndexes(sqlite3* db);

// How many there are; makes the `i`-th one when it is missing (true then), in the caller's
// transaction. CREATE INDEX is one statement: the background build gives each its own.
int indexCount();
bool buildIndex(sqlite3* db, int i);

// Makes the missing ones; `step(done, total)` is told after each. Runs inside the caller's
// transaction; throws data::DbError on a database failure.
void buildIndexes(sqlite3* db, const std::function<void(int done, int total)>& step = {});

}  // namespace data::patientsearch
