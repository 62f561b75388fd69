/*
 * The report window, where the user picks a document kind, an output (a Word document or an
 * on-screen preview) and the patient sections to print. tbtnMakeRepClick first runs the optional
 * spelling review. It then picks a free base name in the report folder and passes a ReportData
 * snapshot to the reportbuilders functions. The snapshot is taken from the current patient and
 * diary rows, the settings and this window. Each showing the program makes resets the kind to the
 * patient report, the font to Times New Roman 12, and recomputes the age. The TfmRepCfg1 dialog
 * changes the font by writing FntName and FntSize here.
 */
#include "reports/reportcfgwindow.h"

#include "core/dates.h"
#include "core/reporttext.h"
#include "core/safefile.h"
#include "core/settings.h"
#include "data/datamodule.h"
#include "platform/desktop.h"
#include "platform/wordprocessor.h"
#include "reports/repcfg1window.h"
#include "reports/reportpreview.h"
#include "reports/spellreviewwindow.h"
#include "reports/worddocument.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/fileview.h"
#include "widgets/messageservice.h"
#include "widgets/spellservice.h"
#include "widgets/toolcommand.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <QLocale>

namespace {

// Button ids are the item positions, starting at 0. The kind and output constants passed to
// button() and compared with checkedId() are these positions.
QGroupBox* radioGroup(const char* name, const QString& caption, const QStringList& items, QButtonGroup*& group,
                      QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        button->setObjectName(QString::fromLatin1(name) + QString::number(i));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    return box;
}

QCheckBox* labelLeftCheck(const char* name, const QString& text, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setLayoutDirection(Qt::RightToLeft);  // the label on the left
    box->setChecked(checked);
    return box;
}

// A busy cursor for as long as a build runs, restored on every way out.
// The free texts a document of `kind` is built from; names and dates are left out.
QList<core::spelling::FieldText> spellTexts(const reports::ReportData& d, int kind)
{
    QList<core::spelling::FieldText> texts;
    // The blank gathers no texts. The report's texts follow its section checks, so a section left
    // out is not checked for spelling.
    if (kind == TfmReportCfg::Title) {
        texts.append({QStringLiteral("ADRESS"), QStringLiteral("Адрес"), d.adress});
        texts.append({QStringLiteral("WORK"), QStringLiteral("Место работы"), d.work});
    } else if (kind == TfmReportCfg::Report) {
        if (d.cbxDsMain)
            texts.append({QStringLiteral("DS_MAIN"), QStringLiteral("Диагноз"), d.dsMain});
        if (d.cbxRecomend)
            texts.append({QStringLiteral("CONCLUSION"), QStringLiteral("Заключение"), d.conclusion});
        if (d.cbxCure)
            texts.append({QStringLiteral("CURE"), QStringLiteral("Лечение предыдущее"), d.cure});
    }
    return texts;
}

class BusyCursor {
public:
    // Override cursors stack, so the one set here is paired with the single restore in the
    // destructor.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TfmReportCfg::TfmReportCfg(AppContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fmReportCfg"));
    setWindowTitle(QStringLiteral("Отчеты "));
    // By default both run their dialogs modally. Replacing them changes how the preview and the
    // review run without touching the build.
    runPreview = [](TfmReportPreview& preview) { preview.exec(); };
    runSpellReview = [](TfmSpellReview& review) { return review.exec() == QDialog::Accepted; };

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbtnMakeRep = addToolCommand(bar, "tbtnMakeRep", QStringLiteral("Создание отчета"), QStringLiteral("report"));
    tbtnFolder = addToolCommand(bar, "tbtnFolder", QStringLiteral("Папка отчетов"), QStringLiteral("report-folder"));
    tbtnFormReport = addToolCommand(bar, "tbtnFormReport", QStringLiteral("Оформление отчета"), QStringLiteral("settings"));
    bar->addSeparator();
    tbtnExit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));
    for (QToolButton* b : {tbtnMakeRep, tbtnFolder, tbtnFormReport, tbtnExit})
        b->setText(b->toolTip());

    rgrPatient = radioGroup("rgrPatient", QStringLiteral("Тип отчета"),
                            {QStringLiteral("Титульный лист"), QStringLiteral("Отчет о пациенте"), QStringLiteral("Бланк")},
                            kinds_, this);
    rgrRepType = radioGroup("rgrRepType", QStringLiteral("Форма отчета"),
                            {QStringLiteral("Документ Word"), QStringLiteral("Просмотр и печать")}, outputs_, this);
    // Word is the default output. FormShow switches to preview when no word processor is
    // registered.
    outputs_->button(Word)->setChecked(true);

    gbxPatient = new QGroupBox(QStringLiteral("Отчет о пациенте"), this);
    gbxPatient->setObjectName(QStringLiteral("gbxPatient"));
    cbxICD = labelLeftCheck("cbxICD", QStringLiteral("Код МКБ:"), true, gbxPatient);
    cbxDsMain = labelLeftCheck("cbxDsMain", QStringLiteral("Диагноз:"), true, gbxPatient);
    cbxCure = labelLeftCheck("cbxCure", QStringLiteral("Лечение:"), true, gbxPatient);
    cbxBP = labelLeftCheck("cbxBP", QStringLiteral("АД, ЧСС:"), true, gbxPatient);
    cbxWeight = labelLeftCheck("cbxWeight", QStringLiteral("Вес, рост:"), true, gbxPatient);
    cbxRecomend = labelLeftCheck("cbxRecomend", QStringLiteral("Заключение:"), true, gbxPatient);
    cbxSign = labelLeftCheck("cbxSign", QStringLiteral("Подпись:"), false, gbxPatient);
    edGraphPic = new QLineEdit(QStringLiteral("signblue.png"), gbxPatient);
    edGraphPic->setObjectName(QStringLiteral("edGraphPic"));
    edGraphPic->setEnabled(false);
    sbtnSign = new QToolButton(gbxPatient);
    sbtnSign->setObjectName(QStringLiteral("sbtnSign"));
    sbtnSign->setText(QStringLiteral("..."));
    sbtnSign->setToolTip(QStringLiteral("Выбор файла"));
    sbtnSign->setEnabled(false);
    auto* checks = new QGridLayout(gbxPatient);
    const QList<QCheckBox*> content{cbxICD, cbxDsMain, cbxCure, cbxBP, cbxWeight, cbxRecomend};
    // Six checks in two columns: for example, i=3 lands in row 1, column 1. The signature row
    // below spans both columns in row 3.
    for (int i = 0; i < content.size(); ++i)
        checks->addWidget(content[i], i / 2, i % 2);
    auto* signRow = new QHBoxLayout;
    signRow->addWidget(cbxSign);
    signRow->addWidget(edGraphPic, 1);
    signRow->addWidget(sbtnSign);
    checks->addLayout(signRow, 3, 0, 1, 2);

    auto* groups = new QHBoxLayout;
    groups->addWidget(rgrPatient);
    groups->addWidget(rgrRepType);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addLayout(groups);
    layout->addWidget(gbxPatient);
    cbxSpell = new QCheckBox(QStringLiteral("Проверить орфографию"), this);
    cbxSpell->setObjectName(QStringLiteral("cbxSpell"));
    // Checked and enabled only when a spell service exists and is active.
    cbxSpell->setChecked(context_.spell && context_.spell->active());
    cbxSpell->setEnabled(context_.spell && context_.spell->active());
    layout->addWidget(cbxSpell);
    setMinimumWidth(bar->sizeHint().width() + 24);  // every command of the tool bar in sight

    connect(kinds_, &QButtonGroup::idClicked, this, &TfmReportCfg::rgrPatientClick);
    connect(cbxSign, &QCheckBox::toggled, this, &TfmReportCfg::cbxSignClick);
    connect(sbtnSign, &QToolButton::clicked, this, &TfmReportCfg::sbtnSignClick);
    connect(tbtnMakeRep, &QToolButton::clicked, this, &TfmReportCfg::tbtnMakeRepClick);
    connect(tbtnFolder, &QToolButton::clicked, this, &TfmReportCfg::tbtnFolderClick);
    connect(tbtnFormReport, &QToolButton::clicked, this, &TfmReportCfg::tbtnFormReportClick);
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::reject);
}

