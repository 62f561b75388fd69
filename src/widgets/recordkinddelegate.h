#pragma once
#include <QStyledItemDelegate>

#include <functional>

namespace widgets {

// An editable record-kind column: the stored code drawn as its icon and caption, a drop-down of
// the 28 kinds to change it. A value the data layer refuses is reported through `failed`.
class RecordKindDelegate : public QStyledItemDelegate {
public:
    RecordKindDelegate(std::function<void(const QString&)> failed, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    std::function<void(const QString&)> failed_;
};

}  // namespace widgets
