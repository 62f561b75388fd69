#pragma once
#include <QStyledItemDelegate>

namespace widgets {
class MessageService;
}

// A date column typed as it is read, "dd.mm.yyyy", through the mask and stored "yyyy-mm-dd"; a
// text that is no real date is refused with a message and the stored date stays.
class DateColumnDelegate final : public QStyledItemDelegate {
public:
    DateColumnDelegate(widgets::MessageService& messages, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    widgets::MessageService& messages_;
};
