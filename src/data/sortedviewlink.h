#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QModelIndex;
class QSortFilterProxyModel;

namespace data {

class DatasetModel;

// A grid that sorts the loaded rows itself when a title is clicked: the view shows the dataset
// through a sorting proxy, and its current row and the dataset's current row are kept as one.
class SortedViewLink : public QObject {
    Q_OBJECT
public:
    SortedViewLink(QAbstractItemView* view, DatasetModel* model);

    QSortFilterProxyModel* proxy() const { return proxy_; }
    // Dataset rows in the order the grid shows them.
    QList<int> shownRows() const;
    int datasetRow(const QModelIndex& viewIndex) const;
    // The view's index of a dataset row and column.
    QModelIndex viewIndex(int datasetRow, int column) const;

signals:
    // Moving the dataset failed; the text is for the user.
    void failed(const QString& message);

private:
    void syncViewFromDataset();

    QPointer<QAbstractItemView> view_;
    DatasetModel* model_;
    QSortFilterProxyModel* proxy_;
    bool syncing_ = false;
};

}  // namespace data
