/*
 * Loads the rows of an SQL query into slots, moves a current row through them and gives typed
 * reads of the current row's fields. load() picks one of four paths from the parsed SQL. A plain
 * "select *" over the dataset's own table keeps only row ids (and index values), and rowAt() reads
 * rows in batches when they are looked at, sweeping unchanged ones once too many are loaded; any
 * other query is read whole. After every read, rows waiting in the change log are laid over the
 * fresh slots, and the slots are sorted by the index fields. Signals go out only while controls
 * are not disabled, and details are told to follow on open, close, refresh and row moves.
 */
#include "data/datasetrow.h"

#include "core/textutil.h"

#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace data {

using namespace datasetrules;

Dataset::Dataset(Connection& connection, const QString& sql, const QString& tableName, QObject* parent)
    : QObject(parent), connection_(connection), sql_(sql), table_(tableName)
{
}

Dataset::~Dataset()
{
    // Both links are cut so neither the master's detail list nor a detail's master pointer is left
    // pointing at this destroyed object.
    if (master_)
        master_->details_.removeAll(this);
    for (Dataset* d : std::as_const(details_))
        d->master_ = nullptr;
}

void Dataset::setMaster(Dataset* master, const QString& masterField, const QString& detailField, const QString& param)
{
    // Leaving the old master's list first keeps this dataset on at most one master's detail list.
    if (master_)
        master_->details_.removeAll(this);
    master_ = master;
    masterField_ = masterField;
    detailField_ = detailField;
    param_ = param;
    if (master_)
        master_->details_.append(this);
}

// ---------------------------------------------------------------------------------------------
// Loading

void Dataset::open()
{
    // A second open() on an open dataset does nothing; open(newSql) closes first to force a
    // re-read.
    if (isOpen())
        return;
    if (!connection_.isOpen())
        throw DbError(QStringLiteral("Нет связи с базой данных"));
    // Clearing the cached handle makes describeTable() read the table's columns again for this
    // open.
    tableInfoDb_ = nullptr;
    // The master's value at opening is remembered so that a later notifyDetails() can tell whether
    // the detail must re-read.
    lastMasterValue_ = masterValue();
    masterSeen_ = true;
    // Open already while the rows are read: whoever counts them on the reset sees them.
    state_ = State::Browse;
    try {
        load();
    } catch (...) {
        // A failed read leaves the dataset closed, so isOpen() stays false and the next open()
        // tries again.
        state_ = State::Inactive;
        throw;
    }
    if (live())
        emit stateChanged();
    notifyDetails();
}

void Dataset::open(const QString& newSql)
{
    open(newSql, {});
}

void Dataset::open(const QString& newSql, const QVariantMap& params)
{
    close();
    sql_ = newSql;
    params_ = params;
    // A new SQL text ends an openRows() restriction; refresh() alone keeps it.
    knownRows_.reset();
    open();
}

void Dataset::openRows(const QList<qint64>& ids)
{
    // The id list says nothing about sort order or master value, so index fields or a master could
    // not be honoured here.
    if (!indexFields_.isEmpty() || master_)
        throw DbError(QStringLiteral("Набор %1 не открывается по номерам строк").arg(table_));
    close();
    sql_ = QStringLiteral("SELECT * FROM ") + table_;  // as the data module names its tables
    params_.clear();
    positionalParams_.clear();
    knownRows_ = ids;
    open();
}

void Dataset::close()
{
    if (!isOpen())
        return;
    // Any edit or insert under way is settled before the handler and the store below run.
    checkBrowseMode();
    if (beforeClose)
        beforeClose(*this);
    // Whatever the handler left behind is stored rather than silently dropped.
    if (hasPendingChanges())
        applyUpdates();
    changeLog_.clear();
    if (live())
        emit aboutToReset();
    slots_.clear();
    fetch_.reset();
    batch_.reset();
    loadedRows_ = 0;
    // The eviction threshold goes back to its starting value, so the next open begins with a fresh
    // sweep budget.
    evictAt_ = kMaxLoadedRows;
    current_ = -1;
    bof_ = eof_ = true;
    setState(State::Inactive);
    if (live()) {
        emit dataReset();
        emit currentRowChanged(-1);
    }
    notifyDetails();
}

