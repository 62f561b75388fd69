#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class QAbstractItemView;

namespace data {

class Dataset;

// A grid's view of a dataset: chosen columns with their titles. The dataset's current row and
// the view's current index are kept as one by DatasetViewLink.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
    };

    explicit DatasetModel(Dataset& dataset, QObject* parent = nullptr);
    // Empty list: every field of the dataset, titled by its name.
    void setColumns(const QList<Column>& columns);
    void setReadOnly(bool on) { readOnly_ = on; }

    Dataset& dataset() const { return dataset_; }
    QString fieldOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Storing a typed value failed (a detail could not be read); the text is for the user.
    void failed(const QString& message);

private:
    int datasetColumn(int column) const;
    bool isBoolean(int column) const;

    Dataset& dataset_;
    QList<Column> columns_;
    bool explicitColumns_ = false;
    bool readOnly_ = false;
    bool resetting_ = false;
};

// Keeps a view's current row and its dataset's current row the same, both ways.
class DatasetViewLink : public QObject {
    Q_OBJECT
public:
    DatasetViewLink(QAbstractItemView* view, DatasetModel* model);

signals:
    // Moving the dataset failed (a detail could not be read); the text is for the user.
    void failed(const QString& message);

private:
    void syncViewFromDataset();

    QPointer<QAbstractItemView> view_;
    DatasetModel* model_;
    bool syncing_ = false;
};

}  // namespace data
