/*
 * Keeps one edit control and one field of the dataset's current row in step. The constructor wires
 * the control's edit signal to store(), which converts the text with fromText() and sets the
 * field. It also wires the dataset's row, reset and state signals to load(), which reads the
 * field, formats it with toText() and shows it. The loading_ flag is shared by both directions:
 * while one runs, signals raised by the other are ignored, so a shown value is not written back
 * and a store does not reload mid-edit. Memos are updated in place by loadMemo(), so their undo
 * history survives the control's own stores.
 */
#include "data/fieldbinding.h"
#include "core/textutil.h"
#include "widgets/memotext.h"

#include "data/dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace data {

FieldBinding::FieldBinding(Dataset& dataset, const QString& field, QWidget* editor)
    : QObject(editor), dataset_(dataset), field_(field), editor_(editor)
{
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        connect(e, &QLineEdit::textEdited, this, [this](const QString& t) { store(fromText(t)); });
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) {
        connect(e, &QPlainTextEdit::textChanged, this, [this, e] { store(withStoredLineEnds(widgets::memoText(*e->document()))); });
    } else if (auto* e = qobject_cast<QTextEdit*>(editor)) {
        connect(e, &QTextEdit::textChanged, this, [this, e] { store(withStoredLineEnds(widgets::memoText(*e->document()))); });
    } else if (auto* e = qobject_cast<QComboBox*>(editor)) {
        connect(e, &QComboBox::currentTextChanged, this, [this](const QString& t) { store(fromText(t)); });
    } else if (auto* e = qobject_cast<QCheckBox*>(editor)) {
        connect(e, &QCheckBox::toggled, this, [this](bool on) { store(on); });
    }
    // Moving to another row or resetting the data sets otherRow_ before loading, so loadMemo()
    // clears the memo's undo even when the new row's text equals the old one.
    const auto otherRow = [this] {
        otherRow_ = true;
        load();
    };
    connect(&dataset_, &Dataset::currentRowChanged, this, otherRow);
    connect(&dataset_, &Dataset::dataReset, this, otherRow);
    connect(&dataset_, &Dataset::stateChanged, this, &FieldBinding::load);
    connect(&dataset_, &Dataset::rowChanged, this, [this](int row) {
        if (row == dataset_.currentRow())
            load();
    });
    load();
}

QString FieldBinding::withoutCarriageReturns(QString text)
{
    text.remove(QLatin1Char('\r'));
    return text;
}

QString FieldBinding::withStoredLineEnds(const QString& edited) const
{
    // While loading, or with no current row or no such field, there is no stored text to match, so
    // the edited text passes through unchanged.
    if (loading_ || !dataset_.isOpen() || dataset_.currentRow() < 0 || dataset_.fieldIndex(field_) < 0)
        return edited;
    return core::withLineEndsOf(edited, dataset_.fieldByName(field_).toString());
}

QVariant FieldBinding::fromText(const QString& text) const
{
    // Only Integer and Real fields get a number; an unknown field or any other kind keeps the
    // text. For an integer field "12" becomes 12, while "12.5" fails toLongLong and falls through
    // to readNumber as a double.
    const int f = dataset_.fieldIndex(field_);
    if (f < 0)
        return text;
    const FieldKind kind = dataset_.field(f).kind;
    if (kind != FieldKind::Integer && kind != FieldKind::Real)
        return text;
    const QString t = text.trimmed();
    // Blank text stores a null value, not an empty string.
    if (t.isEmpty())
        return {};
    bool ok = false;
    if (kind == FieldKind::Integer) {
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return n;
    }
    // Text that is not a number ("inf" and "nan" are none) is kept as typed rather than lost.
    const std::optional<double> d = core::readNumber(t);
    return d ? QVariant(*d) : QVariant(text);
}

QString FieldBinding::toText(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    // Doubles use the user's locale and up to 15 significant digits, so 0.1 shows as 0.1 rather
    // than 0.10000000000000001.
    if (value.typeId() == QMetaType::Double)
        return QLocale().toString(value.toDouble(), 'g', 15);
    return value.toString();
}

void FieldBinding::setEditable(bool on)
{
    // Text editors are made read-only so their text stays selectable; other controls are disabled.
    if (auto* e = qobject_cast<QLineEdit*>(editor_))
        e->setReadOnly(!on);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(editor_))
        e->setReadOnly(!on);
    else if (auto* e = qobject_cast<QTextEdit*>(editor_))
        e->setReadOnly(!on);
    else if (editor_)
        editor_->setEnabled(on);
}

void FieldBinding::load()
{
    // Setting the control below raises change signals that reach store(); both check loading_ and
    // return.
    if (!editor_ || loading_)
        return;
    loading_ = true;
    QVariant value;
    // A closed dataset, no current row or an unknown field leaves value null, which clears the
    // control and makes it uneditable.
    const bool hasRow = dataset_.isOpen() && dataset_.currentRow() >= 0 && dataset_.fieldIndex(field_) >= 0;
    if (hasRow) {
        try {
            value = dataset_.fieldByName(field_);
        } catch (const std::exception& e) {
            emit failed(QString::fromUtf8(e.what()));
        }
    }
    setEditable(hasRow);
    const QString text = toText(value);
    if (auto* e = qobject_cast<QLineEdit*>(editor_)) {
        // Only a different text is set, so reloading the same value leaves the caret and selection
        // alone.
        if (e->text() != text) {
            e->setText(text);
            e->setCursorPosition(0);  // a long surname shows its beginning
        }
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(editor_)) {
        if (!loadMemo(*e->document(), text))
            e->setPlainText(text);
    } else if (auto* e = qobject_cast<QTextEdit*>(editor_)) {
        if (!loadMemo(*e->document(), text))
            e->setPlainText(text);
    } else if (auto* e = qobject_cast<QComboBox*>(editor_)) {
        if (e->isEditable())
            e->setEditText(text);
        else
            e->setCurrentIndex(e->findText(text));
    } else if (auto* e = qobject_cast<QCheckBox*>(editor_)) {
        // A null value reads as false, so the box is unchecked.
        e->setChecked(value.toBool());
    }
    loading_ = false;
    otherRow_ = false;
}

bool FieldBinding::loadMemo(QTextDocument& document, const QString& text)
{
    // The document holds bare line feeds, so comparing after removing carriage returns sees a
    // stored CRLF text as unchanged.
    const QString shown = withoutCarriageReturns(text);
    const bool fromOutside = widgets::memoText(document) != shown;
    if (fromOutside && !widgets::updateChangedPart(document, shown))
        return false;  // the editor takes the whole text (and forgets its undo)
    // A change from outside (another record, another memo) ends what this memo may undo, or an
    // undo would write one record's old text into another; the row merely stored keeps it.
    if (fromOutside || otherRow_)
        document.clearUndoRedoStacks();
    return true;
}

void FieldBinding::store(const QVariant& value)
{
    // Edits with no row to hold them are dropped.
    if (loading_ || !dataset_.isOpen() || dataset_.currentRow() < 0)
        return;
    // Keeps the dataset's own change signals from reloading the control while the user types.
    loading_ = true;
    try {
        dataset_.setFieldValue(field_, value);
    } catch (const std::exception& e) {
        // Cleared before emitting, so a handler of failed() may call load().
        loading_ = false;
        emit failed(QString::fromUtf8(e.what()));
        return;
    }
    loading_ = false;
}

}  // namespace data
