/*
 * Shows each cell through the two callbacks given at construction, both fed the cell's edit-role
 * value rather than its display text.
 */
#include "widgets/iconcolumndelegate.h"

namespace widgets {

IconColumnDelegate::IconColumnDelegate(IconOf icon, TextOf text, QObject* parent)
    : QStyledItemDelegate(parent), icon_(std::move(icon)), text_(std::move(text))
{
}

void IconColumnDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant stored = index.data(Qt::EditRole);
    // Without a text callback the cell shows no caption, only the icon.
    option->text = text_ ? text_(stored) : QString();
    if (icon_) {
        option->icon = icon_(stored);
        // A null icon adds no decoration, leaving text only.
        if (!option->icon.isNull()) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(16, 16);
        }
    }
}

}  // namespace widgets
