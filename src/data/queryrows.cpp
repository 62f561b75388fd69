/*
 * Serves a free query's result to a grid, reading 200 rows per fetch from one live statement,
 * keeping only chosen columns, and stopping at kMaxHeld rows or kMaxHeldBytes. run prepares the
 * statement and picks the columns, and readPage adds pages as the grid asks through fetchMore. The
 * statement is dropped at the end, on a cap or on failure. countAll and readAll run the saved SQL
 * again on a fresh statement, and busy_ stops the grid from fetching meanwhile.
 */
#include "data/queryrows.h"

#include "data/connection.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace data {

namespace {

const QString kNumber = QStringLiteral("number");

// A rough cost, not exact memory: 16 per value plus two bytes per UTF-16 character of text or one
// per blob byte; a 10-character string counts 36.
qint64 heldSize(const QVariant& value)
{
    return 16 + (value.typeId() == QMetaType::QString ? value.toString().size() * 2 : 0)
           + (value.typeId() == QMetaType::QByteArray ? value.toByteArray().size() : 0);
}

// Letter case is ignored, so NUMBER or Fam match; when the result repeats a name, the first such
// column wins.
int indexIn(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

}  // namespace

const QStringList& QueryRowsModel::patientColumns()
{
    static const QStringList columns{QStringLiteral("fam"),       QStringLiteral("name1"), QStringLiteral("name2"),
                                     QStringLiteral("data_input"), QStringLiteral("data_last"), QStringLiteral("age"),
                                     QStringLiteral("sex")};
    return columns;
}

QueryRowsModel::QueryRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

QueryRowsModel::~QueryRowsModel() = default;

void QueryRowsModel::clear()
{
    beginResetModel();
    statement_.reset();
    connection_ = nullptr;
    sql_.clear();
    names_.clear();
    sources_.clear();
    shown_ = 0;
    rows_.clear();
    heldBytes_ = 0;
    total_ = -1;
    capped_ = false;
    endResetModel();
    emit rowsChanged();
}

void QueryRowsModel::run(Connection& connection, const QString& sql)
{
    // The old statement is dropped before the new one is compiled; if the Statement constructor
    // throws, the model stays empty as clear left it.
    clear();
    auto statement = std::make_unique<Statement>(connection, sql);
    beginResetModel();
    connection_ = &connection;
    statement_ = std::move(statement);
    sql_ = sql;
    chooseColumns();
    endResetModel();
    try {
        readPage();
    } catch (...) {
        clear();
        throw;
    }
}

// A result of patients shows the patients' columns; any other result shows what it selects.
// The card number is kept, hidden, to pick a patient.
void QueryRowsModel::chooseColumns()
{
    QStringList all;
    for (int i = 0; i < statement_->columnCount(); ++i)
        all << statement_->columnName(i);
    // The grid switches to the patient columns, in patientColumns order, only when all seven are
    // present; with one missing, the whole result is shown as selected.
    const bool patients = std::all_of(patientColumns().cbegin(), patientColumns().cend(),
                                      [&](const QString& name) { return indexIn(all, name) >= 0; });
    if (patients) {
        for (const QString& name : patientColumns())
            sources_ << indexIn(all, name);
    } else {
        for (int i = 0; i < all.size(); ++i)
            sources_ << i;
    }
    // shown_ is fixed before `number` is appended, so the grid never sees that hidden column while
    // value() still can.
    shown_ = int(sources_.size());
    const int number = indexIn(all, kNumber);
    if (number >= 0 && !sources_.contains(number))
        sources_ << number;
    for (int source : sources_)
        names_ << all[source];
}

void QueryRowsModel::readPage()
{
    if (!statement_ || busy_)
        return;
    const QScopedValueRollback busy(busy_, true);
    const Connection::WorkScope working(*connection_);
    QList<QVariantList> page;
    bool end = false;
    try {
        while (page.size() < kPage) {
            // The row cap is checked before each row, so at most kMaxHeld rows are kept; the byte
            // cap is checked only between rows, so the last row may pass it.
            if (rows_.size() + page.size() >= kMaxHeld || heldBytes_ >= kMaxHeldBytes) {
                // One row more says whether anything is left out.
                capped_ = statement_->step();
                end = !capped_;
                break;
            }
            if (!statement_->step()) {
                end = true;
                break;
            }
            QVariantList row;
            row.reserve(sources_.size());
            for (int source : sources_) {
                row << statement_->column(source);
                heldBytes_ += heldSize(row.last());
            }
            page << row;
        }
    } catch (...) {
        // A failing step leaves the statement unusable, so it is dropped; canFetchMore then says
        // no and the rows already read stay.
        statement_.reset();
        throw;
    }
    if (!page.isEmpty()) {
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size() - 1));
        rows_ << page;
        endInsertRows();
    }
    // An empty page also ends reading, so a statement with no rows is not stepped again. total_ is
    // set only on a true end, so a capped result stays -1 until countAll.
    if (end || capped_ || page.isEmpty()) {
        statement_.reset();
        if (end)
            total_ = rows_.size();
    }
    emit rowsChanged();
}

void QueryRowsModel::readAll(const QStringList& fields, const RowReader& row)
{
    if (!connection_ || busy_)
        return;
    const QScopedValueRollback busy(busy_, true);
    const Connection::WorkScope working(*connection_);
    // A fresh statement on the saved SQL reads from the first row, and its rows may differ from
    // the shown ones if the data changed since run.
    Statement reading(*connection_, sql_);
    QStringList all;
    for (int i = 0; i < reading.columnCount(); ++i)
        all << reading.columnName(i);
    QList<int> sources;
    for (const QString& field : fields)
        sources << indexIn(all, field);
    QStringList values;
    while (reading.step()) {
        values.clear();
        for (int source : sources)
            values << (source >= 0 ? reading.column(source).toString() : QString());
        if (!row(values))
            return;
    }
}

qint64 QueryRowsModel::countAll()
{
    if (total_ >= 0 || !connection_)
        return total_;
    qint64 count = 0;
    // With an empty field list, readAll only steps the statement, counting rows without converting
    // any value.
    readAll({}, [&](const QStringList&) {
        ++count;
        return true;
    });
    total_ = count;
    emit rowsChanged();
    return total_;
}

int QueryRowsModel::fieldIndex(const QString& name) const { return indexIn(names_, name); }

QVariant QueryRowsModel::value(int row, const QString& name) const
{
    const int column = fieldIndex(name);
    if (row < 0 || row >= rows_.size() || column < 0)
        return {};
    return rows_[row][column];
}

int QueryRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int QueryRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant QueryRowsModel::data(const QModelIndex& index, int role) const
{
    // The check against shown_ keeps the hidden `number` column out of the grid.
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= shown_)
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const QVariant& v = rows_[index.row()][index.column()];
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(двоичные данные, %1 байт)").arg(v.toByteArray().size());
    return v;
}

QVariant QueryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= shown_)
        return {};
    return names_[section];
}

bool QueryRowsModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && statement_ && !busy_;
}

void QueryRowsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        readPage();
    } catch (const std::exception& e) {
        emit rowsChanged();
        if (onError)
            onError(e);
    }
}

}  // namespace data
