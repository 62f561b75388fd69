#include "record/datecolumndelegate.h"

#include "core/dates.h"
#include "data/dberror.h"
#include "record/datefieldbinding.h"
#include "widgets/messageservice.h"

#include <QKeyEvent>
#include <QLineEdit>

DateColumnDelegate::DateColumnDelegate(widgets::MessageService& messages, QObject* parent)
    : QStyledItemDelegate(parent), messages_(messages)
{
}

QWidget* DateColumnDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("dateEditor"));
    editor->setInputMask(QString::fromLatin1(core::kDateInputMask));
    return editor;
}

void DateColumnDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void DateColumnDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString typed = static_cast<QLineEdit*>(editor)->text();
    if (typed == index.data(Qt::EditRole).toString())
        return;
    QString value;
    if (!core::isBlankDate(typed)) {
        if (!core::fromStoredDate(typed).isValid()) {
            messages_.warning(DateFieldBinding::invalidDateMessage(typed));
            return;
        }
        value = typed;
    }
    try {
        model->setData(index, value);
    } catch (const std::exception& e) {
        messages_.error(data::errorText(e));
    }
}

// Enter on a half-filled mask must reach setModelData too, so the user reads why it is refused.
bool DateColumnDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
