/*
 * Keeps grouped row counts of fmain and fdata in summary tables, so statistics can read them
 * instead of scanning rows. install() makes a progress table with one mark per counted table (NULL
 * at first), a summary table with an index, and insert, delete and update triggers that change a
 * count only for rows whose key is at or below that mark. countStep(), run after install() in the
 * caller's transaction, takes the next rows above one table's mark, adds their grouped counts and
 * moves the mark up. When no rows remain above it, the mark becomes kAllCounted, so from then on
 * the triggers alone keep every count.
 */
#include "data/statisticssummary.h"

#include "data/sqlitequery.h"

#include <QStringList>
#include <QVariant>

#include <limits>
#include <optional>

namespace data::statsummary {

namespace {

const QString kContext = QStringLiteral("Сводка статистики");
// Progress table: one row per counted table, with tbl (the table name) and upto (its mark).
const QString kProgress = QStringLiteral("stat_upto");

// One counted table: its key, its date and the other columns the statistics read.
struct Counted {
    QString table;
    // Integer key that marks, guards and chunks compare and range over.
    QString key;
    // Date column, summarised as the two summary columns period and odd.
    QString date;
    // Copied to the summary as they stand and grouped on.
    QStringList columns;
    QString summary;
};

// countStep works through these in this order, so all of fmain is counted before fdata; isReady
// expects one kAllCounted mark per entry.
const Counted kCounted[] = {
    {QStringLiteral("fmain"), QStringLiteral("number"), QStringLiteral("data_input"),
     {QStringLiteral("sex"), QStringLiteral("city"), QStringLiteral("age")}, kPatients},
    {QStringLiteral("fdata"), QStringLiteral("number1"), QStringLiteral("dateinvest"), {QStringLiteral("type1")}, kRecords},
};

// Example: '2023-05-17' passes each test; '2023-13-01' fails because '13-01' sorts above '12-31'
// as text, and NULL fails at typeof.
QString wellFormed(const QString& v)
{
    // Byte length, not length(): that stops at an embedded NUL.
    return QStringLiteral("(typeof(%1) = 'text' AND length(CAST(%1 AS BLOB)) = 10 AND "
                          "%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND substr(%1, 6) BETWEEN '01-01' AND '12-31')")
        .arg(v);
}

// A well-formed date gives period its year and odd NULL; a malformed one gives period NULL and odd
// the whole value, e.g. '2023-05-17' gives ('2023', NULL), 'вчера' gives (NULL, 'вчера'). A NULL
// date gives NULL in both.
QString periodOf(const QString& v) { return QStringLiteral("CASE WHEN %1 THEN substr(%2, 1, 4) END").arg(wellFormed(v), v); }
QString oddOf(const QString& v) { return QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END").arg(wellFormed(v), v); }

// Same order as valuesOf builds its values; matching pairs the two lists by index.
QStringList summaryColumns(const Counted& c) { return QStringList{QStringLiteral("period"), QStringLiteral("odd")} + c.columns; }

// The summary values of one row of the counted table, `row` naming it ("new", "old", an alias).
QStringList valuesOf(const Counted& c, const QString& row)
{
    const QString date = row + QLatin1Char('.') + c.date;
    QStringList values = {periodOf(date), oddOf(date)};
    for (const QString& column : c.columns)
        values << row + QLatin1Char('.') + column;
    return values;
}

// The summary row holding `values`: IS, so that NULLs meet NULLs.
QString matching(const Counted& c, const QStringList& values, const QString& prefix = {})
{
    // Each column is paired with the value at the same index, so `values` must follow
    // summaryColumns' order.
    const QStringList columns = summaryColumns(c);
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("%1%2 IS %3").arg(prefix, columns.at(i), values.at(i));
    return parts.join(QStringLiteral(" AND "));
}

QString countedMark(const Counted& c)
{
    // NULL until the first step sets a mark; `key <= NULL` is then not true, so until then the
    // triggers leave every row alone.
    return QStringLiteral("(SELECT upto FROM %1 WHERE tbl = '%2')").arg(kProgress, c.table);
}

// Trigger statements adding or taking away one row (`row`: "new" or "old"). A row above the
// counted mark is left to the build's next steps.
QString addOne(const Counted& c, const QString& row)
{
    const QStringList values = valuesOf(c, row);
    const QString match = matching(c, values);
    const QString guard = QStringLiteral("%1.%2 <= %3").arg(row, c.key, countedMark(c));
    // The INSERT adds a zero-count row for a combination not yet present, and the UPDATE then
    // raises it to 1, so both cases go through the same increment.
    return QStringLiteral("INSERT INTO %1 (%2, n) SELECT %3, 0 WHERE %4 AND NOT EXISTS (SELECT 1 FROM %1 WHERE %5); "
                          "UPDATE %1 SET n = n + 1 WHERE %4 AND %5; ")
        .arg(c.summary, summaryColumns(c).join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), guard, match);
}

QString takeOne(const Counted& c, const QString& row)
{
    const QString match = matching(c, valuesOf(c, row));
    const QString guard = QStringLiteral("%1.%2 <= %3").arg(row, c.key, countedMark(c));
    // The DELETE removes a group whose count fell to zero, so the summary never keeps empty
    // groups.
    return QStringLiteral("UPDATE %1 SET n = n - 1 WHERE %2 AND %3; DELETE FROM %1 WHERE n <= 0 AND %3; ")
        .arg(c.summary, guard, match);
}

// For example fmain_stat with "_ai" gives fmain_stat_ai.
QString triggerName(const Counted& c, const char* suffix) { return c.summary + QLatin1String(suffix); }

// The seven names allPresent checks: the progress table and, per counted table, its summary and
// three triggers.
QStringList pieces()
{
    QStringList names = {kProgress};
    for (const Counted& c : kCounted)
        names << c.summary << triggerName(c, "_ai") << triggerName(c, "_ad") << triggerName(c, "_au");
    return names;
}

bool allPresent(sqlite3* db)
{
    for (const QString& name : pieces()) {
        if (!inSchema(db, name))
            return false;
    }
    return true;
}

// IF EXISTS lets this clear a set that is only partly there.
void dropAll(sqlite3* db)
{
    for (const Counted& c : kCounted) {
        for (const char* suffix : {"_ai", "_ad", "_au"})
            execSql(db, QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(c, suffix), kContext);
        execSql(db, QStringLiteral("DROP TABLE IF EXISTS ") + c.summary, kContext);
    }
    execSql(db, QStringLiteral("DROP TABLE IF EXISTS ") + kProgress, kContext);
}

void createTriggers(sqlite3* db, const Counted& c)
{
    execSql(db, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3END").arg(triggerName(c, "_ai"), c.table, addOne(c, QStringLiteral("new"))),
            kContext);
    execSql(db, QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3END").arg(triggerName(c, "_ad"), c.table, takeOne(c, QStringLiteral("old"))),
            kContext);
    // The key is watched too: the guard depends on it. A row whose key moves from below the mark
    // to above it is taken out now and added by a later countStep.
    const QStringList watched = QStringList{c.key, c.date} + c.columns;
    QStringList changed;
    for (const QString& column : watched)
        changed << QStringLiteral("old.%1 IS NOT new.%1").arg(column);
    // The WHEN clause skips updates that change none of the watched values; otherwise the old row
    // is taken out and the new one added.
    execSql(db,
            QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5%6END")
                .arg(triggerName(c, "_au"), watched.join(QStringLiteral(", ")), c.table, changed.join(QStringLiteral(" OR ")),
                     takeOne(c, QStringLiteral("old")), addOne(c, QStringLiteral("new"))),
            kContext);
}

// The first key above the mark (a plain bound, so that SQLite seeks it in the table).
void bindAbove(SqliteQuery& st, int at, const QVariant& mark)
{
    // Keys are integers, so mark + 1 with `>=` starts just above the counted rows, e.g. mark 1000
    // binds 1001. With no mark yet, the range starts at the smallest key there can be.
    st.bind(at, mark.isNull() ? std::numeric_limits<qint64>::min() : mark.toLongLong() + 1);
}

// Adds the rows of `c` with keys in (from, to] to its summary: the counts of the keys it holds
// go up, the others come in. Both statements group the same rows of this transaction.
void countRows(sqlite3* db, const Counted& c, const QVariant& from, qint64 to)
{
    // The UPDATE must run before the INSERT: with the order swapped, groups inserted from this
    // chunk would then be counted a second time.
    const QStringList columns = summaryColumns(c);
    const QStringList values = valuesOf(c, QStringLiteral("r"));
    QStringList named;
    QStringList chunkValues;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        named << QStringLiteral("%1 AS %2").arg(values.at(i), columns.at(i));
        chunkValues << QStringLiteral("k.") + columns.at(i);
    }
    // In GROUP BY, period and odd name the computed values here, since the counted table has no
    // columns by those names.
    const QString chunk = QStringLiteral("(SELECT %1, count(*) AS n FROM %2 AS r WHERE r.%3 >= ?1 AND r.%3 <= ?2 GROUP BY %4) AS k")
                              .arg(named.join(QStringLiteral(", ")), c.table, c.key, columns.join(QStringLiteral(", ")));
    // The summary-table prefix makes the matched columns those of the summary, not of the chunk,
    // in both UPDATE ... FROM and the NOT EXISTS subquery.
    const QString match = matching(c, chunkValues, c.summary + QLatin1Char('.'));
    const QStringList statements = {
        QStringLiteral("UPDATE %1 SET n = %1.n + k.n FROM %2 WHERE %3").arg(c.summary, chunk, match),
        QStringLiteral("INSERT INTO %1 (%2, n) SELECT %3, k.n FROM %4 WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %5)")
            .arg(c.summary, columns.join(QStringLiteral(", ")), chunkValues.join(QStringLiteral(", ")), chunk, match),
    };
    for (const QString& sql : statements) {
        SqliteQuery st(db, sql, kContext);
        bindAbove(st, 1, from);
        st.bind(2, to);
        st.step();
    }
}

void setMark(sqlite3* db, const Counted& c, qint64 upto)
{
    SqliteQuery st(db, QStringLiteral("UPDATE %1 SET upto = ?1 WHERE tbl = ?2").arg(kProgress), kContext);
    st.bind(1, upto);
    st.bind(2, c.table);
    st.step();
}

QVariant markOf(sqlite3* db, const Counted& c)
{
    SqliteQuery st(db, QStringLiteral("SELECT upto FROM %1 WHERE tbl = ?1").arg(kProgress), kContext);
    st.bind(1, c.table);
    // No mark row, or a NULL mark, both read as nothing counted yet.
    if (!st.step() || st.isNull(0))
        return {};
    return st.integer(0);
}

// The key `rows` rows above `from`; none when no row lies above it.
std::optional<qint64> keyAfter(sqlite3* db, const Counted& c, const QVariant& from, qint64 rows)
{
    // max over the first `rows` keys above the mark is the last key of the chunk. Example: mark
    // 1000, rows 500 and only keys 1001..1200 above it give 1200; with no key above it, max is
    // NULL and the result is none.
    SqliteQuery st(db,
                   QStringLiteral("SELECT max(%1) FROM (SELECT %1 FROM %2 WHERE %1 >= ?1 ORDER BY %1 LIMIT ?2)")
                       .arg(c.key, c.table),
                   kContext);
    bindAbove(st, 1, from);
    st.bind(2, rows);
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.integer(0);
}

}  // namespace

