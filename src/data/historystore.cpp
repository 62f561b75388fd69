/*
 * Reads and restores patients (fmain) and diary records (fdata) from their change-history tables.
 * A Tracked descriptor names the live table, its history table, its key and its columns, and all
 * SQL here is built from it. A deletion is open while it has a 'deleted' history row that no other
 * row points at through restores. A record's deletion is tied to its patient's deletion through
 * deleted_with. Restores check everything first and then write through the live table, so that
 * table's triggers run, and the restore is noted as a 'restored' history row.
 */
#include "data/historystore.h"

#include "data/changehistory.h"
#include "data/connection.h"
#include "data/storing.h"

namespace data {

namespace {

using history::Tracked;

// Any HistoryTable value other than Patients maps to the records descriptor.
const Tracked& tracked(HistoryTable table) { return table == HistoryTable::Patients ? history::patients() : history::records(); }

// Any stored kind other than the deleted and restored markers counts as an ordinary change.
core::ChangeKind kindOf(const QString& stored)
{
    if (stored == QLatin1String(history::kDeleted))
        return core::ChangeKind::Deleted;
    if (stored == QLatin1String(history::kRestored))
        return core::ChangeKind::Restored;
    return core::ChangeKind::Changed;
}

// columns[i] takes the value of result column first + i.
QVariantMap valuesFrom(const Statement& st, int first, const QStringList& columns)
{
    QVariantMap values;
    for (int i = 0; i < columns.size(); ++i)
        values.insert(columns[i], st.column(first + i));
    return values;
}

// The same value as stored, its kind included: what a restore must put back exactly.
bool identical(const QVariant& a, const QVariant& b)
{
    // Nulls match only nulls. Otherwise the type must match too: an integer 5 and the text "5" may
    // compare equal as QVariants but differ here, so a restore writes back the stored kind.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.typeId() == b.typeId() && a == b;
}

bool exists(const Connection& c, const QString& sql, qint64 key)
{
    Statement st(c, sql);
    st.bind(1, key);
    return st.step();
}

bool patientExists(const Connection& c, qint64 number)
{
    return exists(c, QStringLiteral("SELECT 1 FROM fmain WHERE number = ?"), number);
}

bool recordExists(const Connection& c, qint64 number1)
{
    return exists(c, QStringLiteral("SELECT 1 FROM fdata WHERE number1 = ?"), number1);
}

// Returns 0 when the key has no history yet; the value serves as a mark below every history row
// written after it.
qint64 newestHistoryId(const Connection& c, const Tracked& t, qint64 key)
{
    Statement st(c, QStringLiteral("SELECT coalesce(max(id), 0) FROM %1 WHERE %2 = ?").arg(t.history, t.key));
    st.bind(1, key);
    st.step();
    return st.columnInt64(0);
}

// A deletion not undone yet: the key, and for a record its patient.
struct Deletion {
    qint64 key = 0;
    qint64 patient = 0;
};

Deletion openDeletion(const Connection& c, const Tracked& t, qint64 deletion)
{
    const bool isRecords = t.table == QLatin1String("fdata");
    // For records the second column is the owning patient ("number"); for patients it repeats the
    // key, so patient equals key.
    Statement st(c, QStringLiteral("SELECT %1, %2 FROM %3 WHERE id = ? AND kind = 'deleted'")
                        .arg(t.key, isRecords ? QStringLiteral("number") : t.key, t.history));
    st.bind(1, deletion);
    if (!st.step())
        throw DbError(QStringLiteral("Удаление не найдено в истории изменений"));
    const Deletion found{st.columnInt64(0), st.columnInt64(1)};
    // A deletion that some history row already restores counts as closed, so restoring it a second
    // time throws.
    if (exists(c, QStringLiteral("SELECT 1 FROM %1 WHERE restores = ?").arg(t.history), deletion))
        throw DbError(isRecords ? QStringLiteral("Эта запись дневника уже восстановлена")
                                : QStringLiteral("Этот пациент уже восстановлен"));
    return found;
}

// Puts the deleted row back through the table itself, so its own triggers (the search index)
// see it, and notes the restore in the history.
void reinsert(const Connection& c, const Tracked& t, qint64 deletion)
{
    const QString columns = t.columns.join(QStringLiteral(", "));
    // The row comes back under its old key, with every tracked column taken from the history row.
    Statement insert(c, QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %2, %3 FROM %4 WHERE id = ?")
                            .arg(t.table, t.key, columns, t.history));
    insert.bind(1, deletion);
    insert.step();
    const bool isRecords = t.table == QLatin1String("fdata");
    // The new history row points at the deletion through restores, which closes it for
    // openDeletion and readDeleted; a record's row also carries its patient number.
    Statement note(c, QStringLiteral("INSERT INTO %1 (%2, changed_at, kind, restores%3) "
                                     "SELECT %2, datetime('now', 'localtime'), 'restored', id%4 FROM %1 WHERE id = ?")
                          .arg(t.history, t.key, isRecords ? QStringLiteral(", number") : QString(),
                               isRecords ? QStringLiteral(", number") : QString()));
    note.bind(1, deletion);
    note.step();
}

QList<DeletedRow> readDeleted(const Connection& c, const Tracked& t, const QString& where, qint64 param)
{
    const bool isRecords = t.table == QLatin1String("fdata");
    // For a patient, this counts the record deletions tied to it through deleted_with; for records
    // it is always 0.
    const QString count = isRecords ? QStringLiteral("0")
                                    : QStringLiteral("(SELECT count(*) FROM fdata_history r WHERE r.deleted_with = h.id)");
    // Tells whether a live row now holds the same key, which blocks a restore under that key.
    const QString taken = QStringLiteral("EXISTS (SELECT 1 FROM %1 x WHERE x.%2 = h.%2)").arg(t.table, t.key);
    Statement st(c, QStringLiteral("SELECT h.id, h.%1, h.changed_at, %2, %3, %4 FROM %5 h WHERE h.kind = 'deleted' AND %6 "
                                   "AND NOT EXISTS (SELECT 1 FROM %5 u WHERE u.restores = h.id) ORDER BY h.id DESC")
                        .arg(t.key, count, taken, t.columns.join(QStringLiteral(", ")), t.history, where));
    // `where` may have no placeholder ("1" for patients), so the parameter is bound only when one
    // exists.
    if (st.parameterCount() > 0)
        st.bind(1, param);
    QList<DeletedRow> rows;
    while (st.step()) {
        DeletedRow row;
        row.deletion = st.columnInt64(0);
        row.key = st.columnInt64(1);
        row.deletedAt = st.column(2).toString();
        row.records = int(st.columnInt64(3));
        row.numberTaken = st.columnInt64(4) != 0;
        row.values = valuesFrom(st, 5, t.columns);
        rows.append(row);
    }
    return rows;
}

}  // namespace

bool ensureChangeHistory(Connection& connection)
{
    // Returns true only when it installs the history now; it returns false for a closed or
    // read-only connection, or for one that already has the history.
    if (!connection.isOpen() || connection.isReadOnly() || history::hasHistory(connection.handle()))
        return false;
    inOneTransaction(connection, [&] { history::install(connection.handle()); });
    return true;
}

core::RowState ChangeHistory::current(HistoryTable table, qint64 key) const
{
    const Tracked& t = tracked(table);
    Statement st(connection_, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(t.columns.join(QStringLiteral(", ")), t.table, t.key));
    st.bind(1, key);
    if (!st.step())
        return std::nullopt;
    return valuesFrom(st, 0, t.columns);
}

QList<core::ChangeEvent> ChangeHistory::events(HistoryTable table, qint64 key) const
{
    const Tracked& t = tracked(table);
    Statement st(connection_, QStringLiteral("SELECT id, changed_at, kind, fields, %1 FROM %2 WHERE %3 = ? ORDER BY id DESC")
                                  .arg(t.columns.join(QStringLiteral(", ")), t.history, t.key));
    st.bind(1, key);
    QList<core::ChangeEvent> events;
    while (st.step()) {
        core::ChangeEvent e;
        e.id = st.columnInt64(0);
        e.changedAt = st.column(1).toString();
        e.kind = kindOf(st.column(2).toString());
        // fields is a comma list: "fam,name1" gives two entries and values for just those two,
        // while a deletion keeps every column.
        e.fields = st.column(3).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QVariantMap all = valuesFrom(st, 4, t.columns);
        if (e.kind == core::ChangeKind::Deleted) {
            e.values = all;
        } else {
            for (const QString& field : std::as_const(e.fields))
                e.values.insert(field, all.value(field));
        }
        events.append(e);
    }
    return events;
}

QList<DeletedRow> ChangeHistory::deletedPatients() const
{
    return readDeleted(connection_, history::patients(), QStringLiteral("1"), 0);
}

QList<DeletedRow> ChangeHistory::deletedRecordsOf(qint64 patient) const
{
    return readDeleted(connection_, history::records(), QStringLiteral("h.number = ?"), patient);
}

bool ChangeHistory::restoreVersion(HistoryTable table, qint64 key, const QVariantMap& version)
{
    const Tracked& t = tracked(table);
    bool changed = false;
    inOneTransaction(connection_, [&] {
        const core::RowState now = current(table, key);
        if (!now) {
            throw DbError(table == HistoryTable::Patients
                              ? QStringLiteral("Пациент удалён после этой версии: сначала верните его в окне «Удалённые пациенты».")
                              : QStringLiteral("Запись дневника удалена после этой версии: сначала восстановите её саму."));
        }
        QStringList sets;
        QVariantList values;
        // Only kept columns that the version has and that differ from the current row are written;
        // when none differ, nothing is written and the method returns false.
        for (const QString& column : t.kept()) {
            if (version.contains(column) && !identical(version.value(column), now->value(column))) {
                sets << column + QStringLiteral(" = ?");
                values << version.value(column);
            }
        }
        if (sets.isEmpty())
            return;
        // A record version belongs to the patient in its own "number" column, and that patient
        // must exist now.
        if (table == HistoryTable::Records && !patientExists(connection_, version.value(QStringLiteral("number")).toLongLong()))
            throw DbError(QStringLiteral("Пациент, которому принадлежала эта версия записи, удалён: версия не восстановлена."));
        // Taken before the update, so this key's history rows with larger ids are exactly the ones
        // the update adds.
        const qint64 before = newestHistoryId(connection_, t, key);
        Statement update(connection_, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(t.table, sets.join(QStringLiteral(", ")), t.key));
        int at = 1;
        // Values are bound from 1 in SET order and the key takes the last placeholder: with two
        // columns set, the key goes to 3.
        for (const QVariant& v : std::as_const(values))
            update.bind(at++, v);
        update.bind(at, key);
        update.step();
        // The trigger kept the values replaced; the row it wrote is marked as a restore.
        Statement mark(connection_, QStringLiteral("UPDATE %1 SET kind = 'restored' WHERE %2 = ? AND id > ?").arg(t.history, t.key));
        mark.bind(1, key);
        mark.bind(2, before);
        mark.step();
        changed = true;
    });
    return changed;
}

void ChangeHistory::restoreDeletedRecord(qint64 deletion)
{
    // All checks come before the single write, so a throw leaves the tables untouched by this
    // call.
    const Connection::WorkScope working(connection_);
    inOneTransaction(connection_, [&] {
        const Deletion d = openDeletion(connection_, history::records(), deletion);
        if (recordExists(connection_, d.key))
            throw DbError(QStringLiteral("Номер записи дневника %1 уже занят другой записью: восстановить её под прежним "
                                         "номером нельзя.").arg(d.key));
        if (!patientExists(connection_, d.patient))
            throw DbError(QStringLiteral("Пациент этой записи удалён: сначала верните его в окне «Удалённые пациенты»."));
        reinsert(connection_, history::records(), deletion);
    });
}

qint64 ChangeHistory::restoreDeletedPatient(qint64 deletion)
{
    const Connection::WorkScope working(connection_);
    qint64 number = 0;
    inOneTransaction(connection_, [&] {
        const Deletion d = openDeletion(connection_, history::patients(), deletion);
        number = d.key;
        if (patientExists(connection_, number))
            throw DbError(QStringLiteral("Номер пациента %1 уже занят другим пациентом: восстановить под прежним номером "
                                         "нельзя, ничего не изменено.").arg(number));
        // Collects the open record deletions made together with this patient, oldest first. Every
        // taken record number is gathered, so the error lists them all, such as "12, 40", instead
        // of stopping at the first.
        QList<qint64> records;
        QStringList taken;
        Statement with(connection_, QStringLiteral("SELECT id, number1 FROM fdata_history h WHERE deleted_with = ? AND kind = 'deleted' "
                                                   "AND NOT EXISTS (SELECT 1 FROM fdata_history u WHERE u.restores = h.id) ORDER BY id"));
        with.bind(1, deletion);
        while (with.step()) {
            records << with.columnInt64(0);
            if (recordExists(connection_, with.columnInt64(1)))
                taken << QString::number(with.columnInt64(1));
        }
        if (!taken.isEmpty())
            throw DbError(QStringLiteral("Номера записей дневника %1 уже заняты другими записями: пациент не восстановлен, "
                                         "ничего не изменено.").arg(taken.join(QStringLiteral(", "))));
        // The patient goes back before its records, the order restoreDeletedRecord requires; the
        // records follow in history order.
        reinsert(connection_, history::patients(), deletion);
        for (qint64 record : std::as_const(records))
            reinsert(connection_, history::records(), record);
    });
    // Returns the restored patient's number, which is the key the patient had when deleted.
    return number;
}

}  // namespace data
