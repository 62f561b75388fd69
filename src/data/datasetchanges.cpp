// Editing and the change log: rows posted, stored, committed, and given back after a rollback.
#include "data/datasetrow.h"

#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace data {

using namespace datasetrules;

// ---------------------------------------------------------------------------------------------
// Editing

void Dataset::setState(State s)
{
    // Setting the state it already has emits nothing, so listeners only ever see real transitions.
    if (state_ == s)
        return;
    state_ = s;
    // While live() is false the state still changes, but stateChanged is not emitted.
    if (live())
        emit stateChanged();
}

// An open edit or insert is posted before another operation starts, so values already typed are
// kept rather than thrown away.
void Dataset::checkBrowseMode()
{
    if (state_ == State::Edit || state_ == State::Insert)
        post();
}

// Builds an Inserted row with one empty value per field, puts it at slot `at`, and makes it
// current. The row joins the change log only when post() runs; until then edits go to buffer_.
void Dataset::beginInsert(int at)
{
    requireOpen();
    checkBrowseMode();
    auto row = std::make_shared<Row>();
    row->status = Row::Status::Inserted;
    row->values.resize(fields_.size());
    // In a detail dataset the link field is prefilled with the master's current value, so a new
    // detail row belongs to the master row on screen. With no master, or no such field, detail is
    // -1 and nothing is prefilled.
    const int detail = master_ ? fieldIndex(detailField_) : -1;
    if (detail >= 0)
        row->values[detail] = masterValue();
    // The before/after signal pair brackets slots_.insert, so an attached model can call
    // beginInsertRows and endInsertRows around the change.
    if (live())
        emit aboutToInsertRow(at);
    slots_.insert(at, Slot{0, false, row, {}});
    if (live())
        emit rowInserted(at);
    current_ = at;
    bof_ = eof_ = false;
    // The buffer starts as a copy of the new row's values, which are all empty except the master
    // link.
    buffer_ = row->values;
    setState(State::Insert);
    if (live())
        emit currentRowChanged(current_);
    notifyDetails();
    // The handler may only set fields, or it may also post and store the row. The catch below
    // undoes whichever of these has happened before rethrowing.
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            // A new row whose handler failed (its store, say) is not made at all: no half-made
            // row waits to be stored later behind the physician's back.
            if (state_ == State::Insert) {
                cancel();
            } else if (!row->applied && !row->hasId && changeLog_.contains(row)) {
                changeLog_.removeAll(row);
                if (const int s = slotOf(row); s >= 0)
                    removeSlot(s);
                notifyDetails();
            }
            throw;
        }
    }
}

void Dataset::append()
{
    sync();
    requireOpen();
    checkBrowseMode();
    // The new row goes after the last slot: with 5 slots it lands at index 5.
    beginInsert(int(slots_.size()));
}

void Dataset::insert()
{
    sync();
    requireOpen();
    checkBrowseMode();
    // The new row takes the current position and pushes the current row down. With no current row
    // (-1) it goes to index 0.
    beginInsert(std::max(current_, 0));
}

void Dataset::edit()
{
    sync();
    requireOpen();
    // Outside Browse, or with no current row, this does nothing, so calling it during an edit
    // keeps the buffer as it is.
    if (state_ != State::Browse || current_ < 0)
        return;
    buffer_ = rowAt(current_).values;
    setState(State::Edit);
}

// Only the first change to an unchanged or already applied row snapshots original and logs the
// row. Later edits of a Modified, unapplied row keep original as the values first read. The log
// entry is taken from the current slot, so the row passed in must be the current one.
void Dataset::markChanged(Row& row)
{
    if (row.status == Row::Status::Unchanged || row.applied) {
        row.original = row.values;
        row.status = Row::Status::Modified;
        row.applied = false;
        changeLog_.append(slots_[current_].row);
    }
}

