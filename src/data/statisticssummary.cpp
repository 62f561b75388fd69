#include "data/statisticssummary.h"

#include "data/sqlitequery.h"

#include <QStringList>
#include <QVariant>

#include <optional>

namespace data::statsummary {

namespace {

const QString kContext = QStringLiteral("Сводка статистики");
const QString kProgress = QStringLiteral("stat_upto");

// One counted table: its key, its date and the other columns the statistics read.
struct Counted {
    QString table;
    QString key;
    QString date;
    QStringList columns;
    QString summary;
};

const Counted kCounted[] = {
    {QStringLiteral("fmain"), QStringLiteral("number"), QStringLiteral("data_input"),
     {QStringLiteral("sex"), QStringLiteral("city"), QStringLiteral("age")}, kPatients},
    {QStringLiteral("fdata"), QStringLiteral("number1"), QStringLiteral("dateinvest"), {QStringLiteral("type1")}, kRecords},
};

QString wellFormed(const QString& v)
{
    // Byte length, not length(): that stops at an embedded NUL.
    return QStringLiteral("(typeof(%1) = 'text' AND length(CAST(%1 AS BLOB)) = 10 AND "
                          "%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND substr(%1, 6) BETWEEN '01-01' AND '12-31')")
        .arg(v);
}

QString periodOf(const QString& v) { return QStringLiteral("CASE WHEN %1 THEN substr(%2, 1, 4) END").arg(wellFormed(v), v); }
QString oddOf(const QString& v) { return QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END").arg(wellFormed(v), v); }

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
    const QStringList columns = summaryColumns(c);
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("%1%2 IS %3").arg(prefix, columns.at(i), values.at(i));
    return parts.join(QStringLiteral(" AND "));
}

QString countedMark(const Counted& c)
{
    return QStringLiteral("(SELECT upto FROM %1 WHERE tbl = '%2')").arg(kProgress, c.table);
}

// Trigger statements adding or taking away one row (`row`: "new" or "old"). A row above the
// counted mark is left to the build's next steps.
QString addOne(const Counted& c, const QString& row)
{
    const QStringList values = valuesOf(c, row);
    const QString match = matching(c, values);
    const QString guard = QStringLiteral("%1.%2 <= %3").arg(row, c.key, countedMark(c));
    return QStringLiteral("INSERT INTO %1 (%2, n) SELECT %3, 0 WHERE %4 AND NOT EXISTS (SELECT 1 FROM %1 WHERE %5); "
                          "UPDATE %1 SET n = n + 1 WHERE %4 AND %5; ")
        .arg(c.summary, summaryColumns(c).join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), guard, match);
}

QString takeOne(const Counted& c, const QString& row)
{
    const QString match = matching(c, valuesOf(c, row));
    const QString guard = QStringLiteral("%1.%2 <= %3").arg(row, c.key, countedMark(c));
    return QStringLiteral("UPDATE %1 SET n = n - 1 WHERE %2 AND %3; DELETE FROM %1 WHERE n <= 0 AND %3; ")
        .arg(c.summary, guard, match);
}

QString triggerName(const Counted& c, const char* suffix) { return c.summary + QLatin1String(suffix); }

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
    const QStringList watched = QStringList{c.key, c.date} + c.columns;
    QStringList changed;
    for (const QString& column : watched)
        changed << QStringLiteral("old.%1 IS NOT new.%1").arg(column);
    execSql(db,
            QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN %5%6END")
                .arg(triggerName(c, "_au"), watched.join(QStringLiteral(", ")), c.table, changed.join(QStringLiteral(" OR ")),
                     takeOne(c, QStringLiteral("old")), addOne(c, QStringLiteral("new"))),
            kContext);
}

void bindMark(SqliteQuery& st, int at, const QVariant& mark)
{
    if (mark.isNull())
        st.bindNull(at);
    else
        st.bind(at, mark.toLongLong());
}

