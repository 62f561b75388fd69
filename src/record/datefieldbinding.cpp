#include "record/datefieldbinding.h"

#include "core/dates.h"
#include "data/dataset.h"
#include "widgets/messageservice.h"

#include <QLineEdit>

DateFieldBinding::DateFieldBinding(data::Dataset& dataset, const QString& field, QLineEdit* editor,
                                   widgets::MessageService& messages)
    : QObject(editor), dataset_(dataset), field_(field), editor_(editor), messages_(messages)
{
    editor_->setInputMask(QString::fromLatin1(core::kDateInputMask));
    connect(editor_, &QLineEdit::editingFinished, this, &DateFieldBinding::commit);
    // A tool button or menu command that moves the list takes no focus, so the edit never hears
    // that it was left: the date typed goes into its own row (or is refused) before the move.
    connect(&dataset_, &data::Dataset::aboutToScroll, this, [this] {
        if (editor_ && editor_->isModified())
            commit();
    });
    connect(&dataset_, &data::Dataset::currentRowChanged, this, &DateFieldBinding::load);
    connect(&dataset_, &data::Dataset::dataReset, this, &DateFieldBinding::load);
    // A change elsewhere in the row must not wipe a date the physician is still typing.
    connect(&dataset_, &data::Dataset::stateChanged, this, &DateFieldBinding::loadUnlessTyping);
    connect(&dataset_, &data::Dataset::rowChanged, this, [this](int row) {
        if (row == dataset_.currentRow())
            loadUnlessTyping();
    });
    load();
}

void DateFieldBinding::load()
{
    if (!editor_ || busy_)
        return;
    const bool hasRow = dataset_.isOpen() && dataset_.currentRow() >= 0 && dataset_.fieldIndex(field_) >= 0;
    editor_->setReadOnly(!hasRow);
    const QString shown = core::shownDate(hasRow ? dataset_.asString(field_) : QString());
    editor_->setText(shown);
    shown_ = editor_->text();  // as the mask shows it
    editor_->setModified(false);
}

void DateFieldBinding::loadUnlessTyping()
{
    if (editor_ && !editor_->isModified())
        load();
}

bool DateFieldBinding::commit()
{
    if (!editor_ || busy_ || editor_->isReadOnly() || !dataset_.isOpen() || dataset_.currentRow() < 0)
        return true;
    const QString typed = editor_->text();
    if (typed == shown_)
        return true;
    const std::optional<QString> value = core::storedFromShown(typed);
    if (!value) {
        busy_ = true;
        messages_.warning(core::invalidDateMessage(typed));
        busy_ = false;
        load();
        return false;
    }
    if (*value == dataset_.asString(field_))
        return true;
    busy_ = true;
    try {
        dataset_.setFieldValue(field_, *value);
    } catch (const std::exception& e) {
        busy_ = false;
        messages_.error(QString::fromUtf8(e.what()));
        load();
        return false;
    }
    busy_ = false;
    return true;
}