void Dataset::refresh()
{
    sync();
    requireOpen();
    checkBrowseMode();
    // The current row is followed by its stored id across the reload.
    const bool hadRow = current_ >= 0 && current_ < slots_.size();
    const qint64 id = hadRow ? slots_[current_].id : 0;
    const int oldRow = current_;
    load();
    if (hadRow) {
        int row = -1;
        for (int i = 0; i < slots_.size() && row < 0; ++i) {
            if (slots_[i].hasId && slots_[i].id == id)
                row = i;
        }
        // When that row is gone, the same position is kept, clamped to the new size: old row 7
        // with 5 rows left gives row 4. With no rows left, current_ stays -1 as load() set it.
        if (row < 0)
            row = std::min(oldRow, int(slots_.size()) - 1);
        if (row >= 0 && row != current_) {
            current_ = row;
            bof_ = eof_ = false;
            if (live())
                emit currentRowChanged(current_);
        }
    }
    notifyDetails();
}

QString Dataset::restrictedSql(const SelectShape& shape) const
{
    if (!hasRestriction())
        return shape.body;
    // Only the detail's own rows are read: "detailField = kMasterParam", with the master's value
    // bound in bindParams().
    const QString condition = quoteIdentifier(detailField_) + QStringLiteral(" = ") + kMasterParam;
    // The row id alias is added only where the load needs it: a hidden id column in an eager read,
    // or the id list of a lazy read.
    return withCondition(shape, condition, hiddenIdColumn_ >= 0 || lazy_ ? kRowIdAlias : QString());
}

void Dataset::load()
{
    const Connection::WorkScope working(connection_);
    if (live())
        emit aboutToReset();
    slots_.clear();
    fetch_.reset();
    batch_.reset();
    loadedRows_ = 0;
    evictAt_ = kMaxLoadedRows;
    nextSequential_ = -1;
    current_ = -1;
    try {
        const SelectShape shape = parseSelect(sql_);
        const QString single = shape.simple ? shape.singleTable() : QString();
        // The SQL counts as the dataset's own table only when it is a simple select of every
        // column of that one table, with no DISTINCT, GROUP or LIMIT, so each result row is
        // exactly one table row.
        const bool ownTable = !single.isEmpty() && single.compare(table_, Qt::CaseInsensitive) == 0
                              && shape.selectList() == QLatin1String("*") && !shape.distinct && !shape.grouped
                              && shape.limitBegin < 0;
        // A query ordered by column position cannot be re-run with a narrower select list, so it
        // is read whole.
        lazy_ = ownTable && !shape.positionalOrder;
        hiddenIdColumn_ = ownTable ? 0 : -1;  // real position set once the columns are known
        const QString restricted = restrictedSql(shape);
        // Four paths: a fixed id list, lazy ids with index keys, an eager read of the own table
        // with an extra rowid column, or an eager read of any other query whose rows get an id
        // only from an INTEGER key.
        if (lazy_ && knownRows_)
            loadKnownRows(*knownRows_);
        else if (lazy_)
            loadLazy(restricted);
        else if (ownTable)
            loadEager(withSelectList(parseSelect(restricted), QStringLiteral("*, rowid AS ") + kRowIdAlias));
        else
            loadEager(restricted);
        overlayChangeLog();
        sortByIndex();
    } catch (...) {
        // No half-read slot list is left behind; views get the reset so they do not show stale
        // rows.
        slots_.clear();
        if (live())
            emit dataReset();
        throw;
    }
    current_ = slots_.isEmpty() ? -1 : 0;
    // After a load the cursor is on the first row, so bof is true; eof is true only when there are
    // no rows.
    bof_ = true;
    eof_ = slots_.isEmpty();
    if (current_ >= 0)
        rowAt(current_);  // the current row's values are those of the moment of opening
    if (live()) {
        emit dataReset();
        emit currentRowChanged(current_);
    }
}

void Dataset::describeFields(const Statement& st, int visibleCount)
{
    fields_.clear();
    for (int i = 0; i < visibleCount; ++i) {
        Field f;
        f.name = st.columnName(i);
        f.declType = st.columnDeclType(i);
        f.kind = kindOf(f.declType);
        fields_.append(f);
    }
    // The field list must be complete before describeTable() maps table columns onto it by name.
    describeTable();
}

