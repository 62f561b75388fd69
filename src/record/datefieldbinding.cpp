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

QString DateFieldBinding::invalidDateMessage(const QString& text)
{
    return QStringLiteral("«%1» не является правильной датой. Введите дату в виде ГГГГ-ММ-ДД, например 2024-04-21.")
        .arg(text);
}

void DateFieldBinding::load()
{
    if (!editor_ || busy_)
        return;
    const bool hasRow = dataset_.isOpen() && dataset_.currentRow() >= 0 && dataset_.fieldIndex(field_) >= 0;
    editor_->setReadOnly(!hasRow);
    const QString stored = hasRow ? dataset_.asString(field_) : QString();
    if (editor_->text() != stored)
        editor_->setText(stored);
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
    const QString stored = dataset_.asString(field_);
    if (typed == stored)
        return true;
    QString value;
    if (!core::isBlankDate(typed)) {
        if (!core::fromStoredDate(typed).isValid()) {
            busy_ = true;
            messages_.warning(invalidDateMessage(typed));
            busy_ = false;
            load();
            return false;
        }
        value = typed;
    } else if (stored.isEmpty()) {
        return true;
    }
    busy_ = true;
    try {
        dataset_.setFieldValue(field_, value);
    } catch (const std::exception& e) {
        busy_ = false;
        messages_.error(QString::fromUtf8(e.what()));
        load();
        return false;
    }
    busy_ = false;
    return true;
}
