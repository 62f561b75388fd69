#include "data/dataset.h"

#include <QHash>
#include <QSet>
#include <QLocale>

#include <sqlite3.h>

#include <algorithm>

namespace data {

namespace {

// Rows read but not changed are dropped beyond this many in id-only mode.
constexpr int kMaxLoadedRows = 4096;
constexpr int kFetchBatch = 64;

const QString kRowIdAlias = QStringLiteral("qv_rowid");
const QString kMasterParam = QStringLiteral(":qv_master");

FieldKind kindOf(const QString& declType)
{
    const QString t = declType.toUpper();
    if (t.isEmpty())
        return FieldKind::Unknown;
    if (t.contains(QLatin1String("BOOL")))
        return FieldKind::Boolean;
    if (t.contains(QLatin1String("INT")))
        return FieldKind::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"))
        || t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return FieldKind::Text;
    if (t.contains(QLatin1String("BLOB")))
        return FieldKind::Blob;
    return FieldKind::Real;
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// SQLite's own ordering of values: NULL, numbers, texts, blobs.
int storageClass(const QVariant& v)
{
    if (isNull(v))
        return 0;
    if (isNumber(v))
        return 1;
    if (v.typeId() == QMetaType::QByteArray)
        return 3;
    return 2;
}

int compareValues(const QVariant& a, const QVariant& b)
{
    const int ca = storageClass(a);
    const int cb = storageClass(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (ca) {
    case 0:
        return 0;
    case 1: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3:
        return a.toByteArray().compare(b.toByteArray());
    default:
        return a.toString().compare(b.toString(), Qt::CaseSensitive);
    }
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    return compareValues(a, b) == 0;
}

}  // namespace

struct Dataset::Row {
    enum class Status { Unchanged, Inserted, Modified, Deleted };
    QVector<QVariant> values;
    QVector<QVariant> original;  // as read; kept while a change waits in the log
    Status status = Status::Unchanged;
    bool applied = false;  // stored, waiting for commitUpdates()
    qint64 id = 0;
    bool hasId = false;
};

Dataset::Dataset(Connection& connection, const QString& sql, const QString& tableName, QObject* parent)
    : QObject(parent), connection_(connection), sql_(sql), table_(tableName)
{
}

Dataset::~Dataset()
{
    if (master_)
        master_->details_.removeAll(this);
    for (Dataset* d : std::as_const(details_))
        d->master_ = nullptr;
}

void Dataset::setMaster(Dataset* master, const QString& masterField, const QString& detailField, const QString& param)
{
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
    if (isOpen())
        return;
    if (!connection_.isOpen())
        throw DbError(QStringLiteral("Нет связи с базой данных"));
    tableInfoDb_ = nullptr;
    lastMasterValue_ = masterValue();
    masterSeen_ = true;
    load();
    setState(State::Browse);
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
    open();
}

void Dataset::close()
{
    if (!isOpen())
        return;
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
    const QString condition = quoteIdentifier(detailField_) + QStringLiteral(" = ") + kMasterParam;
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
    nextSequential_ = -1;
    current_ = -1;
    try {
        const SelectShape shape = parseSelect(sql_);
        const QString single = shape.simple ? shape.singleTable() : QString();
        const bool ownTable = !single.isEmpty() && single.compare(table_, Qt::CaseInsensitive) == 0
                              && shape.selectList() == QLatin1String("*") && !shape.distinct && !shape.grouped
                              && shape.limitBegin < 0;
        lazy_ = ownTable && !shape.positionalOrder;
        hiddenIdColumn_ = ownTable ? 0 : -1;  // real position set once the columns are known
        const QString restricted = restrictedSql(shape);
        if (lazy_)
            loadLazy(restricted);
        else if (ownTable)
            loadEager(withSelectList(parseSelect(restricted), QStringLiteral("*, rowid AS ") + kRowIdAlias));
        else
            loadEager(restricted);
        overlayChangeLog();
        sortByIndex();
    } catch (...) {
        slots_.clear();
        if (live())
            emit dataReset();
        throw;
    }
    current_ = slots_.isEmpty() ? -1 : 0;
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
        if (c.primaryKey && keys == 1 && c.declType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
            f.autoIncrement = true;
            keyField_ = i;
        }
    }
}

void Dataset::bindParams(Statement& st) const
{
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        st.bind(QLatin1Char(':') + it.key(), it.value());
    if (!master_)
        return;
    st.bind(hasRestriction() ? kMasterParam : QStringLiteral(":") + param_, masterValue());
}

void Dataset::loadEager(const QString& sql)
{
    Statement st(connection_, sql);
    bindParams(st);
    const int columns = st.columnCount();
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

void Dataset::loadLazy(const QString& restricted)
{
    {
        // The columns as the SQL gives them: all of the table's, in table order.
        Statement shapeOnly(connection_, QStringLiteral("SELECT * FROM ") + quoteIdentifier(table_));
        describeFields(shapeOnly, shapeOnly.columnCount());
    }
    hiddenIdColumn_ = -1;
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
    for (const RowPtr& r : std::as_const(changeLog_)) {
        if (r->hasId)
            byId.insert(r->id, r);
    }
    if (!byId.isEmpty()) {
        QVector<Slot> kept;
        kept.reserve(slots_.size());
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
    for (const RowPtr& r : std::as_const(changeLog_)) {
        if (r->status != Row::Status::Inserted || r->hasId)
            continue;
        if (detail >= 0 && !sameValue(r->values.value(detail), masterNow))
            continue;
        slots_.append(Slot{0, false, r, {}});
    }
}

int Dataset::compareRows(const Slot& a, const Slot& b) const
{
    for (int k = 0; k < indexFields_.size(); ++k) {
        const int f = fieldIndex(indexFields_[k]);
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
        if (s.row && s.row.use_count() > 1)
            s.key.clear();
    }
    std::stable_sort(slots_.begin(), slots_.end(), [this](const Slot& a, const Slot& b) { return compareRows(a, b) < 0; });
    for (Slot& s : slots_)
        s.key.clear();
}

void Dataset::repositionCurrent()
{
    if (indexFields_.isEmpty() || current_ < 0 || slots_.size() < 2)
        return;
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
        const int mid = (lo + hi) / 2;
        rowAt(others[mid]);
        if (compareRows(slots_[others[mid]], moving) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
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
    for (; i < slots_.size() && wanted.size() < runLength; ++i) {
        if (!slots_[i].row && slots_[i].hasId)
            wanted.insert(slots_[i].id, i);
    }
    nextSequential_ = i;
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
    for (; k <= kFetchBatch; ++k)
        batch_->bind(k, QVariant());
    try {
        while (batch_->step()) {
            const qint64 id = batch_->columnInt64(0);
            const int at = wanted.value(id, -1);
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
    if (!lazy_ || loadedRows_ < kMaxLoadedRows)
        return;
    int kept = 0;
    for (int i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (!s.row)
            continue;
        if (i != current_ && s.row.use_count() == 1 && s.row->status == Row::Status::Unchanged && s.hasId)
            s.row.reset();
        else
            ++kept;
    }
    loadedRows_ = kept;
}

QVariant Dataset::toField(int i, const QVariant& v) const
{
    if (fields_.at(i).kind == FieldKind::Boolean && !isNull(v) && isNumber(v))
        return QVariant(v.toLongLong() != 0);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Master and detail

QVariant Dataset::masterValue() const
{
    if (!master_ || !master_->isOpen() || master_->current_ < 0 || master_->current_ >= master_->slots_.size())
        return {};
    const int f = master_->fieldIndex(masterField_);
    if (f < 0)
        return {};
    return master_->rowAt(master_->current_).values.value(f);
}

void Dataset::markStale()
{
    needsFollow_ = true;
    for (Dataset* d : std::as_const(details_))
        d->markStale();
}

void Dataset::notifyDetails()
{
    if (!live()) {
        detailsStale_ = true;
        for (Dataset* d : std::as_const(details_))
            d->markStale();
        return;
    }
    detailsStale_ = false;
    for (Dataset* d : std::as_const(details_))
        d->followMaster();
}

void Dataset::followMaster()
{
    needsFollow_ = false;
    if (!isOpen())
        return;
    if (master_)
        master_->sync();
    const QVariant v = masterValue();
    if (masterSeen_ && sameValue(v, lastMasterValue_))
        return;
    checkBrowseMode();
    lastMasterValue_ = v;
    masterSeen_ = true;
    load();
    notifyDetails();
}

// ---------------------------------------------------------------------------------------------
// Editing

void Dataset::setState(State s)
{
    if (state_ == s)
        return;
    state_ = s;
    if (live())
        emit stateChanged();
}

void Dataset::checkBrowseMode()
{
    if (state_ == State::Edit || state_ == State::Insert)
        post();
}

void Dataset::beginInsert(int at)
{
    requireOpen();
    checkBrowseMode();
    auto row = std::make_shared<Row>();
    row->status = Row::Status::Inserted;
    row->values.resize(fields_.size());
    const int detail = master_ ? fieldIndex(detailField_) : -1;
    if (detail >= 0)
        row->values[detail] = masterValue();
    if (live())
        emit aboutToInsertRow(at);
    slots_.insert(at, Slot{0, false, row, {}});
    if (live())
        emit rowInserted(at);
    current_ = at;
    bof_ = eof_ = false;
    buffer_ = row->values;
    setState(State::Insert);
    if (live())
        emit currentRowChanged(current_);
    notifyDetails();
    if (onNewRecord) {
        try {
            onNewRecord(*this);
        } catch (...) {
            if (state_ == State::Insert)
                cancel();
            throw;
        }
    }
}

void Dataset::append()
{
    sync();
    requireOpen();
    checkBrowseMode();
    beginInsert(int(slots_.size()));
}

void Dataset::insert()
{
    sync();
    requireOpen();
    checkBrowseMode();
    beginInsert(std::max(current_, 0));
}

void Dataset::edit()
{
    sync();
    requireOpen();
    if (state_ != State::Browse || current_ < 0)
        return;
    buffer_ = rowAt(current_).values;
    setState(State::Edit);
}

void Dataset::markChanged(Row& row)
{
    if (row.status == Row::Status::Unchanged || row.applied) {
        row.original = row.values;
        row.status = Row::Status::Modified;
        row.applied = false;
        for (const RowPtr& r : std::as_const(changeLog_)) {
            if (r.get() == &row)
                return;
        }
        changeLog_.append(slots_[current_].row);
    }
}

void Dataset::post()
{
    if (state_ == State::Insert) {
        Slot& slot = slots_[current_];
        slot.row->values = buffer_;
        changeLog_.append(slot.row);
    } else if (state_ == State::Edit) {
        Row& row = rowAt(current_);
        bool differs = false;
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
}

void Dataset::removeSlot(int index)
{
    if (live())
        emit aboutToRemoveRow(index);
    slots_.remove(index);
    if (live())
        emit rowRemoved(index);
    current_ = std::min(current_, int(slots_.size()) - 1);
    bof_ = eof_ = slots_.isEmpty();
    if (live())
        emit currentRowChanged(current_);
}

void Dataset::cancel()
{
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
    if (row->status == Row::Status::Inserted && !row->applied) {
        changeLog_.removeAll(row);
    } else {
        if (row->status == Row::Status::Unchanged || row->applied)
            row->original = row->values;
        row->status = Row::Status::Deleted;
        row->applied = false;
        if (!changeLog_.contains(row))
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
    if (state_ != State::Browse) {
        cancel();
        if (state_ == State::Browse)
            return;
    }
    if (current_ < 0)
        return;
    const RowPtr row = slots_[current_].row;
    if (!row || row->applied)
        return;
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

void Dataset::setFieldValue(const QString& name, const QVariant& value)
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Поле %1 не найдено в таблице %2").arg(name, table_));
    setFieldValue(i, value);
}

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
    return pendingChangeCount() > 0 || state_ == State::Edit || state_ == State::Insert;
}

int Dataset::pendingChangeCount() const
{
    return int(std::count_if(changeLog_.begin(), changeLog_.end(), [](const RowPtr& r) { return !r->applied; }));
}

void Dataset::applyUpdates()
{
    sync();
    requireOpen();
    checkBrowseMode();
    QList<RowPtr> pending;
    for (const RowPtr& r : std::as_const(changeLog_)) {
        if (!r->applied)
            pending.append(r);
    }
    if (pending.isEmpty())
        return;
    const Connection::WorkScope working(connection_);
    // All or nothing: outside a window's transaction this is its own short, durable one.
    connection_.startTransaction();
    QList<QPair<RowPtr, qint64>> inserted;
    try {
        for (const RowPtr& r : std::as_const(pending)) {
            qint64 newId = 0;
            applyOne(*r, newId);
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
    afterApplied(inserted, pending);
}

void Dataset::applyOne(Row& row, qint64& newId)
{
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
        Statement st(connection_, sql);
        for (int k = 0; k < values.size(); ++k)
            st.bind(k + 1, values[k]);
        st.step();
        newId = sqlite3_last_insert_rowid(connection_.handle());
        break;
    }
    case Row::Status::Modified: {
        requireIdentity();
        QStringList sets;
        QStringList checks;
        QList<QVariant> newValues;
        QList<QVariant> oldValues;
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
        if (sets.isEmpty())
            return;
        // The values read are part of the condition: a row changed meanwhile is not overwritten.
        Statement st(connection_, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3")
                                      .arg(table, sets.join(QStringLiteral(", ")), checks.join(QStringLiteral(" AND "))));
        int k = 1;
        for (const QVariant& v : std::as_const(newValues))
            st.bind(k++, v);
        st.bind(k++, row.id);
        for (const QVariant& v : std::as_const(oldValues))
            st.bind(k++, v);
        st.step();
        if (sqlite3_changes(connection_.handle()) != 1) {
            throw DbError(QStringLiteral("Запись таблицы %1 изменена или удалена другой программой; "
                                         "изменения не сохранены, перечитайте данные")
                              .arg(table_));
        }
        break;
    }
    case Row::Status::Deleted: {
        requireIdentity();
        cascadeDeletes(row);
        Statement st(connection_, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table));
        st.bind(1, row.id);
        st.step();
        break;
    }
    case Row::Status::Unchanged:
        break;
    }
}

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

int Dataset::slotOf(const RowPtr& row) const
{
    for (int i = 0; i < slots_.size(); ++i) {
        if (slots_[i].row == row)
            return i;
    }
    return -1;
}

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
    for (const RowPtr& r : done) {
        if (r->status == Row::Status::Deleted)
            forgetDetailChangesOf(*r);
        if (autoCommitUpdates_) {
            r->status = Row::Status::Unchanged;
            r->original.clear();
            r->applied = false;
            changeLog_.removeAll(r);
        } else {
            r->applied = true;
        }
    }
    notifyDetails();
}

void Dataset::commitUpdates()
{
    // Only what reached the database leaves the log; unapplied changes are never dropped here.
    QList<RowPtr> kept;
    for (const RowPtr& r : std::as_const(changeLog_)) {
        if (r->applied) {
            r->status = Row::Status::Unchanged;
            r->original.clear();
            r->applied = false;
        } else {
            kept.append(r);
        }
    }
    changeLog_ = kept;
}

void Dataset::cancelUpdates()
{
    requireOpen();
    cancel();
    QList<RowPtr> kept;
    for (const RowPtr& r : std::as_const(changeLog_)) {
        if (r->applied) {
            kept.append(r);
        } else if (r->status == Row::Status::Modified || r->status == Row::Status::Deleted) {
            r->values = r->original;
            r->original.clear();
            r->status = Row::Status::Unchanged;
        }
    }
    changeLog_ = kept;
    refresh();
}

// ---------------------------------------------------------------------------------------------
// Navigation

void Dataset::moveTo(int row)
{
    checkBrowseMode();
    if (slots_.isEmpty()) {
        bof_ = eof_ = true;
        return;
    }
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
    moveTo(row);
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
        if (askDatabase && !inMemoryOnly && !(i == current_ && state_ != State::Browse)) {
            match = s.hasId && stored.contains(s.id);
        } else {
            const QVariant v = value(i, f);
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
    return int(slots_.size()) - (state_ == State::Insert ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Fields

int Dataset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i) {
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
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    return v.toString().trimmed().toLongLong();
}

double Dataset::asDouble(const QString& name) const
{
    const QVariant v = fieldByName(name);
    if (isNull(v))
        return 0.0;
    if (isNumber(v))
        return v.toDouble();
    bool ok = false;
    const QString text = v.toString().trimmed();
    double d = text.toDouble(&ok);
    if (!ok)
        d = QLocale().toDouble(text, &ok);
    return ok ? d : 0.0;
}

bool Dataset::asBool(const QString& name) const
{
    const QVariant v = fieldByName(name);
    if (isNull(v))
        return false;
    if (isNumber(v))
        return v.toDouble() != 0.0;
    const QString text = v.toString().trimmed().toLower();
    return !(text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false"));
}

QVariant Dataset::value(int row, int column) const
{
    if (row < 0 || row >= slots_.size() || column < 0 || column >= fields_.size())
        return {};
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
    if (disabled_++ == 0)
        emit aboutToReset();
}

void Dataset::enableControls()
{
    if (disabled_ == 0)
        return;
    if (--disabled_ > 0)
        return;
    emit dataReset();
    emit currentRowChanged(current_);
    emit stateChanged();
    if (detailsStale_)
        notifyDetails();
}

}  // namespace data