void Dataset::describeTable()
{
    keyField_ = -1;
    fetchMap_.clear();
    // The program changes no table, so one look at the table per connection is enough.
    if (tableInfoDb_ != connection_.handle()) {
        tableInfo_ = connection_.tableColumns(table_);
        tableInfoDb_ = connection_.handle();
    }
    // fetchBatch() and fetchRow() read column c of "SELECT *" through fetchMap_[c], so this map
    // follows the order in which tableColumns() lists the columns.
    const QList<Connection::ColumnInfo>& columns = tableInfo_;
    int keys = 0;
    for (const auto& c : columns)
        keys += c.primaryKey ? 1 : 0;
    for (const auto& c : columns) {
        const int i = fieldIndex(c.name);
        fetchMap_.append(i);
        if (i < 0)
            continue;
        Field& f = fields_[i];
        f.tableColumn = true;
        if (f.declType.isEmpty()) {
            f.declType = c.declType;
            f.kind = kindOf(c.declType);
        }
        // Only a sole key declared INTEGER becomes the key field: a composite key of two columns,
        // or an INTEGER key together with another key column, leaves keyField_ at -1.
        if (c.primaryKey && keys == 1 && c.declType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
            f.autoIncrement = true;
            keyField_ = i;
        }
    }
}

void Dataset::bindParams(Statement& st) const
{
    // Positional parameters are numbered from 1; named ones get their ':' prefix here.
    for (int i = 0; i < positionalParams_.size(); ++i)
        st.bind(i + 1, positionalParams_[i]);
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        st.bind(QLatin1Char(':') + it.key(), it.value());
    if (!master_)
        return;
    // A restricted detail binds the master's value to kMasterParam; a parameterised detail binds
    // it to its own ":param" name.
    st.bind(hasRestriction() ? kMasterParam : QStringLiteral(":") + param_, masterValue());
}

void Dataset::loadEager(const QString& sql)
{
    Statement st(connection_, sql);
    bindParams(st);
    const int columns = st.columnCount();
    // On entry, hiddenIdColumn_ >= 0 only marks that the SQL had the rowid added last; its real
    // position is known only now: 5 columns give 4 visible fields and the id at position 4.
    const bool withId = hiddenIdColumn_ >= 0;
    const int visible = withId ? columns - 1 : columns;
    hiddenIdColumn_ = withId ? visible : -1;
    describeFields(st, visible);
    while (st.step()) {
        auto row = std::make_shared<Row>();
        row->values.resize(visible);
        for (int i = 0; i < visible; ++i)
            row->values[i] = toField(i, st.column(i));
        if (withId) {
            row->id = st.columnInt64(visible);
            row->hasId = true;
        } else if (keyField_ >= 0 && !isNull(row->values[keyField_])) {
            row->id = row->values[keyField_].toLongLong();
            row->hasId = true;
        }
        slots_.append(Slot{row->id, row->hasId, row, {}});
    }
}

void Dataset::describeTableFields()
{
    // The columns as the SQL gives them: all of the table's, in table order.
    Statement shapeOnly(connection_, QStringLiteral("SELECT * FROM ") + quoteIdentifier(table_));
    // Lazy rows are read later with "SELECT *", so the fields must be all of the table's columns
    // whatever the query's select list; no rowid column is hidden among them.
    describeFields(shapeOnly, shapeOnly.columnCount());
    hiddenIdColumn_ = -1;
}

void Dataset::loadKnownRows(const QList<qint64>& ids)
{
    describeTableFields();
    slots_.reserve(ids.size());
    // Every slot starts unread; rowAt() fetches each row from the table by its id, in the order
    // given.
    for (const qint64 id : ids)
        slots_.append(Slot{id, true, nullptr, {}});
}

void Dataset::loadLazy(const QString& restricted)
{
    describeTableFields();
    // Only the row id and the index values are read now: the id finds the row later and the values
    // let sortByIndex() order slots that hold no row.
    QString list = QStringLiteral("rowid AS ") + kRowIdAlias;
    for (const QString& f : std::as_const(indexFields_))
        list += QStringLiteral(", ") + quoteIdentifier(f);
    Statement st(connection_, withSelectList(parseSelect(restricted), list));
    bindParams(st);
    const int keyCount = int(indexFields_.size());
    while (st.step()) {
        Slot slot;
        slot.id = st.columnInt64(0);
        slot.hasId = true;
        if (keyCount > 0) {
            slot.key.resize(keyCount);
            for (int k = 0; k < keyCount; ++k)
                slot.key[k] = st.column(k + 1);
        }
        slots_.append(std::move(slot));
    }
}