void Dataset::post()
{
    // For an insert, the buffer becomes the row's values and the row enters the log for the first
    // time.
    if (state_ == State::Insert) {
        Slot& slot = slots_[current_];
        slot.row->values = buffer_;
        changeLog_.append(slot.row);
    } else if (state_ == State::Edit) {
        Row& row = rowAt(current_);
        bool differs = false;
        // Value, nullness and type are all compared, so 1 changed to "1", or empty changed to
        // NULL, counts as a change. An edit with no difference still returns to Browse but leaves
        // the row and the log untouched.
        for (int i = 0; i < buffer_.size() && !differs; ++i)
            differs = !sameValue(buffer_[i], row.values[i]) || isNull(buffer_[i]) != isNull(row.values[i])
                   || buffer_[i].typeId() != row.values[i].typeId();
        if (differs) {
            markChanged(row);
            row.values = buffer_;
        }
    } else {
        return;
    }
    buffer_.clear();
    setState(State::Browse);
    if (live())
        emit rowChanged(current_);
    repositionCurrent();
    notifyDetails();
    // posted is emitted even when live() is false, unlike the signals above.
    emit posted();
}

void Dataset::removeSlot(int index)
{
    if (live())
        emit aboutToRemoveRow(index);
    slots_.remove(index);
    if (live())
        emit rowRemoved(index);
    // current_ is clamped to the last remaining slot: with 3 slots and current 2, removing slot 2
    // leaves current 1. Removing the only slot gives -1 and sets both bof_ and eof_.
    current_ = std::min(current_, int(slots_.size()) - 1);
    bof_ = eof_ = slots_.isEmpty();
    if (live())
        emit currentRowChanged(current_);
}

void Dataset::cancel()
{
    // A row still being inserted was never logged, so removing its slot drops it completely. An
    // edit only drops the buffer, because the row's values were never touched.
    if (state_ == State::Insert) {
        const int row = current_;
        buffer_.clear();
        setState(State::Browse);
        removeSlot(row);
        notifyDetails();
    } else if (state_ == State::Edit) {
        buffer_.clear();
        setState(State::Browse);
        if (live())
            emit rowChanged(current_);
    }
}

bool Dataset::deleteRecord()
{
    sync();
    requireOpen();
    // During an insert, "deleting" just cancels the new row and reports success. The method
    // returns false when there is no current row or when beforeDelete refuses.
    if (state_ == State::Insert) {
        cancel();
        return true;
    }
    if (current_ < 0)
        return false;
    checkBrowseMode();
    if (beforeDelete && !beforeDelete(*this))
        return false;
    rowAt(current_);
    const RowPtr row = slots_[current_].row;
    // A row inserted but not yet stored has nothing in the database to delete, so it only leaves
    // the log. Any other row is logged as Deleted, and its original values are kept for cascades
    // and for cancelUpdates.
    if (row->status == Row::Status::Inserted && !row->applied) {
        changeLog_.removeAll(row);
    } else {
        // original is captured only if it does not already hold pre-edit values: a Modified,
        // unapplied row keeps the values first read.
        if (row->status == Row::Status::Unchanged || row->applied)
            row->original = row->values;
        row->status = Row::Status::Deleted;
        row->applied = false;
        changeLog_.append(row);
    }
    removeSlot(current_);
    notifyDetails();
    if (afterDelete)
        afterDelete(*this);
    return true;
}

void Dataset::revertRecord()
{
    requireOpen();
    // An open edit or insert is only cancelled. cancel() always ends in Browse, so the return
    // below follows.
    if (state_ != State::Browse) {
        cancel();
        if (state_ == State::Browse)
            return;
    }
    if (current_ < 0)
        return;
    const RowPtr row = slots_[current_].row;
    // Applied rows are already written inside an open transaction and are left alone. Deleted rows
    // have no slot, so they are not reachable here.
    if (!row || row->applied)
        return;
    // An unstored insert disappears. A Modified row gets its read values back and leaves the log.
    if (row->status == Row::Status::Inserted) {
        changeLog_.removeAll(row);
        removeSlot(current_);
        notifyDetails();
    } else if (row->status == Row::Status::Modified) {
        row->values = row->original;
        row->original.clear();
        row->status = Row::Status::Unchanged;
        changeLog_.removeAll(row);
        if (live())
            emit rowChanged(current_);
        notifyDetails();
    }
}

