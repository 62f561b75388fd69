/*
 * Builds and installs the SQL for the history of the two tracked tables, and checks that it is
 * present. install takes patients() first, then records(), and for each one calls createTable,
 * createUpdateTrigger and createDeleteTrigger in that order. Every statement uses IF NOT EXISTS,
 * so running install again only adds what is missing. The records' delete trigger reads fmain and
 * fmain_history, which the patients' pass creates. hasHistory looks for the same names the
 * creators build through triggerName.
 */
#include "data/changehistory.h"

#include "data/sqlitequery.h"

namespace data::history {

namespace {

const QString kContext = QStringLiteral("История изменений");

// Splits on single spaces and skips empty parts, so "fam  name1" still gives exactly ["fam",
// "name1"].
QStringList words(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Triggers are named after the history table, so "fmain_history" with "_au" gives
// "fmain_history_au".
QString triggerName(const Tracked& t, const char* suffix) { return t.history + QLatin1String(suffix); }

// These suffixes must stay the same as the ones createUpdateTrigger and createDeleteTrigger pass,
// or hasHistory will never find the triggers.
QStringList triggerNames(const Tracked& t) { return {triggerName(t, "_au"), triggerName(t, "_ad")}; }

QStringList prefixed(const QStringList& columns, const QString& prefix)
{
    QStringList out;
    for (const QString& c : columns)
        out << prefix + c;
    return out;
}

// IS NOT treats NULL as a value. NULL to NULL is not a change, while NULL to 'x' is; plain !=
// would give NULL in both cases and the WHEN condition would never hold.
QString differs(const QString& column)
{
    return QStringLiteral("old.%1 IS NOT new.%1").arg(column);
}

// The names of the changed columns, comma-separated, built by the trigger itself.
QString changedNames(const QStringList& kept)
{
    QStringList parts;
    for (const QString& c : kept)
        parts << QStringLiteral("CASE WHEN %1 THEN ',%2' ELSE '' END").arg(differs(c), c);
    // Each changed column adds ",name", and substr(…, 2) drops the leading comma. With fam and age
    // changed the text is ",fam,age", which is stored as "fam,age".
    return QStringLiteral("substr(%1, 2)").arg(parts.join(QStringLiteral(" || ")));
}

// An unchanged column gets NULL, so a 'changed' row holds earlier values only for the columns its
// fields text names.
QStringList earlierValues(const QStringList& kept)
{
    QStringList out;
    for (const QString& c : kept)
        out << QStringLiteral("CASE WHEN %1 THEN old.%2 END").arg(differs(c), c);
    return out;
}

// SQLite evaluates this each time the trigger fires, in local time to the second.
const QString kNow = QStringLiteral("datetime('now', 'localtime')");

// The history columns come in this order: id, the key, changed_at, kind, fields, restores,
// deleted_with (records only), and then the table's own columns.
void createTable(sqlite3* db, const Tracked& t, bool isRecords)
{
    // Value columns carry no declared type, so every value keeps its storage class exactly.
    QStringList columns = {QStringLiteral("id INTEGER PRIMARY KEY"), t.key + QStringLiteral(" INTEGER NOT NULL"),
                           QStringLiteral("changed_at TEXT NOT NULL"), QStringLiteral("kind TEXT NOT NULL"),
                           QStringLiteral("fields TEXT NOT NULL DEFAULT ''"),
                           // a "restored" row that brought a deleted row back names that deletion
                           QStringLiteral("restores INTEGER")};
    if (isRecords)  // the patient's deletion a record was deleted with
        columns << QStringLiteral("deleted_with INTEGER");
    columns << t.columns;
    execSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(t.history, columns.join(QStringLiteral(", "))), kContext);
    // Lets the history of one card or one record be found by its key without scanning the table.
    execSql(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1_key ON %1 (%2)").arg(t.history, t.key), kContext);
    // Deletions and restores are few: small indexes list the deleted rows and find their restores.
    execSql(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1_deleted ON %1 (kind) WHERE kind = 'deleted'").arg(t.history), kContext);
    execSql(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1_restores ON %1 (restores) WHERE restores IS NOT NULL").arg(t.history),
            kContext);
    if (isRecords) {
        execSql(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1_with ON %1 (deleted_with) WHERE deleted_with IS NOT NULL")
                        .arg(t.history),
                kContext);
        // Partial index over deleted records only, to find the records of one patient that were
        // deleted.
        execSql(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1_patient ON %1 (number) WHERE kind = 'deleted'").arg(t.history),
                kContext);
    }
}

// The trigger fires only for an UPDATE OF a kept column, and only when one of them really differs.
// An update that rewrites the same values adds no row. Changing only fam on patient 7 inserts (7,
// now, 'changed', 'fam', old fam, NULL for every other kept column).
void createUpdateTrigger(sqlite3* db, const Tracked& t, bool isRecords)
{
    const QStringList kept = t.kept();
    QStringList conditions;
    for (const QString& c : kept)
        conditions << differs(c);
    QStringList columns = {t.key, QStringLiteral("changed_at"), QStringLiteral("kind"), QStringLiteral("fields")};
    QStringList values = {QStringLiteral("new.") + t.key, kNow, QStringLiteral("'changed'"), changedNames(kept)};
    QStringList keptColumns = kept;
    QStringList keptValues = earlierValues(kept);
    if (isRecords) {
        // The record's patient is always kept, so a patient's records are found in the history.
        const qsizetype at = keptColumns.indexOf(QStringLiteral("number"));
        // A record's patient number is stored whether or not it changed. This relies on "number"
        // being among the kept columns, as it is for records().
        keptValues[at] = QStringLiteral("old.number");
    }
    columns << keptColumns;
    values << keptValues;
    // Only the kept columns wake it: the program's own stores of derived columns cost nothing.
    execSql(db,
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 WHEN %4 BEGIN "
                           "INSERT INTO %5 (%6) VALUES (%7); END")
                .arg(triggerName(t, "_au"), kept.join(QStringLiteral(", ")), t.table,
                     conditions.join(QStringLiteral(" OR ")), t.history, columns.join(QStringLiteral(", ")),
                     values.join(QStringLiteral(", "))),
            kContext);
}

// A deleted row is copied whole from old.*, including the derived columns that updates leave out.
void createDeleteTrigger(sqlite3* db, const Tracked& t, bool isRecords)
{
    QStringList columns = {t.key, QStringLiteral("changed_at"), QStringLiteral("kind")};
    QStringList values = {QStringLiteral("old.") + t.key, kNow, QStringLiteral("'deleted'")};
    if (isRecords) {
        // Deleted after its patient, in the patient's delete: it goes back with the patient.
        columns << QStringLiteral("deleted_with");
        // When the patient row is already gone inside the same delete, deleted_with points at that
        // patient's latest 'deleted' row (the highest id), which fmain's trigger has just written.
        // When the patient still exists, the value is NULL, meaning the record was deleted on its
        // own.
        values << QStringLiteral("CASE WHEN NOT EXISTS (SELECT 1 FROM fmain WHERE number = old.number) THEN "
                                 "(SELECT max(id) FROM fmain_history WHERE number = old.number AND kind = 'deleted') END");
    }
    columns << t.columns;
    values << prefixed(t.columns, QStringLiteral("old."));
    execSql(db,
            QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN INSERT INTO %3 (%4) VALUES (%5); END")
                .arg(triggerName(t, "_ad"), t.table, t.history, columns.join(QStringLiteral(", ")),
                     values.join(QStringLiteral(", "))),
            kContext);
}

}  // namespace

// Keeps the order of columns. For records, derived is empty, so every column is kept.
QStringList Tracked::kept() const
{
    QStringList out;
    for (const QString& c : columns) {
        if (!derived.contains(c))
            out << c;
    }
    return out;
}

const Tracked& patients()
{
    // The fields are: table, history table, key, columns, derived.
    static const Tracked t{QStringLiteral("fmain"), QStringLiteral("fmain_history"), QStringLiteral("number"),
                           words("fam name1 name2 ptnmb sex age birthday data_input data_last phone adress city send "
                                 "policlinic money work mark height weight bmi ds_main icd10 icd10s p1_ p2_ p3_ p4_ p5_ "
                                 "p6_ p7_ p8_ p9_ p10_ cure ar_hyst morbi_hyst conclusion"),
                           words("icd10s data_last")};
    return t;
}

const Tracked& records()
{
    static const Tracked t{QStringLiteral("fdata"), QStringLiteral("fdata_history"), QStringLiteral("number1"),
                           words("number dateinvest type1 test value p1 p2 p3 p4 p5 p6 p7 p8 p9 p10 text1 file_pic"), {}};
    return t;
}

// Checks three names for each of the two tables, six in all, and returns false at the first one
// missing.
bool hasHistory(sqlite3* db)
{
    for (const Tracked* t : {&patients(), &records()}) {
        QStringList names = triggerNames(*t);
        names << t->history;
        for (const QString& name : names) {
            if (!inSchema(db, name))
                return false;
        }
    }
    return true;
}

void install(sqlite3* db)
{
    for (const Tracked* t : {&patients(), &records()}) {
        // Comparing pointers works because records() always returns the same static object.
        const bool isRecords = t == &records();
        createTable(db, *t, isRecords);
        createUpdateTrigger(db, *t, isRecords);
        createDeleteTrigger(db, *t, isRecords);
    }
}

}  // namespace data::history