// Adds the rows of `c` with keys in (from, to] to its summary.
void countRows(sqlite3* db, const Counted& c, const QVariant& from, qint64 to)
{
    const QStringList columns = summaryColumns(c);
    const QString list = columns.join(QStringLiteral(", "));
    QStringList groups;
    for (qsizetype i = 1; i <= columns.size(); ++i)
        groups << QString::number(i);
    execSql(db, QStringLiteral("CREATE TEMP TABLE stat_chunk (%1, n)").arg(list), kContext);
    {
        SqliteQuery fill(db,
                         QStringLiteral("INSERT INTO temp.stat_chunk SELECT %1, count(*) FROM %2 AS r "
                                        "WHERE (?1 IS NULL OR r.%3 > ?1) AND r.%3 <= ?2 GROUP BY %4")
                             .arg(valuesOf(c, QStringLiteral("r")).join(QStringLiteral(", ")), c.table, c.key,
                                  groups.join(QStringLiteral(", "))),
                         kContext);
        bindMark(fill, 1, from);
        fill.bind(2, to);
        fill.step();
    }
    QStringList chunkValues;
    for (const QString& column : columns)
        chunkValues << QStringLiteral("k.") + column;
    const QString match = matching(c, chunkValues, c.summary + QLatin1Char('.'));
    execSql(db, QStringLiteral("UPDATE %1 SET n = %1.n + k.n FROM temp.stat_chunk AS k WHERE %2").arg(c.summary, match), kContext);
    execSql(db,
            QStringLiteral("INSERT INTO %1 (%2, n) SELECT %3, k.n FROM temp.stat_chunk AS k WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %4)")
                .arg(c.summary, list, chunkValues.join(QStringLiteral(", ")), match),
            kContext);
    execSql(db, QStringLiteral("DROP TABLE temp.stat_chunk"), kContext);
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
    if (!st.step() || st.isNull(0))
        return {};
    return st.integer(0);
}

// The key `rows` rows above `from`; none when no row lies above it.
std::optional<qint64> keyAfter(sqlite3* db, const Counted& c, const QVariant& from, qint64 rows)
{
    SqliteQuery st(db,
                   QStringLiteral("SELECT max(%1) FROM (SELECT %1 FROM %2 WHERE ?1 IS NULL OR %1 > ?1 ORDER BY %1 LIMIT ?2)")
                       .arg(c.key, c.table),
                   kContext);
    bindMark(st, 1, from);
    st.bind(2, rows);
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.integer(0);
}

}  // namespace

QString withinYears()
{
    return QStringLiteral("((period >= :y1 AND period <= :y2) OR (odd >= :d1 AND odd <= :d2))");
}

QString yearOfRow() { return QStringLiteral("substr(coalesce(period, odd), 1, 4)"); }

QString withinItsYear()
{
    return QStringLiteral("(period IS NOT NULL OR (odd >= substr(odd, 1, 4) || '-01-01' AND odd <= substr(odd, 1, 4) || '-12-31'))");
}

bool isReady(sqlite3* db)
{
    if (!allPresent(db))
        return false;
    SqliteQuery st(db, QStringLiteral("SELECT count(*) FROM %1 WHERE upto = ?1").arg(kProgress), kContext);
    st.bind(1, kAllCounted);
    return st.step() && st.integer(0) == qint64(std::size(kCounted));
}

void install(sqlite3* db)
{
    if (allPresent(db))
        return;
    // A part missing (a trigger dropped, say) means the counts cannot be trusted: start afresh.
    dropAll(db);
    execSql(db, QStringLiteral("CREATE TABLE %1 (tbl TEXT PRIMARY KEY, upto INTEGER)").arg(kProgress), kContext);
    for (const Counted& c : kCounted) {
        // Untyped columns keep every value exactly as the counted row holds it.
        const QString list = summaryColumns(c).join(QStringLiteral(", "));
        execSql(db, QStringLiteral("CREATE TABLE %1 (%2, n INTEGER NOT NULL)").arg(c.summary, list), kContext);
        execSql(db, QStringLiteral("CREATE INDEX %1_key ON %1 (%2)").arg(c.summary, list), kContext);
        execSql(db, QStringLiteral("INSERT INTO %1 (tbl, upto) VALUES ('%2', NULL)").arg(kProgress, c.table), kContext);
        createTriggers(db, c);
    }
}

bool countStep(sqlite3* db, qint64 rows)
{
    for (const Counted& c : kCounted) {
        const QVariant from = markOf(db, c);
        if (!from.isNull() && from.toLongLong() == kAllCounted)
            continue;
        const std::optional<qint64> to = keyAfter(db, c, from, rows);
        if (!to) {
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
    while (!countStep(db, 1000000)) {
    }
}

}  // namespace data::statsummary