void Dataset::revertInserts()
{
    requireOpen();
    cancel();
    const auto unstored = [](const RowPtr& r) { return r->status == Row::Status::Inserted && !r->applied; };
    // Slots are walked from the end, so removing one does not shift the indices still to be
    // visited. The log is then filtered with the same predicate.
    for (int i = int(slots_.size()) - 1; i >= 0; --i) {
        if (slots_[i].row && unstored(slots_[i].row))
            removeSlot(i);
    }
    changeLog_.removeIf(unstored);
    notifyDetails();
}

void Dataset::setFieldValue(const QString& name, const QVariant& value)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Поле %1 не найдено в таблице %2").arg(name, table_));
    setFieldValue(i, value);
}

// A write in Browse enters Edit implicitly. If the state is still Browse there is no current row,
// and the call throws. The value goes through toField into the buffer; the row itself changes only
// at post().
void Dataset::setFieldValue(int i, const QVariant& value)
{
    sync();
    requireOpen();
    if (state_ == State::Browse)
        edit();
    if (state_ == State::Browse)
        throw DbError(QStringLiteral("Нет текущей записи в таблице %1").arg(table_));
    if (i < 0 || i >= fields_.size())
        throw DbError(QStringLiteral("Нет поля с номером %1 в таблице %2").arg(i).arg(table_));
    buffer_[i] = toField(i, value);
    if (live())
        emit rowChanged(current_);
}

// ---------------------------------------------------------------------------------------------
// Storing

bool Dataset::hasPendingChanges() const
{
    // An open edit or insert counts as pending even though it is not in the log yet.
    return pendingChangeCount() > 0 || state_ == State::Edit || state_ == State::Insert;
}

int Dataset::pendingChangeCount() const
{
    // Applied rows stay in the log until commitUpdates but are no longer pending.
    return int(std::count_if(changeLog_.begin(), changeLog_.end(), [](const RowPtr& r) { return !r->applied; }));
}

// Holds what a store changes and an outer rollback must undo: each pending row's status and
// original, the log's order, and the logs of cascade details, which forgetDetailChangesOf trims.
// The rows are shared pointers, so their current values are not copied.
struct Dataset::StoreSnapshot {
    struct RowState {
        RowPtr row;
        Row::Status status;
        QVector<QVariant> original;
    };
    QList<RowState> rows;
    QList<RowPtr> log;
    QList<QPair<QPointer<Dataset>, QList<RowPtr>>> detailLogs;  // cascade details lose rows
};

// Writes every unapplied logged row, in log order, inside one transaction. On any failure it rolls
// back and rethrows, and no row flag has changed yet, because ids, statuses and applied flags are
// set only in afterApplied after the commit.
void Dataset::applyUpdates()
{
    sync();
    requireOpen();
    checkBrowseMode();
    QList<RowPtr> pending;
    for (const RowPtr& r : changeLog_) {
        if (!r->applied)
            pending.append(r);
    }
    if (pending.isEmpty())
        return;
    const Connection::WorkScope working(connection_);
    // Inside another window's transaction the rows reach the file only with its COMMIT: until
    // then the log must be able to go back to what it was.
    const bool nested = connection_.inTransaction();
    const auto snapshot = nested ? std::make_shared<StoreSnapshot>(snapshotBeforeStore(pending)) : nullptr;
    // All or nothing: outside a window's transaction this is its own short, durable one.
    connection_.startTransaction();
    QList<QPair<RowPtr, qint64>> inserted;
    // One prepared statement per distinct SQL text is reused for the whole batch.
    StatementCache statements;
    try {
        for (const RowPtr& r : std::as_const(pending)) {
            qint64 newId = 0;
            // newId means something only for inserts. It is collected here so ids are given to
            // rows only after the commit succeeds.
            applyOne(*r, newId, statements);
            if (r->status == Row::Status::Inserted)
                inserted.append({r, newId});
        }
        connection_.commit();
    } catch (...) {
        try {
            connection_.rollback();
        } catch (...) {
            // The original error is the one the user needs to see.
        }
        throw;
    }
    if (snapshot) {
        // The callback holds a QPointer, so a dataset destroyed before the outer rollback is
        // skipped. The shared snapshot lives as long as the callback.
        connection_.onRollback([self = QPointer<Dataset>(this), snapshot] {
            if (self)
                self->restoreAfterRollback(*snapshot);
        });
    }
    afterApplied(inserted, pending);
}

