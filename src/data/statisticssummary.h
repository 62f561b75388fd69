#pragma once
#include <QString>

struct sqlite3;

namespace data::statsummary {

// What the statistics window counts, kept small and ready: patients per entry year, sex, town
// and age (fmain_stat) and diary records per date year and kind (fdata_stat), each with its
// number of rows. SQLite triggers keep them in step inside the writer's own transaction,
// whichever program writes, so a count read from them equals a count over the rows.
//
// A date is summarised by its year only when it is a well-formed "yyyy-mm-dd" (month and day
// between 01-01 and 12-31): such a date lies within "Y1-01-01" .. "Y2-12-31" exactly when its
// year does. Any other value (empty, odd, not text) is kept whole in the `odd` column and
// compared as it stands.
//
// An older file gets them in steps: stat_upto holds, per table, the largest key already
// counted (NULL: none yet). The triggers count only rows at or below it and each step adds
// the next rows above it, so the counts stay exact while the physician works. Once every row
// is counted the mark is the largest key there can be.

inline constexpr qint64 kAllCounted = 9223372036854775807LL;

// The summary names of the two counted tables.
inline const QString kPatients = QStringLiteral("fmain_stat");
inline const QString kRecords = QStringLiteral("fdata_stat");

// The condition on a summary row for the dates from "Y1-01-01" to "Y2-12-31": bind :y1 and :y2
// to the two years as four-digit text, :d1 and :d2 to the two dates.
QString withinYears();
// A summary row's year as substr(date, 1, 4) of its rows gives it.
QString yearOfRow();
// Rows whose date lies within that year ("Y-01-01" .. "Y-12-31"), as every well-formed one does.
QString withinItsYear();

// Tables and triggers present and every row counted. Throws data::DbError.
bool isReady(sqlite3* db);

// Makes whatever is missing of the tables and triggers (counting nothing yet). Runs inside the
// caller's transaction; throws data::DbError.
void install(sqlite3* db);

// Counts up to `rows` further rows of one table; true when every row is counted. Runs inside
// the caller's transaction, after install(); throws data::DbError.
bool countStep(sqlite3* db, qint64 rows);

// install() and every step at once, for a file no one else is using (the build tools, tests).
void build(sqlite3* db);

}  // namespace data::statsummary
