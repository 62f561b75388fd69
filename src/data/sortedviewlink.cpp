/*
 * Puts a QSortFilterProxyModel between a DatasetModel and a view, and keeps the view's current row
 * and the dataset's current row in step in both directions. A move in the view maps through the
 * proxy to a dataset row and calls setCurrentRow. A move of the dataset, a re-sort of the proxy or
 * a data reset selects the matching proxy row in the view. syncing_ is set around each of these,
 * so the signal the other side fires in reply is not echoed back.
 */
#include "data/sortedviewlink.h"

#include "data/dataset.h"
#include "data/datasetmodel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>

namespace data {

// The link is a child of the view and the proxy a child of the link, so both go when the view is
// deleted.
SortedViewLink::SortedViewLink(QAbstractItemView* view, DatasetModel* model)
    : QObject(view), view_(view), model_(model), proxy_(new QSortFilterProxyModel(this))
{
    proxy_->setSourceModel(model);
    proxy_->setSortLocaleAware(true);
    // By the stored values: dates as "yyyy-mm-dd", numbers as numbers, not as they are shown.
    proxy_->setSortRole(Qt::EditRole);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    // setModel comes before selectionModel() is used below, since the view makes a new selection
    // model for the new model.
    view->setModel(proxy_);
    connect(model, &DatasetModel::failed, this, &SortedViewLink::failed);
    Dataset* ds = &model->dataset();
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, ds](const QModelIndex& current) {
                if (syncing_ || !current.isValid() || !ds->isOpen())
                    return;
                // The proxy row the user moved to maps back to the source row, which is the
                // dataset row.
                const int row = datasetRow(current);
                // No move when the dataset is already on that row, as after a sync from the
                // dataset side.
                if (row < 0 || row == ds->currentRow())
                    return;
                syncing_ = true;
                // Exceptions must not cross Qt's signal dispatch: the window shows the text.
                try {
                    ds->setCurrentRow(row);
                } catch (const std::exception& e) {
                    // syncing_ is cleared on the failure path too; left set, it would make every
                    // later sync return early.
                    syncing_ = false;
                    emit failed(QString::fromUtf8(e.what()));
                    return;
                }
                syncing_ = false;
            });
    connect(ds, &Dataset::currentRowChanged, this, &SortedViewLink::syncViewFromDataset);
    // A posted row may move when the grid sorts by the column just typed into.
    connect(proxy_, &QAbstractItemModel::layoutChanged, this, &SortedViewLink::syncViewFromDataset);
    // Queued: the sync runs later from the event loop, not while the reset is still being
    // delivered.
    connect(ds, &Dataset::dataReset, this, &SortedViewLink::syncViewFromDataset, Qt::QueuedConnection);
    syncViewFromDataset();
}

// Column 0 of each proxy row is mapped back: sorted by name, proxy rows 0, 1, 2 might give dataset
// rows 2, 0, 1.
QList<int> SortedViewLink::shownRows() const
{
    QList<int> rows;
    const int count = proxy_->rowCount();
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << proxy_->mapToSource(proxy_->index(i, 0)).row();
    return rows;
}

int SortedViewLink::datasetRow(const QModelIndex& viewIndex) const
{
    if (!viewIndex.isValid())
        return -1;
    return proxy_->mapToSource(viewIndex).row();
}

QModelIndex SortedViewLink::viewIndex(int datasetRow, int column) const
{
    // Gives an invalid index when the dataset row is out of the model's range.
    return proxy_->mapFromSource(model_->index(datasetRow, column));
}

void SortedViewLink::syncViewFromDataset()
{
    // Returns early while a move from the view is under way, or once the view is deleted
    // (QPointer).
    if (syncing_ || !view_ || !view_->selectionModel())
        return;
    const int row = model_->dataset().currentRow();
    // With no current row (-1), or a row the model does not yet have, the view is left as it is.
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex current = view_->currentIndex();
    if (current.isValid() && datasetRow(current) == row)
        return;
    // Keeps the column the user is in; column 0 when the view has no current index.
    const QModelIndex target = viewIndex(row, current.isValid() ? current.column() : 0);
    if (!target.isValid())
        return;
    syncing_ = true;
    // Selects the whole row and drops the old selection; syncing_ keeps the currentRowChanged this
    // fires from moving the dataset again.
    view_->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncing_ = false;
}

}  // namespace data