TfmReportCfg::~TfmReportCfg() = default;

void TfmReportCfg::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

bool TfmReportCfg::IsWordRegistered() const { return context_.word && context_.word->isRegistered(); }

void TfmReportCfg::setKind(int kind)
{
    // setChecked does not emit idClicked, so the enabling is updated by a direct call.
    kinds_->button(kind)->setChecked(true);
    rgrPatientClick();
}

void TfmReportCfg::FormShow()
{
    setKind(Report);
    // These resets run on each showing the program makes, so a font chosen earlier in the design
    // dialog is dropped here.
    FntSize = 12;
    FntName = QStringLiteral("Times New Roman");
    const bool word = IsWordRegistered();
    // Without a registered word processor, the preview output is forced and the output group is
    // disabled.
    if (!word)
        outputs_->button(Fast)->setChecked(true);
    rgrRepType->setEnabled(word);
    const QString birthday = context_.dm->fdqMain->asString(QStringLiteral("BIRTHDAY"));
    age.clear();
    // An empty or unparseable birthday leaves the age empty, and the report then prints empty
    // parentheses after the date.
    if (!birthday.isEmpty()) {
        const QDate birth = core::fromStoredDate(birthday);
        if (birth.isValid())
            age = QString::number(core::AgeInYears(birth, QDate::currentDate()));
    }
}

