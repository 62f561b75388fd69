/*
 * Shows a fixed block of kRows numeric fields of the dataset's current row as a one-column table.
 * Row r maps to the field "p" followed by firstNumber + r. Reads and writes go straight to the
 * dataset; the model itself keeps only the row labels. The whole column is refreshed when the
 * current row, the data, the state or the current row's values change. Typed text must parse as a
 * number, and refusals go to the callback given at construction.
 */
#include "record/parameterrowsmodel.h"

#include "core/textutil.h"
#include "data/dataset.h"
#include "data/dberror.h"

#include <QLocale>

namespace diary {

using data::Dataset;

ParameterRowsModel::ParameterRowsModel(Dataset& dataset, int firstNumber, std::function<void(const QString&)> refuse,
                                       QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset), first_(firstNumber), refuse_(std::move(refuse))
{
    // Sized to kRows up front, so setLabels and headerData can index it directly.
    labels_.resize(kRows);
    // Any of these signals may change every shown value, so the whole column and its labels are
    // refreshed.
    const auto changed = [this] {
        emit dataChanged(index(0, 0), index(kRows - 1, 0));
        emit headerDataChanged(Qt::Vertical, 0, kRows - 1);
    };
    connect(&dataset_, &Dataset::currentRowChanged, this, changed);
    connect(&dataset_, &Dataset::dataReset, this, changed);
    connect(&dataset_, &Dataset::stateChanged, this, changed);
    // Edits to other rows do not change what this model shows.
    connect(&dataset_, &Dataset::rowChanged, this, [this, changed](int row) {
        if (row == dataset_.currentRow())
            changed();
    });
}

void ParameterRowsModel::setLabels(const QStringList& labels)
{
    // Labels beyond kRows are ignored; missing ones become empty strings.
    for (int i = 0; i < kRows; ++i)
        labels_[i] = labels.value(i);
    emit headerDataChanged(Qt::Vertical, 0, kRows - 1);
}

int ParameterRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kRows; }

int ParameterRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant ParameterRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || !hasRecord())
        return {};
    const QVariant v = dataset_.value(dataset_.currentRow(), dataset_.fieldIndex(fieldName(index.row())));
    if (v.isNull() || !v.isValid())
        return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    // With 'g' and 15 digits, 36.6 shows as "36,6" in a comma-decimal locale, with no trailing
    // zeros. Non-numeric values are shown as their text.
    return ok ? QLocale().toString(d, 'g', 15) : v.toString();
}

bool ParameterRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !hasRecord())
        return false;
    const QString text = value.toString().trimmed();
    QVariant number;
    // Empty text leaves number null, which clears the field.
    if (!text.isEmpty()) {
        const std::optional<double> d = core::readNumber(text);
        if (!d) {
            refuse_(QStringLiteral("«%1» не является числом. Введите число, например 120 или 36,6.").arg(text));
            return false;
        }
        number = *d;
    }
    try {
        dataset_.setFieldValue(fieldName(index.row()), number);
    } catch (const std::exception& e) {
        refuse_(data::errorText(e));
        return false;
    }
    return true;
}

QVariant ParameterRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return labels_.value(section);
    return QStringLiteral("Значение");
}

Qt::ItemFlags ParameterRowsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Cells can be edited only while the dataset is open and has a current row.
    return hasRecord() ? f | Qt::ItemIsEditable : f;
}

// With firstNumber 5, row 2 maps to field "p7".
QString ParameterRowsModel::fieldName(int row) const { return QStringLiteral("p%1").arg(first_ + row); }

bool ParameterRowsModel::hasRecord() const { return dataset_.isOpen() && dataset_.currentRow() >= 0; }

}  // namespace diary