void Dataset::overlayChangeLog()
{
    if (changeLog_.isEmpty())
        return;
    // Pending changes outlive a re-query (a detail following its master, a refresh).
    QHash<qint64, RowPtr> byId;
    for (const RowPtr& r : changeLog_) {
        if (r->hasId)
            byId.insert(r->id, r);
    }
    if (!byId.isEmpty()) {
        QVector<Slot> kept;
        kept.reserve(slots_.size());
        // A stored row with a pending change replaces the freshly read one, and a pending delete
        // removes its slot.
        for (Slot& s : slots_) {
            const auto it = s.hasId ? byId.constFind(s.id) : byId.constEnd();
            if (it == byId.constEnd()) {
                kept.append(std::move(s));
            } else if ((*it)->status != Row::Status::Deleted) {
                s.row = *it;
                kept.append(std::move(s));
            }
        }
        slots_ = std::move(kept);
    }
    const int detail = master_ ? fieldIndex(detailField_) : -1;
    const QVariant masterNow = masterValue();
    for (const RowPtr& r : changeLog_) {
        if (r->status != Row::Status::Inserted || r->hasId)
            continue;
        // A new row not stored yet is shown only while its detail field still equals the master's
        // current value, so switching patients hides another patient's new diary rows.
        if (detail >= 0 && !sameValue(r->values.value(detail), masterNow))
            continue;
        slots_.append(Slot{0, false, r, {}});
    }
}

int Dataset::compareRows(const Slot& a, const Slot& b) const
{
    for (int k = 0; k < indexFields_.size(); ++k) {
        const int f = fieldIndex(indexFields_[k]);
        // A lazy slot compares by the key read with its id; a slot with a loaded row compares by
        // the row's values; an unread slot without a key compares as null.
        const QVariant x = a.key.isEmpty() ? (a.row ? a.row->values.value(f) : QVariant()) : a.key.value(k);
        const QVariant y = b.key.isEmpty() ? (b.row ? b.row->values.value(f) : QVariant()) : b.key.value(k);
        const int c = compareValues(x, y);
        if (c != 0)
            return c;
    }
    return 0;
}

void Dataset::sortByIndex()
{
    if (indexFields_.isEmpty()) {
        for (Slot& s : slots_)
            s.key.clear();
        return;
    }
    for (const QString& f : std::as_const(indexFields_)) {
        if (fieldIndex(f) < 0)
            throw DbError(QStringLiteral("Поле %1 не найдено в таблице %2").arg(f, table_));
    }
    // Rows from the change log carry their own values; the rest use what the query gave.
    for (Slot& s : slots_) {
        // A row held both here and in the change log (use count above one) drops the key read from
        // the file so its edited values decide the order.
        if (s.row && s.row.use_count() > 1)
            s.key.clear();
    }
    // A stable sort keeps rows with equal index values in the SQL's order.
    std::stable_sort(slots_.begin(), slots_.end(), [this](const Slot& a, const Slot& b) { return compareRows(a, b) < 0; });
    for (Slot& s : slots_)
        s.key.clear();
}

