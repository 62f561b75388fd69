/*
 * Presents a Dataset as a Qt table model. The constructor turns the dataset's before/after signals
 * into the matching begin/end model calls. Columns are either every field in order or an explicit
 * list mapped by field name. Edits from a view go through setFieldValue, and errors leave as the
 * failed signal. DatasetViewLink attaches a view and keeps its current row and the dataset's
 * current row in step both ways, with syncing_ stopping each side from echoing the other.
 */
#include "data/datasetmodel.h"

#include "core/dates.h"
#include "data/dataset.h"
#include "data/schema.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLocale>

namespace data {

DatasetModel::DatasetModel(Dataset& dataset, QObject* parent) : QAbstractTableModel(parent), dataset_(dataset)
{
    connect(&dataset_, &Dataset::aboutToReset, this, [this] {
        // resetting_ keeps beginResetModel and endResetModel paired even if aboutToReset repeats
        // or dataReset comes alone; during a reset, rowCount and data report nothing.
        if (!resetting_) {
            resetting_ = true;
            beginResetModel();
        }
    });
    connect(&dataset_, &Dataset::dataReset, this, [this] {
        if (resetting_) {
            resetting_ = false;
            endResetModel();
        }
    });
    connect(&dataset_, &Dataset::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(&dataset_, &Dataset::rowInserted, this, [this](int) { endInsertRows(); });
    connect(&dataset_, &Dataset::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(&dataset_, &Dataset::rowRemoved, this, [this](int) { endRemoveRows(); });
    // The whole row is refreshed; -1 (no current row) is ignored.
    connect(&dataset_, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void DatasetModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    columns_ = columns;
    // An empty list returns to showing every dataset field in order.
    explicitColumns_ = !columns.isEmpty();
    endResetModel();
}

QString DatasetModel::fieldOfColumn(int column) const
{
    if (explicitColumns_)
        return columns_.value(column).field;
    return column >= 0 && column < dataset_.fieldCount() ? dataset_.fieldName(column) : QString();
}

int DatasetModel::datasetColumn(int column) const
{
    // An explicit column naming a missing field gives -1, which data, setData and flags treat as
    // an empty, read-only cell.
    return explicitColumns_ ? dataset_.fieldIndex(columns_.value(column).field) : column;
}

bool DatasetModel::isBoolean(int column) const
{
    const int f = datasetColumn(column);
    return f >= 0 && f < dataset_.fieldCount() && dataset_.field(f).kind == FieldKind::Boolean;
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || resetting_ || !dataset_.isOpen())
        return 0;
    return dataset_.viewRowCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return explicitColumns_ ? int(columns_.size()) : dataset_.fieldCount();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || resetting_)
        return {};
    const int f = datasetColumn(index.column());
    if (f < 0)
        return {};
    QVariant v;
    try {
        v = dataset_.value(index.row(), f);
    } catch (const std::exception&) {
        // A cell whose read throws is drawn empty.
        return {};  // a row that cannot be read right now (file locked) is drawn empty
    }
    // A Boolean cell is shown only as a check box: DisplayRole is empty, so no text appears beside
    // it.
    if (isBoolean(index.column())) {
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return role == Qt::EditRole ? v : QVariant();
    }
    // Doubles use the locale with up to 15 significant digits, so 0.30000000000000004 shows as
    // 0.3.
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::Double)
        return QLocale().toString(v.toDouble(), 'g', 15);
    // Dates are stored "yyyy-mm-dd" and read "dd.mm.yyyy"; editing and sorting see the stored text.
    if (role == Qt::DisplayRole && isDateColumn(dataset_.fieldName(f)))
        return core::shownDate(v.toString());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return v;
    return {};
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || readOnly_)
        return false;
    const int f = datasetColumn(index.column());
    if (f < 0)
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    // A view's edit arrives through Qt's event dispatch, which an exception must not cross.
    try {
        // Only a move to another row posts the one being typed in: posted, a new row would take
        // its place in the index order while its cells are still being filled.
        if (index.row() != dataset_.currentRow())
            dataset_.setCurrentRow(index.row());
        dataset_.setFieldValue(f, v);
    } catch (const std::exception& e) {
        emit failed(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (explicitColumns_)
        return columns_.value(section).title;
    return section < dataset_.fieldCount() ? dataset_.fieldName(section) : QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || readOnly_)
        return f;
    const int field = datasetColumn(index.column());
    // Autoincrement fields and columns outside the dataset stay read-only.
    if (field < 0 || field >= dataset_.fieldCount() || dataset_.field(field).autoIncrement)
        return f;
    if (isBoolean(index.column()))
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

// ---------------------------------------------------------------------------------------------

DatasetViewLink::DatasetViewLink(QAbstractItemView* view, DatasetModel* model)
    : QObject(view), view_(view), model_(model)
{
    view->setModel(model);
    connect(model, &DatasetModel::failed, this, &DatasetViewLink::failed);
    Dataset* ds = &model->dataset();
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, ds](const QModelIndex& current) {
                // syncing_ is set while syncViewFromDataset moves the view, so that move is not
                // sent back to the dataset.
                if (syncing_ || !current.isValid() || !ds->isOpen())
                    return;
                syncing_ = true;
                // Exceptions must not cross Qt's signal dispatch: the window shows the text.
                try {
                    ds->setCurrentRow(current.row());
                } catch (const std::exception& e) {
                    syncing_ = false;
                    emit failed(QString::fromUtf8(e.what()));
                    return;
                }
                syncing_ = false;
            });
    connect(ds, &Dataset::currentRowChanged, this, &DatasetViewLink::syncViewFromDataset);
    // Queued, so the view is re-synced after the current dispatch has finished, including the
    // model's endResetModel.
    connect(ds, &Dataset::dataReset, this, &DatasetViewLink::syncViewFromDataset, Qt::QueuedConnection);
    syncViewFromDataset();
}

void DatasetViewLink::syncViewFromDataset()
{
    if (syncing_ || !view_ || !view_->selectionModel())
        return;
    const int row = model_->dataset().currentRow();
    const QModelIndex current = view_->currentIndex();
    // With no current row, or one beyond the model's rows, the view's selection is left as it is.
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    if (current.isValid() && current.row() == row)
        return;
    syncing_ = true;
    // The column the user was in is kept; column 0 is used if there was none.
    const int column = current.isValid() ? current.column() : 0;
    view_->selectionModel()->setCurrentIndex(model_->index(row, column),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
}

}  // namespace data