void TfmReportCfg::rgrPatientClick()
{
    // Only the patient report prints these four sections. The BP, weight and signature boxes keep
    // their state for every kind.
    const bool report = kinds_->checkedId() == Report;
    for (QCheckBox* box : {cbxDsMain, cbxRecomend, cbxICD, cbxCure})
        box->setEnabled(report);
}

void TfmReportCfg::cbxSignClick()
{
    edGraphPic->setEnabled(cbxSign->isChecked());
    sbtnSign->setEnabled(cbxSign->isChecked());
}

void TfmReportCfg::sbtnSignClick()
{
    // Only the file name is kept, and signaturePath later joins it to the program folder. A
    // picture chosen in another folder is therefore looked for in the program folder.
    const QString chosen = context_.files->openFile(QStringLiteral("Выбор файла"), context_.settings->Dir,
                                                    QStringLiteral("рисунки|*.jpg;*.png|все файлы|*.*"));
    if (!chosen.isEmpty())
        edGraphPic->setText(QFileInfo(chosen).fileName());
}

void TfmReportCfg::tbtnFolderClick()
{
    // The chosen report is opened by the desktop's default program; cancelling does nothing.
    const QString chosen = context_.files->openFile(
        QString(), context_.settings->ReportCatalog,
        QStringLiteral("*.*|*.*|*.doc|*.DOC|*.docx|*.DOCX|*.rtf|*.RTF|*.jpg|*.JPG"));
    if (!chosen.isEmpty())
        widgets::openWithDesktop(context_, chosen);
}

void TfmReportCfg::tbtnFormReportClick()
{
    // Passing *this lets the font button write FntName and FntSize into this window.
    TfmRepCfg1 dialog(context_, *this, this);
    dialog.exec();
}

reports::ReportData TfmReportCfg::reportData() const
{
    const data::Dataset& m = *context_.dm->fdqMain;
    const data::Dataset& diary = *context_.dm->fdqData;
    const core::AppSettings& s = *context_.settings;
    reports::ReportData d;
    auto field = [&](const char* name) { return m.asString(QString::fromLatin1(name)); };
    d.fam = field("FAM");
    d.name1 = field("NAME1");
    d.name2 = field("NAME2");
    d.birthday = field("BIRTHDAY");
    d.icd10 = field("ICD10");
    d.dsMain = field("DS_MAIN");
    d.cure = field("CURE");
    d.conclusion = field("CONCLUSION");
    d.weight = field("WEIGHT");
    d.height = field("HEIGHT");
    d.bmi = field("BMI");
    d.ptnmb = field("PTNMB");
    d.phone = field("PHONE");
    d.city = field("CITY");
    d.adress = field("ADRESS");
    d.work = field("WORK");
    // Readings come only from an open diary with a current row; otherwise they stay empty and the
    // readings line is left out.
    if (diary.isOpen() && diary.currentRow() >= 0) {
        d.p1 = diary.asString(QStringLiteral("P1"));
        d.p2 = diary.asString(QStringLiteral("P2"));
        d.p3 = diary.asString(QStringLiteral("P3"));
    }
    d.age = age;
    d.dir = s.Dir;
    d.titlePage = s.TitlePage;
    d.title10 = s.title10;
    d.title20 = s.title20;
    d.title30 = s.title30;
    d.foot10 = s.foot10;
    d.foot20 = s.foot20;
    d.isGraphTitle = s.isGraphTitle;
    d.fileGraphTitle = s.FileGraphTitle;
    d.drName = s.DrName;
    d.drTitle = s.DrTitle;
    d.cbxICD = cbxICD->isChecked();
    d.cbxDsMain = cbxDsMain->isChecked();
    d.cbxCure = cbxCure->isChecked();
    d.cbxBP = cbxBP->isChecked();
    d.cbxWeight = cbxWeight->isChecked();
    d.cbxRecomend = cbxRecomend->isChecked();
    d.cbxSign = cbxSign->isChecked();
    d.edGraphPic = edGraphPic->text();
    d.fntName = FntName;
    d.fntSize = FntSize;
    // The date and time are read at each call, so every build prints the moment it was made.
    const QDateTime now = QDateTime::currentDateTime();
    d.date = QLocale().toString(now.date(), QLocale::ShortFormat);
    d.dateTime = core::reportDateTimeLine(now, QLocale());
    return d;
}

QString TfmReportCfg::wordFileName(int kind, const QString& base)
{
    // A base of "B" gives "B title.docx". The blank ignores the base and always gives blank1.docx.
    switch (kind) {
    case Title:
        return base + QStringLiteral(" title.docx");
    case Report:
        return base + QStringLiteral(" report.docx");
    default:
        return QStringLiteral("blank1.docx");
    }
}