void Dataset::repositionCurrent()
{
    if (indexFields_.isEmpty() || current_ < 0 || slots_.size() < 2)
        return;
    // Lazy rows may be unread: each row compared below is loaded first, because keys were cleared
    // after the last sort.
    rowAt(current_);
    Slot moving = slots_[current_];
    // A row still in order stays where it is: editing its text must not move it past its equals.
    const bool afterPrevious = current_ == 0 || (rowAt(current_ - 1), compareRows(slots_[current_ - 1], moving) <= 0);
    const bool beforeNext =
        current_ + 1 >= slots_.size() || (rowAt(current_ + 1), compareRows(moving, slots_[current_ + 1]) <= 0);
    if (afterPrevious && beforeNext)
        return;
    QVector<int> others;
    others.reserve(slots_.size() - 1);
    for (int i = 0; i < slots_.size(); ++i) {
        if (i != current_)
            others.append(i);
    }
    // After the rows with equal index values, as a freshly read row would be.
    int lo = 0;
    int hi = int(others.size());
    while (lo < hi) {
        // The binary search gives the first place after every row that sorts equal or lower:
        // values [1, 3, 3, 5] with the moving row at 3 give place 3, after both 3s.
        const int mid = (lo + hi) / 2;
        rowAt(others[mid]);
        if (compareRows(slots_[others[mid]], moving) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The place is counted among the other rows, so a value equal to current_ means the row would
    // land where it already is.
    if (lo == current_)
        return;
    if (live())
        emit aboutToReset();
    slots_.remove(current_);
    slots_.insert(lo, moving);
    current_ = lo;
    bof_ = eof_ = false;
    if (live()) {
        emit dataReset();
        emit currentRowChanged(current_);
    }
}

Dataset::Row& Dataset::rowAt(int index) const
{
    const Slot& slot = slots_.at(index);
    if (!slot.row) {
        // The sweep runs before the read so that the newly read rows are never swept in the same
        // call.
        evictRowsIfNeeded();
        fetchBatch(index);
    }
    return *slot.row;
}

void Dataset::fetchBatch(int index) const
{
    // Rows are read a run at a time: one statement (and one file lock) for the rows a grid
    // page or a walk through the list is about to need.
    // A jump reads one row; reading on from the last row read fetches a run ahead.
    const int runLength = index == nextSequential_ ? kFetchBatch : 1;
    QHash<qint64, int> wanted;
    int i = index;
    // Rows already loaded are skipped, so a run may scan past its length in slots; nextSequential_
    // then points just after the last slot looked at.
    for (; i < slots_.size() && wanted.size() < runLength; ++i) {
        if (!slots_[i].row && slots_[i].hasId)
            wanted.insert(slots_[i].id, i);
    }
    nextSequential_ = i;
    // The prepared statement belongs to one connection handle; a re-opened connection gets a new
    // one.
    if (batch_ && batchDb_ != connection_.handle())
        batch_.reset();
    if (!batch_) {
        batchDb_ = connection_.handle();
        batch_ = std::make_unique<Statement>(
            connection_, QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid IN (%2)")
                             .arg(quoteIdentifier(table_), QStringList(kFetchBatch, QStringLiteral("?")).join(QLatin1Char(','))));
    }
    batch_->reset();
    int k = 1;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        batch_->bind(k++, it.key());
    // Unused placeholders are bound to NULL, which matches no rowid, so one statement serves runs
    // of any length up to kFetchBatch.
    for (; k <= kFetchBatch; ++k)
        batch_->bind(k, QVariant());
    try {
        while (batch_->step()) {
            const qint64 id = batch_->columnInt64(0);
            const int at = wanted.value(id, -1);
            // An id not asked for, or a slot filled earlier in this loop, is skipped.
            if (at < 0 || slots_[at].row)
                continue;
            auto row = std::make_shared<Row>();
            row->values.resize(fields_.size());
            row->id = id;
            row->hasId = true;
            for (int c = 0; c < fetchMap_.size(); ++c) {
                const int f = fetchMap_[c];
                if (f >= 0)
                    row->values[f] = toField(f, batch_->column(c + 1));
            }
            slots_[at].row = std::move(row);
        }
    } catch (...) {
        // The statement is reset even on failure so that the next run can bind it again.
        batch_->reset();
        throw;
    }
    batch_->reset();
    // A row another program removed meanwhile reads as empty rather than failing the grid.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const Slot& s = slots_[it.value()];
        if (!s.row) {
            auto row = std::make_shared<Row>();
            row->values.resize(fields_.size());
            row->id = it.key();
            row->hasId = true;
            s.row = std::move(row);
        }
    }
    loadedRows_ += int(wanted.size());
}

Dataset::RowPtr Dataset::fetchRow(qint64 id) const
{
    if (fetch_ && fetchDb_ != connection_.handle())
        fetch_.reset();  // the connection was re-opened under this dataset
    if (!fetch_) {
        fetchDb_ = connection_.handle();
        fetch_ = std::make_unique<Statement>(
            connection_, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoteIdentifier(table_)));
    }
    auto row = std::make_shared<Row>();
    row->values.resize(fields_.size());
    row->id = id;
    row->hasId = true;
    fetch_->reset();
    fetch_->bind(1, id);
    if (fetch_->step()) {
        for (int c = 0; c < fetchMap_.size(); ++c) {
            const int f = fetchMap_[c];
            if (f >= 0)
                row->values[f] = toField(f, fetch_->column(c));
        }
    }
    fetch_->reset();
    return row;
}

