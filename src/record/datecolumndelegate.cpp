/*
 * An item delegate that edits a stored yyyy-mm-dd column as masked dd.mm.yyyy text and converts it
 * back on commit. Text that is no date gets a warning and leaves the cell untouched, and errors
 * thrown by the model are reported as messages.
 */
#include "record/datecolumndelegate.h"

#include "core/dates.h"
#include "data/dberror.h"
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
    // createEditor makes only QLineEdit editors, so the cast holds.
    static_cast<QLineEdit*>(editor)->setText(core::shownDate(index.data(Qt::EditRole).toString()));
}

void DateColumnDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    if (!edit->isModified())
        return;  // untouched: whatever the row holds stays, even a text that is no date
    const QString typed = edit->text();
    const std::optional<QString> value = core::storedFromShown(typed);
    if (!value) {
        messages_.warning(core::invalidDateMessage(typed));
        return;
    }
    // A date that converts to what the cell already holds is not written again.
    if (*value == index.data(Qt::EditRole).toString())
        return;
    try {
        // An exception from setData becomes an error message instead of leaving the view.
        model->setData(index, *value);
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
            // commitData reaches setModelData, which warns if the text is refused. The editor is
            // then closed, and returning true swallows the key.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
