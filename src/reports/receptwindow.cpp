/*
 * Runs the prescription dialog. The drug window fills the N, Ns, Nd and Nq arrays before exec().
 * Each non-spontaneous show copies those arrays and the main dataset's current patient into the
 * editors, and begins a patient transaction so birthday edits go to that row. done() refuses to
 * close until the birthday and the transaction are committed, then resets the drug lines.
 * btnOKClick() gathers the editors into core::ReceptFields and lets core split them into files for
 * the chosen form. It asks before making more than one file, then writes each through
 * writePrescription().
 */
#include "reports/receptwindow.h"

#include "core/dates.h"
#include "core/settings.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "platform/wordprocessor.h"
#include "record/datefieldbinding.h"
#include "reports/receptdocument.h"
#include "widgets/appcontext.h"
#include "widgets/fileview.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer, so a widget is created, named and stored in
// one expression.
template <class T>
T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// An editable box: start need not be among the items, and any typed text is accepted.
QComboBox* pickBox(const QStringList& items, const QString& start)
{
    auto* box = new QComboBox;
    box->setEditable(true);
    box->addItems(items);
    box->setCurrentText(start);
    return box;
}

}  // namespace

// Fills S from core::dosagePhrase() for indexes 0 to 7. patient_ is tied to the main dataset but
// begins only in FormShow().
TfmRecept::TfmRecept(AppContext& context, QWidget* parent)
    : QDialog(parent), ctx_(context), patient_(context, *context.dm->fdqMain)
{
    setObjectName(QStringLiteral("fmRecept"));
    setWindowTitle(QStringLiteral("Подготовка рецепта"));
    for (int i = 0; i < int(S.size()); ++i)
        S[i] = core::dosagePhrase(i);
    buildControls();
}

// A window destroyed while shown still commits the birthday and the patient transaction; a refusal
// cannot keep it open here.
TfmRecept::~TfmRecept()
{
    if (showing_)
        FormClose();
}

void TfmRecept::buildControls()
{
    edPatient = named(new QLineEdit, QStringLiteral("edPatient"));
    edNmb = named(new QLineEdit, QStringLiteral("edNmb"));
    dbedBirthday = named(new QLineEdit, QStringLiteral("dbedBirthday"));
    dbedBirthday->setInputMask(QString::fromLatin1(core::kDateInputMask));
    // Binds the edit to BIRTHDAY of the main dataset's current row. load() fills it on showing,
    // and commit() may refuse the typed text.
    birthdayBinding_ = new DateFieldBinding(*ctx_.dm->fdqMain, QStringLiteral("BIRTHDAY"), dbedBirthday, *ctx_.messages);
    edDoctor = named(new QLineEdit, QStringLiteral("edDoctor"));
    cbxFormRecept = named(pickBox(core::receptForms(), core::receptForms().first()), QStringLiteral("cbxFormRecept"));

    auto* upper = named(new QGroupBox, QStringLiteral("Panel1"));
    auto* head = new QGridLayout(upper);
    // Captions go in the first grid row and editors beneath them; the stretches make the patient
    // and form columns widest.
    const std::pair<const char*, QWidget*> fields[] = {
        {"Пациент", edPatient}, {"N карты", edNmb}, {"Дата рождения", dbedBirthday}, {"Врач", edDoctor},
        {"Бланк", cbxFormRecept},
    };
    int column = 0;
    for (const auto& [caption, editor] : fields) {
        auto* label = new QLabel(QString::fromUtf8(caption));
        label->setBuddy(editor);
        head->addWidget(label, 0, column);
        head->addWidget(editor, 1, column);
        ++column;
    }
    head->setColumnStretch(0, 3);
    head->setColumnStretch(3, 2);
    head->setColumnStretch(4, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(upper);
    for (int line = 0; line < core::kReceptLines; ++line)
        layout->addWidget(buildLine(line));

    btnOK = named(new QPushButton(QStringLiteral("Создать рецепт")), QStringLiteral("btnOK"));
    btnOK->setIcon(widgets::commandIcon(QStringLiteral("prescription")));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TfmRecept::btnOKClick);
    BitBtn2 = named(new QPushButton(QStringLiteral("Отмена")), QStringLiteral("BitBtn2"));
    BitBtn2->setIcon(widgets::commandIcon(QStringLiteral("exit")));
    BitBtn2->setAutoDefault(false);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);
    resize(820, sizeHint().height());
}