QString TfmReportCfg::exportName(int kind, const QString& base, const QString& extension)
{
    switch (kind) {
    case Title:
        return base + QStringLiteral(" title.") + extension;
    case Report:
        return base + QStringLiteral(" report.") + extension;
    default:
        return QStringLiteral("blank1.") + extension;
    }
}

void TfmReportCfg::tbtnMakeRepClick()
{
    // Spelling is checked before the busy cursor is set, so the review dialog shows a normal
    // cursor. A rejected review ends the click here and leaves the window open.
    const int kind = kinds_->checkedId();
    if (!spellingReviewed(kind))
        return;
    // Held in an optional so it can be dropped before accept(). On a failed Word build, the early
    // return drops it.
    std::optional<BusyCursor> busy(std::in_place);
    const QTime now = QTime::currentTime();
    const QString fam = context_.dm->fdqMain->asString(QStringLiteral("FAM"));
    // A report of an earlier showing made in the same minute keeps its file.
    const core::NameTaken taken = widgets::takenIn(context_.settings->ReportCatalog);
    // Candidates are built from the family name, today's date, the time read above and a number n.
    // A candidate is refused when its Word or PDF file already exists in the report folder, and
    // the blank accepts every candidate.
    const QString base = core::nextFreeName(
        cnt, [&](int n) { return core::reportBaseName(fam, QDate::currentDate(), now, n, QLocale()); },
        [&](const QString& name) {
            // The blank form's name does not follow the number; its file is kept by the writer.
            return kind != Blank && (taken(wordFileName(kind, name)) || taken(exportName(kind, name, QStringLiteral("pdf"))));
        });
    // A preview always goes on to accept. A Word build that fails keeps the window open.
    if (outputs_->checkedId() == Fast) {
        buildFast(kind, base);
    } else if (!buildWord(kind, base)) {
        return;
    }
    busy.reset();
    accept();
}

bool TfmReportCfg::spellingReviewed(int kind)
{
    // The check counts as passed when the box is off or no active spell service is set.
    if (!cbxSpell->isChecked() || !context_.spell || !context_.spell->active())
        return true;
    const QList<core::spelling::FieldWord> words =
        core::spelling::misspeltWords(context_.spell->checker(), spellTexts(reportData(), kind));
    if (words.isEmpty())
        return true;
    TfmSpellReview review(context_, *context_.dm->fdqMain, words, this);
    // The build goes on only when the review is accepted.
    return runSpellReview(review);
}

void TfmReportCfg::buildFast(int kind, const QString& base)
{
    const reports::ReportData d = reportData();
    if (kind == Title)
        reports::BuildFastTitle(d, frxReport1);
    else if (kind == Report)
        reports::BuildFastReport(d, frxReport1);
    else
        reports::BuildFastBlank(d, frxReport1);
    // Any export from the preview is named after the same base and goes to the report folder.
    const ReportExportNames names{context_.settings->ReportCatalog, exportName(kind, base, QStringLiteral("pdf")),
                                  exportName(kind, base, QStringLiteral("docx")),
                                  exportName(kind, base, QStringLiteral("jpg"))};
    TfmReportPreview preview(context_, frxReport1, names, this);
    // The busy cursor is lifted while the preview runs and set again afterwards. The BusyCursor
    // restore in tbtnMakeRepClick then still balances.
    QApplication::restoreOverrideCursor();
    runPreview(preview);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

bool TfmReportCfg::buildWord(int kind, const QString& base)
{
    const reports::ReportData d = reportData();
    reports::WordDocument doc;
    bool made = false;
    if (kind == Title)
        made = reports::BuildWordTitle(d, doc, *context_.messages);
    else if (kind == Report)
        made = reports::BuildWordReport(d, doc, *context_.messages);
    else
        made = reports::BuildWordBlank(d, doc, *context_.messages);
    // A builder that failed has already shown its message, so nothing is saved.
    if (!made)
        return false;
    const QString folder = context_.settings->ReportCatalog;
    // The file name is checked again against the folder's contents at save time.
    const QString path =
        widgets::documentPath(folder, core::freeNumberedName(wordFileName(kind, base), widgets::takenIn(folder)));
    QString error;
    // The folder is created if needed before saving. Either failure is reported with its error
    // text, the document is closed, and the window stays open.
    if (!core::ensureFolder(folder, &error) || !doc.saveAs(path, &error)) {
        context_.messages->warning(QStringLiteral("Ошибка сохранения файла ") + path + QStringLiteral(": ") + error);
        doc.close();
        return false;
    }
    doc.close();
    // If the saved file cannot be shown, this only warns. The save stands, and returning true lets
    // the window close.
    if (!context_.word || !context_.word->show(path))
        context_.messages->warning(QStringLiteral("Не удалось открыть документ ") + path);
    return true;
}