QString withinYears()
{
    // A well-formed date is tested by its year text and a malformed one by its whole text against
    // the two dates.
    return QStringLiteral("((period >= :y1 AND period <= :y2) OR (odd >= :d1 AND odd <= :d2))");
}

// The year for a well-formed row and the first four characters of an odd value otherwise.
QString yearOfRow() { return QStringLiteral("substr(coalesce(period, odd), 1, 4)"); }

QString withinItsYear()
{
    // An odd row is kept only when its text sorts within its own year; e.g. '2023-5-7' sorts above
    // '2023-12-31' ('5' > '1') and is left out.
    return QStringLiteral("(period IS NOT NULL OR (odd >= substr(odd, 1, 4) || '-01-01' AND odd <= substr(odd, 1, 4) || '-12-31'))");
}

bool isReady(sqlite3* db)
{
    if (!allPresent(db))
        return false;
    SqliteQuery st(db, QStringLiteral("SELECT count(*) FROM %1 WHERE upto = ?1").arg(kProgress), kContext);
    st.bind(1, kAllCounted);
    // Ready only when each counted table's mark is kAllCounted; a NULL or partial mark leaves it
    // false.
    return st.step() && st.integer(0) == qint64(std::size(kCounted));
}

void install(sqlite3* db)
{
    // When everything is present, the marks and counts are kept as they are, so counting goes on
    // from the last mark.
    if (allPresent(db))
        return;
    // A part missing (a trigger dropped, say) means the counts cannot be trusted: start afresh.
    dropAll(db);
    execSql(db, QStringLiteral("CREATE TABLE %1 (tbl TEXT PRIMARY KEY, upto INTEGER)").arg(kProgress), kContext);
    for (const Counted& c : kCounted) {
        // Untyped columns keep every value exactly as the counted row holds it.
        const QString list = summaryColumns(c).join(QStringLiteral(", "));
        execSql(db, QStringLiteral("CREATE TABLE %1 (%2, n INTEGER NOT NULL)").arg(c.summary, list), kContext);
        // The index covers every column that matching compares.
        execSql(db, QStringLiteral("CREATE INDEX %1_key ON %1 (%2)").arg(c.summary, list), kContext);
        // A NULL mark: nothing counted yet, so the triggers wait for the first step.
        execSql(db, QStringLiteral("INSERT INTO %1 (tbl, upto) VALUES ('%2', NULL)").arg(kProgress, c.table), kContext);
        createTriggers(db, c);
    }
}

bool countStep(sqlite3* db, qint64 rows)
{
    // At most one chunk of one table is counted per call; the loop only moves on past tables that
    // are already done or have nothing left above their mark.
    for (const Counted& c : kCounted) {
        const QVariant from = markOf(db, c);
        if (!from.isNull() && from.toLongLong() == kAllCounted)
            continue;
        const std::optional<qint64> to = keyAfter(db, c, from, rows);
        if (!to) {
            // Nothing left above the mark: from now on the triggers count every row of this table.
            setMark(db, c, kAllCounted);
            continue;
        }
        countRows(db, c, from, *to);
        setMark(db, c, *to);
        return false;
    }
    return true;
}

void build(sqlite3* db)
{
    install(db);
    // Each call counts up to a million rows of one table; the loop ends when countStep reports
    // every table done.
    while (!countStep(db, 1000000)) {
    }
}

}  // namespace data::statsummary
