/*
 * Builds the patient search dialog and drives the shared main patient dataset from it. Each
 * showing the program asks for records in whole_ the statement the main list is open with. Every
 * search reopens that dataset with a bound pattern on the chosen column and, when it finds anyone,
 * records itself in shown_. A search that finds nobody reopens whatever shown_ holds. done()
 * reopens whole_ whenever shown_ differs from it, keeping the patient the list stood on.
 */
#include "record/seekwindow.h"

#include "core/patientsearch.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "data/plainreason.h"
#include "widgets/appcontext.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Every field is matched ignoring letter case in every alphabet: SQLite's own LIKE folds Latin
// letters only, and "гипертоническая" must find "Гипертоническая".
QString searchSql(int field)
{
    // The column name comes from core::searchField and is formatted into the statement; only the
    // pattern is bound, since SQL cannot take a column name as a parameter.
    const QString column = QString::fromLatin1(core::searchField(field).column);
    return QStringLiteral("select * from fmain where unicode_like(:pattern, %1)").arg(column);
}

}  // namespace

TfmSeekFam::TfmSeekFam(AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("fmSeekFam"));
    setWindowTitle(QStringLiteral("Поиск пациентов"));

    lblText = new QLabel(QStringLiteral("Текст"));
    lblText->setObjectName(QStringLiteral("lblText"));
    edFamSeek = new QLineEdit;
    edFamSeek->setObjectName(QStringLiteral("edFamSeek"));
    lblText->setBuddy(edFamSeek);

    auto* fieldLabel = new QLabel(QStringLiteral("Поле сортировки"));
    lboxField = new QListWidget;
    lboxField->setObjectName(QStringLiteral("lboxField"));
    for (int i = 0; i < core::kSearchFieldCount; ++i)
        lboxField->addItem(QString::fromUtf8(core::searchField(i).label));
    // Height for exactly kSearchFieldCount rows plus both frame edges and a small margin, so every
    // field is visible without a scroll bar.
    lboxField->setFixedHeight(lboxField->sizeHintForRow(0) * core::kSearchFieldCount + 2 * lboxField->frameWidth() + 4);
    fieldLabel->setBuddy(lboxField);

    btnSeek = new QPushButton(widgets::commandIcon(QStringLiteral("search")), QStringLiteral("Поиск"));
    btnSeek->setObjectName(QStringLiteral("btnSeek"));
    btnNext = new QPushButton(widgets::commandIcon(QStringLiteral("last")), QStringLiteral("Далее"));
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnClose = new QPushButton(widgets::commandIcon(QStringLiteral("exit")), QStringLiteral("Выход"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter in the text field is the search itself; no button takes it over.
    for (QPushButton* b : {btnSeek, btnNext, btnClose})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSeek);
    buttons->addWidget(btnNext);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addWidget(edFamSeek);
    layout->addWidget(fieldLabel);
    layout->addWidget(lboxField);
    layout->addLayout(buttons);

    connect(btnSeek, &QPushButton::clicked, this, &TfmSeekFam::btnSeekClick);
    connect(btnNext, &QPushButton::clicked, this, &TfmSeekFam::btnNextClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(edFamSeek, &QLineEdit::returnPressed, this, &TfmSeekFam::edFamSeekReturnPressed);
    resize(340, sizeHint().height());
}

void TfmSeekFam::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only a showing the program asks for resets the field and the remembered list.
    if (!event->spontaneous())
        FormShow();
}

void TfmSeekFam::FormShow()
{
    // The whole list is remembered by its statement alone, with no parameters. Both records start
    // equal, so closing right away reopens nothing.
    whole_ = shown_ = {ctx_.dm->fdqMain->sql(), {}};
    lboxField->setCurrentRow(0);
    edFamSeek->setFocus();
}

void TfmSeekFam::done(int result)
{
    if (shown_ != whole_)
        reopen(whole_, currentPatient());
    QDialog::done(result);
}

QVariant TfmSeekFam::currentPatient() const
{
    const data::Dataset& patients = *ctx_.dm->fdqMain;
    // Gives an invalid QVariant when there is no row to stand on; reopen() then skips locating.
    return patients.isOpen() && patients.recordCount() > 0 ? patients.fieldValue(patients.fieldIndex(QStringLiteral("number")))
                                                           : QVariant();
}

void TfmSeekFam::reopen(const Listing& listing, const QVariant& patient)
{
    data::Dataset& patients = *ctx_.dm->fdqMain;
    try {
        patients.open(listing.sql, listing.params);
        // shown_ changes only once the open succeeded; on failure it keeps the last listing that
        // opened.
        shown_ = listing;
        if (patient.isValid())
            patients.locate(QStringLiteral("number"), patient);
    } catch (const std::exception& e) {
        ctx_.messages->error(data::errorText(e));
    }
}

void TfmSeekFam::btnSeekClick() { seek(false); }

void TfmSeekFam::edFamSeekReturnPressed() { seek(true); }

void TfmSeekFam::seek(bool byEnterKey)
{
    if (edFamSeek->text().size() > core::kMaxSearchTextLength) {
        ctx_.messages->warning(QStringLiteral("Текст для поиска слишком длинный (%1 знаков): введите не более %2.")
                                   .arg(edFamSeek->text().size())
                                   .arg(core::kMaxSearchTextLength));
        return;
    }
    // currentRow() is -1 when nothing is selected; that case searches the first field.
    const int field = std::max(0, lboxField->currentRow());
    const QString text = core::preparedSearchText(field, edFamSeek->text(),
                                                  byEnterKey ? core::SearchStart::EnterKey : core::SearchStart::Button);
    // The text travels as a bound value: quotes and SQL in it are only characters to find.
    const Listing search{searchSql(field), {{QStringLiteral("pattern"), QLatin1Char('%') + text + QLatin1Char('%')}}};
    // Taken before the open replaces the list, so a search that finds nobody can return to this
    // patient.
    const QVariant patient = currentPatient();
    data::Dataset& patients = *ctx_.dm->fdqMain;
    try {
        patients.open(search.sql, search.params);
    } catch (const std::exception& e) {
        shown_ = search;  // whatever the list holds now, leaving brings the whole one back
        ctx_.messages->error(QStringLiteral("Поиск не выполнен: ") + data::plainReason(e));
        return;
    }
    if (patients.recordCount() == 0) {
        // Goes back to the previous listing rather than the whole list, for example to the earlier
        // search's result after a second search with no match.
        reopen(shown_, patient);
        ctx_.messages->information(QStringLiteral("Пациенты не найдены"));
        edFamSeek->setFocus();
        return;
    }
    shown_ = search;
    // Focus moves to Далее, so the next press steps through the patients found.
    btnNext->setFocus();
}

void TfmSeekFam::btnNextClick()
{
    try {
        // Steps the main dataset one row on within whatever list is open now; a failure is shown
        // and the window stays.
        ctx_.dm->fdqMain->next();
    } catch (const std::exception& e) {
        ctx_.messages->error(data::errorText(e));
    }
}
