#pragma once
#include <QIcon>
#include <QStyledItemDelegate>

#include <functional>

namespace widgets {

// Draws a grid column as an icon and/or a caption derived from the stored value (a mark code
// as its icon, a record-kind code as icon and Russian caption); the model keeps the code.
class IconColumnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using IconOf = std::function<QIcon(const QVariant&)>;
    using TextOf = std::function<QString(const QVariant&)>;

    IconColumnDelegate(IconOf icon, TextOf text, QObject* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    IconOf icon_;
    TextOf text_;
};

}  // namespace widgets
