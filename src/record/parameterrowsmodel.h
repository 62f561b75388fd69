#pragma once
#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace data {
class Dataset;
}

namespace diary {

// Five parameter values of the current diary record shown as rows, each labelled with the
// patient's name for it. A blank name leaves the row unlabelled; its value is kept all the same.
class ParameterRowsModel final : public QAbstractTableModel {
public:
    // Rows for the parameters p<firstNumber>..p<firstNumber + 4>; `refuse` tells the user why a
    // typed value was not taken.
    ParameterRowsModel(data::Dataset& dataset, int firstNumber, std::function<void(const QString&)> refuse,
                       QObject* parent);

    void setLabels(const QStringList& labels);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    static constexpr int kRows = 5;

    QString fieldName(int row) const;
    bool hasRecord() const;

    data::Dataset& dataset_;
    int first_;
    std::function<void(const QString&)> refuse_;
    QStringList labels_;
};

}  // namespace diary