void Dataset::evictRowsIfNeeded() const
{
    // Only lazy datasets can re-read a row by id, so eager rows are never swept.
    if (!lazy_ || loadedRows_ < evictAt_)
        return;
    int kept = 0;
    for (int i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (!s.row)
            continue;
        // A row is dropped only when it is not current, is unchanged, has an id and is held by
        // this slot alone; a row also held in the change log or elsewhere stays.
        if (i != current_ && s.row.use_count() == 1 && s.row->status == Row::Status::Unchanged && s.hasId)
            s.row.reset();
        else
            ++kept;
    }
    loadedRows_ = kept;
    // Rows waiting in the change log stay loaded: sweep again only once as many more were read.
    evictAt_ = kept + kMaxLoadedRows;
}

QVariant Dataset::toField(int i, const QVariant& v) const
{
    // A boolean column gives numbers as true or false: 2 reads as true, 0 as false; null and text
    // pass through unchanged.
    if (fields_.at(i).kind == FieldKind::Boolean && !isNull(v) && isNumber(v))
        return QVariant(v.toLongLong() != 0);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Navigation

void Dataset::moveTo(int row)
{
    // Editors still holding a half-typed value (a masked date) hand it over before the row goes.
    if (live() && !slots_.isEmpty() && std::clamp(row, 0, int(slots_.size()) - 1) != current_)
        emit aboutToScroll();
    checkBrowseMode();
    if (slots_.isEmpty()) {
        bof_ = eof_ = true;
        return;
    }
    // Out-of-range rows land on the nearest end: -3 gives 0, 10 of 5 gives 4. moveTo() leaves bof
    // and eof to its callers.
    row = std::clamp(row, 0, int(slots_.size()) - 1);
    if (row == current_)
        return;
    current_ = row;
    if (live())
        emit currentRowChanged(current_);
    notifyDetails();
}

void Dataset::first()
{
    sync();
    requireOpen();
    moveTo(0);
    bof_ = true;
    eof_ = slots_.isEmpty();
}

void Dataset::last()
{
    sync();
    requireOpen();
    moveTo(int(slots_.size()) - 1);
    eof_ = true;
    bof_ = slots_.isEmpty();
}

void Dataset::next()
{
    sync();
    requireOpen();
    if (current_ + 1 < slots_.size()) {
        moveTo(current_ + 1);
        bof_ = eof_ = false;
    } else {
        // At the last row no move happens, but a pending edit is still settled before eof is set.
        checkBrowseMode();
        eof_ = true;
    }
}

void Dataset::prior()
{
    sync();
    requireOpen();
    if (current_ > 0) {
        moveTo(current_ - 1);
        bof_ = eof_ = false;
    } else {
        checkBrowseMode();
        bof_ = true;
    }
}

void Dataset::setCurrentRow(int row)
{
    sync();
    requireOpen();
    // Posting the row being left may move it within the index order, and the others with it: the
    // wanted row is followed to its new place, or a grid's edit would land in its neighbour.
    const bool leaving = row >= 0 && row < slots_.size() && row != current_;
    const Slot wanted = leaving ? slots_[row] : Slot{};
    const auto isWanted = [this, &wanted](int index) {
        const Slot& s = slots_[index];
        // A stored row is followed by its id; a new row without an id is followed by the identity
        // of its row object.
        return wanted.hasId ? s.hasId && s.id == wanted.id : s.row == wanted.row;
    };
    moveTo(row);
    if (leaving && (current_ < 0 || !isWanted(current_))) {
        for (int i = 0; i < slots_.size(); ++i) {
            if (isWanted(i)) {
                moveTo(i);
                break;
            }
        }
    }
    bof_ = eof_ = slots_.isEmpty();
}

bool Dataset::locate(const QString& field, const QVariant& wanted)
{
    sync();
    requireOpen();
    const int f = fieldIndex(field);
    if (f < 0)
        throw DbError(QStringLiteral("Поле %1 не найдено в таблице %2").arg(field, table_));
    // Rows not read yet are matched by the database instead of reading them all.
    QSet<qint64> stored;
    // Only lazy datasets ask the file, and only for a real table column; computed or other fields
    // are compared in memory.
    const bool askDatabase = lazy_ && fields_[f].tableColumn;
    if (askDatabase) {
        Statement st(connection_, QStringLiteral("SELECT rowid FROM %1 WHERE %2 IS ?")
                                      .arg(quoteIdentifier(table_), quoteIdentifier(fields_[f].name)));
        st.bind(1, wanted);
        while (st.step())
            stored.insert(st.columnInt64(0));
    }
    for (int i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        const bool inMemoryOnly = s.row && (s.row->status != Row::Status::Unchanged || !s.hasId);
        bool match = false;
        // The file's answer is used only for stored, unchanged rows that are not being edited; a
        // changed, new or edited row is compared by its in-memory value, which may differ from the
        // file.
        if (askDatabase && !inMemoryOnly && !(i == current_ && state_ != State::Browse)) {
            // The file is searched over the whole table, but a hit counts only for an id that is
            // among this dataset's slots.
            match = s.hasId && stored.contains(s.id);
        } else {
            const QVariant v = value(i, f);
            // Null matches only null: an empty value does not find a row holding an empty string
            // or zero unless sameValue() and the null check both agree.
            match = sameValue(v, wanted) && isNull(v) == isNull(wanted);
        }
        if (match) {
            setCurrentRow(i);
            return true;
        }
    }
    return false;
}

int Dataset::recordCount() const
{
    sync();
    // The slot of a row being inserted is already in the list but is not counted until it is
    // posted.
    return int(slots_.size()) - (state_ == State::Insert ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Fields

int Dataset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i) {
        // The first name matching regardless of case wins.
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Dataset::requireOpen() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("Набор данных таблицы %1 закрыт").arg(table_));
}

void Dataset::requireRow() const
{
    requireOpen();
    if (current_ < 0)
        throw DbError(QStringLiteral("Нет текущей записи в таблице %1").arg(table_));
}

QVariant Dataset::fieldValue(int i) const
{
    sync();
    requireRow();
    if (i < 0 || i >= fields_.size())
        throw DbError(QStringLiteral("Нет поля с номером %1 в таблице %2").arg(i).arg(table_));
    return value(current_, i);
}

QVariant Dataset::fieldByName(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Поле %1 не найдено в таблице %2").arg(name, table_));
    return fieldValue(i);
}

QString Dataset::asString(const QString& name) const
{
    const QVariant v = fieldByName(name);
    if (isNull(v))
        return {};
    if (v.typeId() == QMetaType::Double)
        return QLocale().toString(v.toDouble(), 'g', 15);
    return v.toString();
}

qint64 Dataset::asInt(const QString& name) const
{
    const QVariant v = fieldByName(name);
    // A double is cut toward zero: 2.9 reads as 2; text is trimmed and read as a whole number, so
    // "2.5", an empty value or a non-number gives 0.
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    return v.toString().trimmed().toLongLong();
}

double Dataset::asDouble(const QString& name) const
{
    const QVariant v = fieldByName(name);
    if (isNull(v))
        return 0.0;
    // "inf" or "nan" left in the file by another program is no value either.
    if (isNumber(v))
        return std::isfinite(v.toDouble()) ? v.toDouble() : 0.0;
    // Text is read through core::readNumber, and text that gives no number reads as 0.
    return core::readNumber(v.toString()).value_or(0.0);
}

bool Dataset::asBool(const QString& name) const
{
    const QVariant v = fieldByName(name);
    if (isNull(v))
        return false;
    if (isNumber(v))
        return v.toDouble() != 0.0;
    const QString text = v.toString().trimmed().toLower();
    // Only empty text, "0" or "false" in any letter case reads as false; any other text, "no"
    // included, reads as true.
    return !(text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false"));
}

QVariant Dataset::value(int row, int column) const
{
    if (row < 0 || row >= slots_.size() || column < 0 || column >= fields_.size())
        return {};
    // The current row shows the buffer while it is being edited or inserted, so views see typed
    // values before they are posted.
    if (row == current_ && (state_ == State::Edit || state_ == State::Insert))
        return buffer_.value(column);
    return rowAt(row).values.value(column);
}

QVector<QVariant> Dataset::currentValues() const
{
    sync();
    requireRow();
    if (state_ == State::Edit || state_ == State::Insert)
        return buffer_;
    return rowAt(current_).values;
}

void Dataset::disableControls()
{
    // Calls nest: only the first emits aboutToReset, and only the matching last enableControls()
    // resumes the views.
    if (disabled_++ == 0)
        emit aboutToReset();
}

void Dataset::enableControls()
{
    // An enableControls() without a matching disable is ignored, so the counter never goes below
    // zero.
    if (disabled_ == 0)
        return;
    if (--disabled_ > 0)
        return;
    // Signals were held back meanwhile, so views are reset whole rather than told of single
    // changes.
    emit dataReset();
    emit currentRowChanged(current_);
    emit stateChanged();
    // A detail marked stale while the controls were off is told to follow the master only now.
    if (detailsStale_)
        notifyDetails();
}

}  // namespace data
