#pragma once
#include <QString>

#include <functional>

namespace data {

// A consistent copy of a database file that may be open in this or another program: SQLite's
// online backup under one read transaction, so every page belongs to the same committed state.
// Writes `target` (which must not be in use); `progress` gets 0..1 and returns false to stop.
// Throws DbError with a readable text on failure.
void snapshotDatabase(const QString& source, const QString& target,
                      const std::function<bool(double)>& progress = {});

// Removes the search index from a snapshot (`path`, not in use), its pages overwritten with
// zeros so that they pack to next to nothing: the file is then what an older program had, and
// the program builds the index again when it opens it. Every other table, trigger and row stays.
void leaveOutSearchIndex(const QString& path);

// "ok", or the first problems PRAGMA integrity_check reports. `keepGoing` is asked now and
// then; false interrupts the check (DbError).
QString integrityCheck(const QString& path, const std::function<bool()>& keepGoing = {});

}  // namespace data