QWidget* TfmRecept::buildLine(int line)
{
    const QString n = QString::number(line + 1);
    auto* panel = named(new QGroupBox, QStringLiteral("PanelDrug") + n);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);

    cbxDrug[line] = named(new QLineEdit, QStringLiteral("cbxDrug") + n);
    QFont bold = cbxDrug[line]->font();
    bold.setBold(true);
    bold.setItalic(true);
    cbxDrug[line]->setFont(bold);
    cbxN[line] = named(pickBox(core::quantityChoices(), QString::fromLatin1(core::kDefaultQuantity)),
                       QStringLiteral("cbxN") + n);
    cbxForm[line] = named(pickBox(core::dosageFormChoices(), QString::fromLatin1(core::kDefaultDosageForm)),
                          QStringLiteral("cbxForm") + n);
    Ed[line] = named(pickBox(core::dosagePhrases(), QString()), QStringLiteral("Ed") + n);
    // Text typed into the instruction box is not added to its list.
    Ed[line]->setInsertPolicy(QComboBox::NoInsert);
    for (QComboBox* box : {cbxN[line], cbxForm[line]})
        box->setMinimumContentsLength(5);

    grid->addWidget(new QLabel(QStringLiteral("Rp.")), 0, 0);
    grid->addWidget(cbxDrug[line], 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("D.t.d. N")), 0, 2);
    grid->addWidget(cbxN[line], 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("in ")), 0, 4);
    grid->addWidget(cbxForm[line], 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("S.")), 1, 0);
    grid->addWidget(Ed[line], 1, 1, 1, 5);
    grid->setColumnStretch(1, 1);
    return panel;
}

// Empties only the arrays set by the drug base. The editors keep their text until FormClose() or
// the next showLine().
void TfmRecept::clearLines()
{
    for (auto* lines : {&N, &Ns, &Nd, &Nq})
        lines->fill(QString());
}

void TfmRecept::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Same once-per-opening rule as the drug window: spontaneous or repeated shows are ignored
    // until done() succeeds.
    if (showing_ || event->spontaneous())
        return;
    showing_ = true;
    FormShow();
}

void TfmRecept::FormShow()
{
    data::Dataset& patients = *ctx_.dm->fdqMain;
    // Without an open main dataset with a current row, name and card number come out empty and no
    // patient transaction begins.
    const bool hasPatient = patients.isOpen() && patients.currentRow() >= 0;
    const auto field = [&](const char* name) {
        return hasPatient ? patients.asString(QString::fromLatin1(name)) : QString();
    };
    edPatient->setText(core::patientShortName(field("fam"), field("name1"), field("name2")));
    edDoctor->setText(core::doctorShortName(ctx_.settings->DrName));
    edNmb->setText(field("ptnmb"));
    for (int line = 0; line < core::kReceptLines; ++line)
        showLine(line);
    // Typing into the birthday edits the patient row; it is stored when this window closes.
    if (hasPatient)
        patient_.begin();
    birthdayBinding_->load();
    cbxDrug[0]->setFocus();
}

// The base quantity overrides the box only when core::quantityFromBase() yields text. The box's
// previous text is kept for FormClose() to restore.
void TfmRecept::showLine(int line)
{
    cbxDrug[line]->setText(N[line]);
    const QString quantity = core::quantityFromBase(Nq[line]);
    quantityFromBase_[line] = !quantity.isEmpty();
    if (quantityFromBase_[line]) {
        quantityBefore_[line] = cbxN[line]->currentText();
        cbxN[line]->setCurrentText(quantity);
    }
    // With neither a name nor dosing text, the box keeps the default phrases set in buildLine() or
    // FormClose().
    if (Ns[line].trimmed().isEmpty() && Nd[line].trimmed().isEmpty())
        return;
    Ed[line]->clear();
    Ed[line]->addItems(core::instructionList(Ns[line], Nd[line]));
    Ed[line]->setCurrentText(core::prefilledInstruction(Ns[line], Nd[line]));
}

void TfmRecept::done(int result)
{
    if (showing_) {
        if (!FormClose())
            return;  // stays open with what was typed
        showing_ = false;
    }
    QDialog::done(result);
}

// The birthday is committed before the transaction, so a refused birthday keeps the window open
// with nothing committed. Only after both succeed are the lines reset.
bool TfmRecept::FormClose()
{
    if (!birthdayBinding_->commit())
        return false;
    if (!patient_.commit())
        return false;
    for (int line = 0; line < core::kReceptLines; ++line) {
        cbxDrug[line]->clear();
        Ed[line]->clear();
        Ed[line]->addItems(core::dosagePhrases());
        Ed[line]->setCurrentText(QString());
        // A drug's own quantity is not carried over to whatever drug takes this line next.
        if (quantityFromBase_[line])
            cbxN[line]->setCurrentText(quantityBefore_[line]);
        quantityFromBase_[line] = false;
    }
    return true;
}

