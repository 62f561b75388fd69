#pragma once
#include "data/connection.h"
#include "data/rowlog.h"
#include "data/sqltext.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace data {

enum class FieldKind { Integer, Real, Text, Boolean, Blob, Unknown };

struct Field {
    QString name;
    QString declType;
    FieldKind kind = FieldKind::Unknown;
    bool autoIncrement = false;  // the table's INTEGER PRIMARY KEY: assigned by the database
    bool tableColumn = false;    // a column of the dataset's table, so it is written back
};

// The rows of one SQL text in memory with a current row, edit states and a change log that
// reaches the database only on applyUpdates(). Big single-table queries keep only the row ids
// and read the rows when they are looked at, so a practice of any size opens at once.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Dataset(Connection& connection, const QString& sql, const QString& tableName, QObject* parent = nullptr);
    ~Dataset() override;

    // --- handlers, set by the data module -------------------------------------------------
    std::function<void(Dataset&)> onNewRecord;
    std::function<bool(Dataset&)> beforeDelete;  // false cancels the delete silently
    std::function<void(Dataset&)> afterDelete;
    std::function<void(Dataset&)> beforeClose;

    // --- options --------------------------------------------------------------------------
    QString sql() const { return sql_; }
    void setSql(const QString& sql)
    {
        sql_ = sql;
        knownRows_.reset();
    }
    QString tableName() const { return table_; }
    // Rows are kept ordered by these columns whatever the SQL orders; equal values keep the
    // SQL's order.
    void setIndexFields(const QStringList& fields) { indexFields_ = fields; }
    QStringList indexFields() const { return indexFields_; }
    // false: the change log stays after a successful apply until commitUpdates().
    void setAutoCommitUpdates(bool on) { autoCommitUpdates_ = on; }
    // false: a stored new row is not read back (database defaults are not seen).
    void setRefreshAfterInsert(bool on) { refreshAfterInsert_ = on; }

    // Detail of `master`: with an empty `param` only the rows whose `detailField` equals the
    // master's `masterField` are loaded; with a param the SQL's ":param" gets the master's value
    // and the query is re-run. A new row takes the master's value into `detailField`.
    void setMaster(Dataset* master, const QString& masterField, const QString& detailField, const QString& param = {});
    // Rows of this detail are deleted together with their master row when the master applies.
    void setCascadeDelete(bool on) { cascadeDelete_ = on; }
    Dataset* master() const { return master_; }
    // Values of the SQL's positional "?" parameters, bound on every (re-)open.
    void setParams(const QVariantList& values) { positionalParams_ = values; }

    // --- lifecycle --------------------------------------------------------------------------
    void open();
    void open(const QString& newSql);  // stores pending changes (through close) first
    // The same with values for the SQL's named parameters (":name" -> value), bound on every
    // read until the next re-open, so typed text never becomes part of the SQL.
    void open(const QString& newSql, const QVariantMap& params);
    // Re-opens on exactly these rows of its table, in this order, as "select * from" the table
    // shows them: for a search that found its rows in memory. Only for a dataset without index
    // fields or master. A refresh keeps to these rows; the next open(sql) ends it. Throws DbError.
    void openRows(const QList<qint64>& ids);
    void close();
    bool isOpen() const { return state_ != State::Inactive; }
    void refresh();
    State state() const { return state_; }

    // --- editing ----------------------------------------------------------------------------
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    bool deleteRecord();  // false when the before-delete handler said no
    void revertRecord();  // drop the current row's own pending change
    void revertInserts();  // drop every new row not stored yet

    void applyUpdates();
    void commitUpdates();
    void cancelUpdates();
    bool hasPendingChanges() const;
    int pendingChangeCount() const;

    // --- navigation -------------------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    bool eof() const
    {
        sync();
        return eof_;
    }
    bool bof() const
    {
        sync();
        return bof_;
    }
    int recordCount() const;  // posted rows; a row being inserted is not counted yet
    int viewRowCount() const { return int(slots_.size()); }  // rows a grid shows, incl. the new one
    // The row id of a view row as the file knows it; -1 for a new row not stored yet.
    qint64 storedIdAt(int row) const { return slots_.at(row).hasId ? slots_.at(row).id : -1; }
    int currentRow() const
    {
        sync();
        return current_;
    }
    void setCurrentRow(int row);
    bool locate(const QString& field, const QVariant& value);

    // --- fields -----------------------------------------------------------------------------
    int fieldCount() const { return int(fields_.size()); }
    QString fieldName(int i) const { return fields_.at(i).name; }
    const Field& field(int i) const { return fields_.at(i); }
    int fieldIndex(const QString& name) const;  // case-insensitive, -1 when absent
    QVariant fieldByName(const QString& name) const;  // throws on an unknown name
    QVariant fieldValue(int i) const;
    QString asString(const QString& name) const;
    qint64 asInt(const QString& name) const;
    double asDouble(const QString& name) const;  // an empty value, or no number, reads as 0
    bool asBool(const QString& name) const;
    void setFieldValue(const QString& name, const QVariant& value);
    void setFieldValue(int i, const QVariant& value);
    QVariant value(int row, int column) const;
    QVector<QVariant> currentValues() const;  // the current row by position

    // Stop and resume updating bound grids and edits while a window walks through the rows.
    // Meanwhile a detail re-reads its rows only when it is used.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

