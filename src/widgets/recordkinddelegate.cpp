/*
 * Lets a grid column store a record-kind code while showing and editing it by caption and icon.
 * createEditor fills a combo box with every kind from core, and each item carries the kind's code
 * as its user data. setEditorData selects the item for the cell's stored code. setModelData writes
 * the chosen code back only when it differs, and reports any exception from the model through the
 * failed_ callback. initStyleOption draws the cell from that same code.
 */
#include "widgets/recordkinddelegate.h"

#include "core/recordkinds.h"
#include "widgets/icons.h"

#include <QComboBox>

namespace widgets {

RecordKindDelegate::RecordKindDelegate(std::function<void(const QString&)> failed, QObject* parent)
    : QStyledItemDelegate(parent), failed_(std::move(failed))
{
}

QWidget* RecordKindDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QComboBox(parent);
    editor->setObjectName(QStringLiteral("kindEditor"));
    // Room for every kind at once, so the drop-down never needs a scroll bar.
    editor->setMaxVisibleItems(core::kRecordKindCount);
    for (int i = 0; i < core::kRecordKindCount; ++i) {
        const core::RecordKind& kind = core::recordKind(i);
        editor->addItem(recordKindIcon(i), QString::fromUtf8(kind.gridCaption), QString::fromLatin1(kind.code));
    }
    return editor;
}

void RecordKindDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QComboBox*>(editor)->setCurrentIndex(core::recordKindIndex(index.data(Qt::EditRole).toString()));
}

void RecordKindDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QVariant code = static_cast<QComboBox*>(editor)->currentData();
    // An item without data, or the code already stored, skips setData, so leaving a cell unchanged
    // never writes to the model.
    if (!code.isValid() || code.toString() == index.data(Qt::EditRole).toString())
        return;
    // A refusal from the data layer arrives as an exception; it is reported and goes no further,
    // so the editor still closes normally.
    try {
        model->setData(index, code);
    } catch (const std::exception& e) {
        if (failed_)
            failed_(QString::fromUtf8(e.what()));
    }
}

void RecordKindDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QString code = index.data(Qt::EditRole).toString();
    option->text = core::recordKindCaption(code);
    const QIcon icon = recordKindIcon(core::recordKindIndex(code));
    // When the code maps to no icon, only the caption is drawn and no decoration space is
    // reserved.
    if (!icon.isNull()) {
        option->icon = icon;
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }
}

}  // namespace widgets