core::ReceptFields TfmRecept::collectFields() const
{
    core::ReceptFields f;
    f.cardNumber = edNmb->text();
    f.patient = edPatient->text();
    f.doctor = edDoctor->text();
    // The birthday goes in stored form when core::storedFromShown() accepts the text, otherwise as
    // typed.
    f.birthday = core::storedFromShown(dbedBirthday->text()).value_or(dbedBirthday->text());
    f.date = core::receptDate(QDate::currentDate());
    for (int line = 0; line < core::kReceptLines; ++line)
        f.lines[line] = {cbxForm[line]->currentText(), cbxN[line]->currentText(), cbxDrug[line]->text(),
                         Ed[line]->currentText()};
    return f;
}

void TfmRecept::btnOKClick()
{
    // A birthday being typed is checked first: a refused one is not printed.
    if (!birthdayBinding_->commit())
        return;
    const QString form = cbxFormRecept->currentText();
    const int formKind = core::receptFormKind(form);
    // An empty list is reported as having no drugs.
    const QList<core::ReceptFields> files = core::receptFiles(collectFields(), formKind);
    if (files.isEmpty()) {
        ctx_.messages->warning(QStringLiteral("Нет препаратов для рецепта"));
        return;
    }
    if (!agreeToFurtherForms(files, formKind))
        return;
    // Files are written in order, and the first failure stops with the dialog open; files already
    // saved stay. accept() follows only when all files succeed.
    for (const core::ReceptFields& file : files) {
        if (!createPrescription(file, form))
            return;
    }
    accept();
}

// A single file needs no question. Otherwise the trimmed drug names of every later file are
// listed, and the user's answer decides.
bool TfmRecept::agreeToFurtherForms(const QList<core::ReceptFields>& files, int formKind)
{
    if (files.size() < 2)
        return true;
    QStringList rest;
    for (const core::ReceptFields& file : files.mid(1))
        for (const core::ReceptLine& line : file.lines)
            if (core::hasDrug(line))
                rest << QStringLiteral("  ") + line.drug.trimmed();
    const int capacity = core::receptFormCapacity(formKind);
    return ctx_.messages->confirm(
        QStringLiteral("На бланк «%1» помещается препаратов: %2. Не помещаются:\n%3\n\n"
                       "Выписать их на дополнительных бланках той же формы (всего файлов: %4)?\n"
                       "«Нет» — вернуться к рецепту.")
            .arg(core::receptForms().value(formKind))
            .arg(capacity)
            .arg(rest.join(QLatin1Char('\n')))
            .arg(files.size()));
}

// The name comes from core::nextReceptFileName() using the family name, the current time and cnt,
// with a callback that reports names already present in the reports folder.
bool TfmRecept::createPrescription(const core::ReceptFields& fields, const QString& form)
{
    const int formKind = core::receptFormKind(form);
    const QString templatePath = QDir(ctx_.settings->Dir).filePath(core::receptTemplateName(form));
    data::Dataset& patients = *ctx_.dm->fdqMain;
    const QString fam = patients.isOpen() && patients.currentRow() >= 0 ? patients.asString(QStringLiteral("fam"))
                                                                        : QString();
    const QString folder = ctx_.settings->ReportCatalog;
    const int cntBefore = cnt;
    const QString fileName = core::nextReceptFileName(fam, QDateTime::currentDateTime(), cnt, [&](const QString& name) {
        return QFileInfo::exists(widgets::documentPath(folder, name));
    });
    const QString path = widgets::documentPath(folder, fileName);

    const ReceptWriteResult result =
        writePrescription(templatePath, core::receptEmptySlotPlaceholders(fields, formKind),
                          core::receptReplacements(fields, formKind), path);
    switch (result) {
    case ReceptWriteResult::Saved:
        break;
    case ReceptWriteResult::OpenFailed:
        cnt = cntBefore;  // numbered only once the template is filled
        ctx_.messages->warning(QStringLiteral("Ошибка открытия файла ") + templatePath);
        return false;
    case ReceptWriteResult::FillFailed:
        cnt = cntBefore;
        ctx_.messages->warning(QStringLiteral("Ошибка обработки файла ") + templatePath);
        return false;
    // The counter keeps its advance here, unlike the open and fill failures.
    case ReceptWriteResult::SaveFailed:
        ctx_.messages->warning(QStringLiteral("Ошибка сохранения файла ") + path);
        return false;
    }
    // The word processor opens it in front of us, ready for printing.
    if (ctx_.word)
        ctx_.word->show(path);
    return true;
}