Dataset::StoreSnapshot Dataset::snapshotBeforeStore(const QList<RowPtr>& pending) const
{
    StoreSnapshot snapshot;
    snapshot.log = changeLog_.rows();
    for (const RowPtr& r : pending)
        snapshot.rows.append({r, r->status, r->original});
    for (Dataset* d : std::as_const(details_)) {
        if (d->cascadeDelete_)
            snapshot.detailLogs.append({QPointer<Dataset>(d), d->changeLog_.rows()});
    }
    return snapshot;
}

// For each stored row, applied is cleared. Inserts go back to unstored (no id, key cleared); other
// rows get their pre-store original, and their old status unless they are in the log now. The log
// is then rebuilt, and cascade details get their rows back.
void Dataset::restoreAfterRollback(const StoreSnapshot& snapshot)
{
    QSet<const Row*> restored;
    for (const auto& state : snapshot.rows) {
        Row& r = *state.row;
        const bool loggedSince = changeLog_.contains(state.row);
        // id and hasId are read before the insert branch clears them, so reattachRow can still
        // find the slot by the stored rowid.
        const qint64 storedId = r.id;
        const bool hadStoredId = r.hasId;
        r.applied = false;
        if (state.status == Row::Status::Inserted) {
            // The row never reached the file: a later delete of it has nothing left to delete.
            if (loggedSince && r.status == Row::Status::Deleted) {
                changeLog_.removeAll(state.row);
                continue;
            }
            restored.insert(&r);
            r.status = Row::Status::Inserted;
            r.original.clear();
            r.id = 0;
            r.hasId = false;
            if (keyField_ >= 0)
                r.values[keyField_] = QVariant();
        } else {
            // The file holds the values read before the store again; a newer edit keeps its values.
            r.original = state.original;
            if (!loggedSince)
                r.status = state.status;
            restored.insert(&r);
        }
        reattachRow(state.row, state.status == Row::Status::Inserted, storedId, hadStoredId);
    }
    // The log's own order first, then what was changed since the store.
    RowLog<Row> log;
    // Only rows that were restored or are still logged keep their place from the snapshot order.
    for (const RowPtr& r : snapshot.log) {
        if (restored.contains(r.get()) || changeLog_.contains(r))
            log.append(r);
    }
    for (const RowPtr& r : changeLog_)
        log.append(r);
    changeLog_ = std::move(log);
    for (const auto& [detail, rows] : snapshot.detailLogs) {
        // A detail dataset destroyed since the store is skipped; each surviving one gets its
        // snapshot rows appended again.
        if (!detail)
            continue;
        for (const RowPtr& r : rows)
            detail->changeLog_.append(r);
    }
}

// Finds the slot by pointer, or by the stored rowid when the slot now holds another Row object.
// The slot is pointed back at the logged row, and for an insert the slot's id is dropped because
// that rowid no longer exists. Only the first match is used; no match does nothing.
void Dataset::reattachRow(const RowPtr& row, bool wasInserted, qint64 storedId, bool hadStoredId)
{
    for (int i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        const bool same = slot.row == row || (hadStoredId && slot.hasId && slot.id == storedId);
        if (!same)
            continue;
        slot.row = row;
        if (wasInserted) {
            slot.id = 0;
            slot.hasId = false;
        }
        if (live())
            emit rowChanged(i);
        return;
    }
}

