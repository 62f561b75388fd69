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

// "ok", or the first problems PRAGMA integrity_check reports. `keepGoing` is asked now and
// then; false interrupts the check (DbError).
QString integrityCheck(const QString& path, const std::function<bool()>& keepGoing = {});

}  // namespace data
