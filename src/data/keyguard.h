#pragma once

namespace data {

class Connection;

// Triggers that refuse a row put over another row's key (INSERT OR REPLACE, UPDATE OR REPLACE)
// in the patients' and the diary's tables. SQLite removes the row in the way without firing
// its delete triggers (unless recursive triggers are on), so the search index would keep the
// old row's words beside the new ones, which corrupts an external-content FTS5 table, and the
// statistics summary and the change history would miss the removal. A program other than this
// one is refused with a message; a plain conflicting INSERT fails as it always did. Made on a
// writable file that lacks them (true then).
bool ensureKeyGuard(Connection& connection);

}  // namespace data