void Dataset::applyOne(Row& row, qint64& newId, StatementCache& statements)
{
    auto prepared = [&](const QString& sql) -> Statement& {
        std::shared_ptr<Statement>& st = statements[sql];
        // A cached statement is reset before reuse; the first use of a SQL text prepares a new
        // one.
        if (st)
            st->reset();
        else
            st = std::make_shared<Statement>(connection_, sql);
        return *st;
    };
    const QString table = quoteIdentifier(table_);
    auto requireIdentity = [&] {
        if (!row.hasId)
            throw DbError(QStringLiteral("Запись таблицы %1 не опознана, изменения не сохранены").arg(table_));
    };
    switch (row.status) {
    case Row::Status::Inserted: {
        QStringList columns;
        QList<QVariant> values;
        for (int i = 0; i < fields_.size(); ++i) {
            const Field& f = fields_[i];
            // NULL and autoincrement columns are left out so database defaults and rowid
            // assignment apply. Example: id auto, name "A", note NULL gives INSERT INTO t ("name")
            // VALUES (?). A row with nothing to write uses DEFAULT VALUES.
            if (f.tableColumn && !f.autoIncrement && !isNull(row.values[i])) {
                columns.append(quoteIdentifier(f.name));
                values.append(row.values[i]);
            }
        }
        QString sql = columns.isEmpty()
                        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, columns.join(QStringLiteral(", ")),
                                   QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        Statement& st = prepared(sql);
        for (int k = 0; k < values.size(); ++k)
            st.bind(k + 1, values[k]);
        st.step();
        // This is read right after step, before any other insert on the connection, so it is this
        // row's rowid.
        newId = sqlite3_last_insert_rowid(connection_.handle());
        break;
    }
    case Row::Status::Modified: {
        requireIdentity();
        QStringList sets;
        QStringList checks;
        QList<QVariant> newValues;
        QList<QVariant> oldValues;
        // Only columns differing from original in value, nullness or type are written. Example:
        // name "A" changed to "B" gives SET "name" = ? WHERE rowid = ? AND "name" IS ?, bound "B",
        // id, "A". IS also matches a NULL original.
        for (int i = 0; i < fields_.size(); ++i) {
            const Field& f = fields_[i];
            if (!f.tableColumn || f.autoIncrement)
                continue;
            const QVariant& now = row.values[i];
            const QVariant& was = row.original.value(i);
            if (sameValue(now, was) && isNull(now) == isNull(was) && now.typeId() == was.typeId())
                continue;
            sets.append(quoteIdentifier(f.name) + QStringLiteral(" = ?"));
            checks.append(quoteIdentifier(f.name) + QStringLiteral(" IS ?"));
            newValues.append(now);
            oldValues.append(was);
        }
        // With nothing changed, no statement runs and no error is raised.
        if (sets.isEmpty())
            return;
        // The values read are part of the condition: a row changed meanwhile is not overwritten.
        Statement& st = prepared(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3")
                                     .arg(table, sets.join(QStringLiteral(", ")), checks.join(QStringLiteral(" AND "))));
        // Binding follows the order of the SQL text: new values, then rowid, then old values.
        int k = 1;
        for (const QVariant& v : std::as_const(newValues))
            st.bind(k++, v);
        st.bind(k++, row.id);
        for (const QVariant& v : std::as_const(oldValues))
            st.bind(k++, v);
        st.step();
        // Any count other than one throws, which makes applyUpdates roll back the rows already
        // written in this batch.
        if (sqlite3_changes(connection_.handle()) != 1) {
            throw DbError(QStringLiteral("Запись таблицы %1 изменена или удалена другой программой; "
                                         "изменения не сохранены, перечитайте данные")
                              .arg(table_));
        }
        break;
    }
    case Row::Status::Deleted: {
        requireIdentity();
        Statement& st = prepared(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table));
        st.bind(1, row.id);
        st.step();
        // The details go after their master row: the change history then knows them as
        // deleted with it, to be brought back together.
        cascadeDeletes(row);
        break;
    }
    case Row::Status::Unchanged:
        break;
    }
}

