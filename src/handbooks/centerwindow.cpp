/*
 * Shows and edits the current row of the centres dataset in a dialog. A table of label, column,
 * editor name and memo flag drives the building of one-line and multi-line editors, each bound to
 * its column through handbooks::bindField. The toolbar opens the site or mail address of the
 * current row, or copies its contact line to the clipboard, reading values through the same field
 * helper. Closing goes through done, which first posts a pending edit or insert and keeps the
 * dialog open when that post throws.
 */
#include "handbooks/centerwindow.h"

#include "core/addressbook.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "handbooks/handbookparts.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Returns the text of the named column in the centres dataset's current row; the column names
// passed here are plain ASCII, so the Latin-1 conversion reads them unchanged.
QString field(AppContext& context, const char* name)
{
    return handbooks::currentText(*context.dm->fdqCenter, QString::fromLatin1(name));
}

}  // namespace

void copyCentreContactLine(AppContext& context)
{
    // A closed dataset, or one with no current row (row below zero, as in an empty list), has no
    // fields to read, so the user is told instead.
    if (!context.dm->fdqCenter->isOpen() || context.dm->fdqCenter->currentRow() < 0) {
        context.messages->information(QStringLiteral("Учреждение не выбрано."));
        return;
    }
    // The five values go to core::centreContactLine in the order hospital, address, phone, email,
    // site; that order must match the function's parameters.
    QApplication::clipboard()->setText(core::centreContactLine(field(context, "hospital"), field(context, "adress"),
                                                               field(context, "phone"), field(context, "email"),
                                                               field(context, "www")));
}

TfmCenter::TfmCenter(AppContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fmCenter"));
    setWindowTitle(QStringLiteral("Информация по учреждению"));
    data::Dataset& centres = *context.dm->fdqCenter;

    QToolBar* bar = handbooks::makeCommandBar(
        this, {{"tbtnWWW", "Сайт", "internet", [this] { tbtnWWWClick(); }},
               {"tbtnEmail", "Написать письмо", "email", [this] { tbtnEmailClick(); }},
               {"tbtnCenter", "Информация о больнице в буффер", "copy-to-buffer", [this] { tbtnCenterClick(); }}});

    auto* form = new QFormLayout;
    // Each entry gives the row label, the dataset column, the object name for the editor and
    // whether it needs a multi-line editor; the form's rows follow this order.
    const struct {
        const char* label;
        const char* field;
        const char* name;
        bool memo;
    } fields[] = {
        {"Название учреждения", "hospital", "dbedHospital", false},
        {"Телефоны", "phone", "dbedPhone", false},
        {"Факс", "fax", "dbedFax", false},
        {"Email", "email", "dbedEmail", false},
        {"Сайт", "www", "dbedWWW", false},
        {"Адрес", "adress", "dbedAdress", false},
        {"Направление", "INDICATION", "dbmIndication", true},
        {"Режим работы", "text", "dbmText", true},
        {"Специалисты", "doctor", "dbmDoctor", true},
        {"Медицинская помощь", "consult", "dbmConsult", true},
    };
    for (const auto& f : fields) {
        QWidget* editor = nullptr;
        if (f.memo) {
            auto* memo = new QPlainTextEdit(this);
            // Tab moves focus to the next field instead of being typed into the memo, so the whole
            // form can be walked by keyboard.
            memo->setTabChangesFocus(true);
            memo->setMinimumHeight(56);
            editor = memo;
        } else {
            editor = new QLineEdit(this);
        }
        // The findChild lookups below search for these object names, so renaming an entry's name
        // leaves the matching pointer null.
        handbooks::bindField(context, centres, QString::fromLatin1(f.field), editor, f.name);
        form->addRow(QString::fromUtf8(f.label), editor);
    }
    // These are found by object name rather than kept from the loop; showEvent gives dbedHospital
    // focus, so that entry must stay a one-line editor named dbedHospital.
    dbedHospital = findChild<QLineEdit*>(QStringLiteral("dbedHospital"));
    dbedEmail = findChild<QLineEdit*>(QStringLiteral("dbedEmail"));
    dbedWWW = findChild<QLineEdit*>(QStringLiteral("dbedWWW"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(bar);
    layout->addLayout(form, 1);
    resize(720, 640);
}

void TfmCenter::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring from
    // minimised; only a show the program causes re-reads the title and resets focus.
    if (event->spontaneous())
        return;
    // The title becomes the centre's name and is read at show time, because the current row may
    // have changed since construction.
    setWindowTitle(field(context_, "hospital"));
    dbedHospital->setFocus();
}

void TfmCenter::done(int result)
{
    // When FormClose refuses because the post failed, the dialog stays open and the edits stay in
    // the dataset.
    if (!FormClose())
        return;
    QDialog::done(result);
}

bool TfmCenter::FormClose()
{
    data::Dataset& centres = *context_.dm->fdqCenter;
    try {
        // Only Edit and Insert leave a row to post; in Browse nothing is pending and post is
        // skipped.
        if (centres.state() == data::Dataset::State::Edit || centres.state() == data::Dataset::State::Insert)
            centres.post();
    } catch (const std::exception& e) {
        context_.messages->error(data::errorText(e));
        return false;
    }
    return true;
}

void TfmCenter::tbtnWWWClick() { handbooks::openAddress(context_, core::webAddress(field(context_, "www"))); }

void TfmCenter::tbtnEmailClick() { handbooks::openAddress(context_, core::mailAddress(field(context_, "email"))); }

void TfmCenter::tbtnCenterClick() { copyCentreContactLine(context_); }