signals:
    void aboutToReset();
    void dataReset();
    void currentRowChanged(int row);
    void rowChanged(int row);
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void stateChanged();
    // A row being edited or inserted went into the change log (it is not stored yet).
    void posted();
    // The current row is about to change to another one.
    void aboutToScroll();

private:
    struct Row;
    using RowPtr = std::shared_ptr<Row>;
    struct Slot {
        qint64 id = 0;
        bool hasId = false;
        mutable RowPtr row;  // null while not read (lazy mode)
        QVector<QVariant> key;  // index values, only while sorting
    };

    void describeFields(const Statement& st, int visibleCount);
    void load();
    void loadEager(const QString& sql);
    void loadLazy(const QString& restricted);
    void loadKnownRows(const QList<qint64>& ids);
    void describeTableFields();
    void describeTable();
    int slotOf(const RowPtr& row) const;
    void removeSlot(int index);
    void overlayChangeLog();
    void sortByIndex();
    void repositionCurrent();
    int compareRows(const Slot& a, const Slot& b) const;
    Row& rowAt(int index) const;
    RowPtr fetchRow(qint64 id) const;
    void fetchBatch(int index) const;
    void evictRowsIfNeeded() const;
    QString restrictedSql(const SelectShape& shape) const;
    bool hasRestriction() const { return master_ && param_.isEmpty(); }
    QVariant masterValue() const;
    void bindParams(Statement& st) const;
    void checkBrowseMode();
    void beginInsert(int at);
    void setState(State s);
    void moveTo(int row);
    void markChanged(Row& row);
    // Statements prepared during one store, by their SQL: a store of many rows prepares each once.
    using StatementCache = QHash<QString, std::shared_ptr<Statement>>;
    void applyOne(Row& row, qint64& newId, StatementCache& statements);
    void cascadeDeletes(const Row& row);
    void forgetDetailChangesOf(const Row& row);
    void afterApplied(const QList<QPair<RowPtr, qint64>>& inserted, const QList<RowPtr>& done);
    struct StoreSnapshot;
    StoreSnapshot snapshotBeforeStore(const QList<RowPtr>& pending) const;
    void restoreAfterRollback(const StoreSnapshot& snapshot);
    void reattachRow(const RowPtr& row, bool wasInserted, qint64 storedId, bool hadStoredId);
    void notifyDetails();
    void followMaster();
    void markStale();
    // A detail whose master moved while the master's controls were disabled catches up here,
    // on its first use, so a walk through the patients reads no diary it does not look at.
    void sync() const
    {
        if (needsFollow_)
            const_cast<Dataset*>(this)->followMaster();
    }
    void requireOpen() const;
    void requireRow() const;
    QVariant toField(int i, const QVariant& v) const;

    bool live() const { return disabled_ == 0; }

    Connection& connection_;
    QString sql_;
    QString table_;
    QStringList indexFields_;
    bool autoCommitUpdates_ = true;
    bool refreshAfterInsert_ = true;

    QVector<Field> fields_;
    int hiddenIdColumn_ = -1;  // position of the row id in the eager result, or -1
    int keyField_ = -1;
    bool lazy_ = false;
    mutable std::unique_ptr<Statement> fetch_;
    mutable sqlite3* fetchDb_ = nullptr;
    mutable std::unique_ptr<Statement> batch_;
    mutable sqlite3* batchDb_ = nullptr;
    mutable int nextSequential_ = -1;
    mutable int loadedRows_ = 0;
    mutable int evictAt_ = 0;  // loaded rows that start a sweep; set when opened
    QVector<int> fetchMap_;
    QList<Connection::ColumnInfo> tableInfo_;
    sqlite3* tableInfoDb_ = nullptr;  // table column -> field position, -1 when not a field

    QVector<Slot> slots_;
    RowLog<Row> changeLog_;
    State state_ = State::Inactive;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    QVector<QVariant> buffer_;  // the record being edited or inserted

    Dataset* master_ = nullptr;
    QString masterField_;
    QString detailField_;
    QString param_;
    QVariantList positionalParams_;
    QVariantMap params_;
    std::optional<QList<qint64>> knownRows_;  // set by openRows
    bool cascadeDelete_ = false;
    QVariant lastMasterValue_;
    bool masterSeen_ = false;
    QList<Dataset*> details_;
    bool detailsStale_ = false;
    bool needsFollow_ = false;
    int disabled_ = 0;
};

}  // namespace data