// For each cascade detail, deletes its rows whose link field equals the master's value, taken from
// original (a Deleted row keeps the read values there). A NULL key or a missing field deletes
// nothing. A fresh statement is prepared each time, outside the cache.
void Dataset::cascadeDeletes(const Row& row)
{
    for (Dataset* d : std::as_const(details_)) {
        if (!d->cascadeDelete_)
            continue;
        const int f = fieldIndex(d->masterField_);
        const QVariant key = f >= 0 ? row.original.value(f) : QVariant();
        if (isNull(key))
            continue;
        Statement st(connection_, QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                      .arg(quoteIdentifier(d->table_), quoteIdentifier(d->detailField_)));
        st.bind(1, key);
        st.step();
    }
}

// Runs after the commit: from each cascade detail's log, removes rows whose link value equals the
// deleted master's key.
void Dataset::forgetDetailChangesOf(const Row& row)
{
    // Their rows went with the master row: changes to them could never be stored any more.
    for (Dataset* d : std::as_const(details_)) {
        const int f = fieldIndex(d->masterField_);
        const int df = d->fieldIndex(d->detailField_);
        if (!d->cascadeDelete_ || f < 0 || df < 0)
            continue;
        const QVariant key = row.original.value(f);
        d->changeLog_.removeIf([&](const RowPtr& r) { return sameValue(r->values.value(df), key); });
    }
}

// Linear search by pointer identity; returns -1 when the row has no slot, as for a deleted row.
int Dataset::slotOf(const RowPtr& row) const
{
    for (int i = 0; i < slots_.size(); ++i) {
        if (slots_[i].row == row)
            return i;
    }
    return -1;
}

// Called only after a successful commit. Inserted rows receive their rowid in the row, in the key
// field and in the slot. With refreshAfterInsert_, the table columns are re-read so values the
// database filled in are shown.
void Dataset::afterApplied(const QList<QPair<RowPtr, qint64>>& inserted, const QList<RowPtr>& done)
{
    for (const auto& [row, id] : inserted) {
        row->id = id;
        row->hasId = true;
        if (keyField_ >= 0)
            row->values[keyField_] = id;
        if (refreshAfterInsert_) {
            const RowPtr stored = fetchRow(id);
            for (int i = 0; i < fields_.size(); ++i) {
                if (fields_[i].tableColumn)
                    row->values[i] = stored->values[i];
            }
        }
        const int s = slotOf(row);
        if (s >= 0) {
            slots_[s].id = id;
            slots_[s].hasId = true;
            if (live())
                emit rowChanged(s);
        }
    }
    QSet<const Row*> committed;
    for (const RowPtr& r : done) {
        if (r->status == Row::Status::Deleted)
            forgetDetailChangesOf(*r);
        // With autoCommitUpdates_ on, rows are settled and leave the log at once. Otherwise they
        // stay logged as applied, so commitUpdates or restoreAfterRollback can still act on them.
        if (autoCommitUpdates_) {
            r->status = Row::Status::Unchanged;
            r->original.clear();
            r->applied = false;
            committed.insert(r.get());
        } else {
            r->applied = true;
        }
    }
    if (!committed.isEmpty())
        changeLog_.removeIf([&](const RowPtr& r) { return committed.contains(r.get()); });
    notifyDetails();
}

void Dataset::commitUpdates()
{
    // Only what reached the database leaves the log; unapplied changes are never dropped here.
    changeLog_.removeIf([](const RowPtr& r) {
        if (!r->applied)
            return false;
        r->status = Row::Status::Unchanged;
        r->original.clear();
        r->applied = false;
        return true;
    });
}

// Unapplied Modified and Deleted rows get their read values back and become Unchanged; unstored
// inserts just leave the log; applied rows stay. refresh() then reloads from the database.
void Dataset::cancelUpdates()
{
    requireOpen();
    cancel();
    changeLog_.removeIf([](const RowPtr& r) {
        if (r->applied)
            return false;
        if (r->status == Row::Status::Modified || r->status == Row::Status::Deleted) {
            r->values = r->original;
            r->original.clear();
            r->status = Row::Status::Unchanged;
        }
        return true;
    });
    refresh();
}

}  // namespace data
