/*
 * Runs the comorbidity analysis of the patients dataset (fdqMain) against the disease list in
 * fdqComorbid and writes the results into a plain-text memo. readDiseaseList builds a
 * core::ComorbidityMatcher from the list on every command. countPatients feeds each patient's main
 * diagnosis to a callback: it reads the stored diagnoses in one query when nothing is pending and
 * the counts agree, and otherwise walks the visible rows through walkPatients. The code-list
 * button either gathers per-patient changes in codeChanges_ from stored values, or, when the
 * dataset has pending edits, writes the codes into the rows directly. Gathered changes are stored
 * only in done, after the patients' own edits.
 */
#include "handbooks/comorbidwindow.h"

#include "data/datamodule.h"
#include "data/dberror.h"
#include "data/patientdiagnoses.h"
#include "handbooks/comorbiddbwindow.h"
#include "handbooks/storechanges.h"
#include "record/windowtransaction.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using data::Dataset;

TfmComorbid::TfmComorbid(AppContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fmComorbid"));
    setWindowTitle(QStringLiteral("Коморбидность"));

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbtnCodes = addToolCommand(bar, "tbtnCodes", QStringLiteral("Выборка кодов"), QStringLiteral("statistics"));
    tbtnAdCodes = addToolCommand(bar, "tbtnAdCodes", QStringLiteral("Ввод кодов в базу"), QStringLiteral("save-backup"));
    tbtnAnalysis = addToolCommand(bar, "tbtnAnalysis", QStringLiteral("Анализ кодов"), QStringLiteral("comorbidity"));
    // Preset text of the code box; the analysis button reads whatever the box holds at the time.
    edCode = new QLineEdit(QStringLiteral("F41.1"));
    edCode->setObjectName(QStringLiteral("edCode"));
    edCode->setMaximumWidth(90);
    bar->addWidget(edCode);
    bar->addSeparator();
    tbtnEditDB = addToolCommand(bar, "tbtnEditDB", QStringLiteral("Правка базы"), QStringLiteral("parameters"));
    tbtSelect = addToolCommand(bar, "tbtSelect", QStringLiteral("Избранные коды"), QStringLiteral("search"));
    bar->addSeparator();
    tbtnCopyBuffer = addToolCommand(bar, "tbtnCopyBuffer", QStringLiteral("Копировать в буфер"), QStringLiteral("copy"));
    tbtnClear = addToolCommand(bar, "tbtnClear", QStringLiteral("Очистить "), QStringLiteral("clear-text"));
    bar->addSeparator();
    tbtnExit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));
    // Exit keeps the style addToolCommand gives it; every other button shows only its icon.
    for (QToolButton* b : {tbtnCodes, tbtnAdCodes, tbtnAnalysis, tbtnEditDB, tbtSelect, tbtnCopyBuffer, tbtnClear})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);

    RichEdit1 = new QPlainTextEdit;
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // A fixed-width font and no wrapping keep each result line on one row with its characters
    // aligned as written.
    RichEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(RichEdit1, 1);
    layout->addWidget(ProgressBar1);

    connect(tbtnCodes, &QToolButton::clicked, this, &TfmComorbid::tbtnCodesClick);
    connect(tbtnAdCodes, &QToolButton::clicked, this, &TfmComorbid::tbtnAdCodesClick);
    connect(tbtnAnalysis, &QToolButton::clicked, this, &TfmComorbid::tbtnAnalysisClick);
    connect(tbtnEditDB, &QToolButton::clicked, this, &TfmComorbid::tbtnEditDBClick);
    connect(tbtSelect, &QToolButton::clicked, this, &TfmComorbid::tbtSelectClick);
    connect(tbtnCopyBuffer, &QToolButton::clicked, this, &TfmComorbid::tbtnCopyBufferClick);
    connect(tbtnClear, &QToolButton::clicked, this, &TfmComorbid::tbtnClearClick);
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::accept);
    resize(720, 560);
}

QString TfmComorbid::memoText() const { return RichEdit1->toPlainText(); }

void TfmComorbid::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Each non-spontaneous show starts with an empty memo; results from an earlier opening do not
// carry over.
void TfmComorbid::FormShow() { RichEdit1->clear(); }

void TfmComorbid::showText(const QString& text)
{
    // The results are written with CR LF; the memo keeps lines by LF alone.
    QString shown = text;
    shown.replace(core::kMemoLineEnd, QStringLiteral("\n"));
    RichEdit1->setPlainText(shown);
}

void TfmComorbid::setBusy(bool busy)
{
    // Every tool button, Выход included, and the code box are disabled while busy. The progress
    // bar is hidden only on the way back, because showProgress is what shows it.
    for (QWidget* w : findChildren<QToolButton*>())
        w->setEnabled(!busy);
    edCode->setEnabled(!busy);
    if (!busy)
        ProgressBar1->setVisible(false);
}

void TfmComorbid::showProgress(int done, int total, const QElapsedTimer& clock)
{
    // A practice that takes a while shows how far it is and keeps the window painted.
    if ((done & 1023) != 0 || clock.elapsed() < 300)
        return;
    // The bar updates only on multiples of 1024 and only after 300 ms. For example, done 2048 at
    // 500 ms shows 2048 of total, while done 2049, or 1024 at 200 ms, does nothing. Done 0 passes
    // the mask, so the first call of collectCodeChanges can show the bar once 300 ms have passed.
    ProgressBar1->setRange(0, total);
    ProgressBar1->setValue(done);
    ProgressBar1->setVisible(true);
    // User input is excluded, so no click can start another command or close the window part-way
    // through a loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::optional<core::ComorbidityMatcher> TfmComorbid::readDiseaseList()
{
    Dataset& list = *context_.dm->fdqComorbid;
    QList<core::ListedDisease> diseases;
    try {
        // The list is opened with its default query when no editor has opened it yet.
        if (!list.isOpen())
            list.open();
        // Field indexes are looked up once, outside the row loop.
        const int text = list.fieldIndex(QStringLiteral("dstext"));
        const int code = list.fieldIndex(QStringLiteral("icdcode"));
        const int chosen = list.fieldIndex(QStringLiteral("select1"));
        // The list in its dataset's current order (an editor's sort stays in force).
        for (int r = 0; r < list.viewRowCount(); ++r) {
            diseases.append({list.value(r, text).toString(), list.value(r, code).toString(),
                             list.value(r, chosen).toBool()});
        }
    } catch (const std::exception& e) {
        context_.messages->error(data::errorText(e));
        return std::nullopt;
    }
    // The diseases keep the list's row order; tbtSelectClick indexes its chosen vector with the
    // numbers present returns, which relies on that order.
    return core::ComorbidityMatcher(diseases);
}

bool TfmComorbid::countPatients(const std::function<void(const QString& diagnosis)>& visit)
{
    Dataset& patients = *context_.dm->fdqMain;
    try {
        // A pending edit is posted first, so hasPendingChanges sees it.
        if (patients.state() != Dataset::State::Browse)
            patients.post();
        if (!patients.hasPendingChanges()) {
            // Nothing waits in the list: the stored diagnoses are the list's, read in one pass.
            const QStringList diagnoses = data::storedDiagnoses(context_.dm->myFDConnection1);
            // The one-query path is taken only when the stored count equals the visible row count.
            // A search that shows fewer patients, or any other mismatch, falls back to walking the
            // visible rows.
            if (diagnoses.size() == patients.viewRowCount()) {
                for (const QString& d : diagnoses)
                    visit(d);
                // The shortcut leaves the first row current, as walkPatients does.
                if (patients.viewRowCount() > 0)
                    patients.first();
                return true;
            }
        }
    } catch (const std::exception& e) {
        context_.messages->error(data::errorText(e));
        return false;
    }
    return walkPatients([&](int, const QString& diagnosis) { visit(diagnosis); });
}

bool TfmComorbid::walkPatients(const std::function<void(int row, const QString& diagnosis)>& visit)
{
    Dataset& patients = *context_.dm->fdqMain;
    bool ok = true;
    setBusy(true);
    try {
        if (patients.state() != Dataset::State::Browse)
            patients.post();
        // Controls stay detached for the whole walk. The second try reattaches them whether or not
        // the first one failed.
        patients.disableControls();
        const int count = patients.viewRowCount();
        const int diagnosis = patients.fieldIndex(QStringLiteral("ds_main"));
        QElapsedTimer clock;
        clock.start();
        for (int r = 0; r < count; ++r) {
            visit(r, patients.value(r, diagnosis).toString());
            showProgress(r + 1, count, clock);
        }
    } catch (const std::exception& e) {
        ok = false;
        context_.messages->error(data::errorText(e));
    }
    // Clean-up runs after a failure too. Its own error is shown only if none was shown already,
    // and any failure makes the result false.
    try {
        if (patients.state() != Dataset::State::Browse)
            patients.post();
        patients.enableControls();
        if (patients.viewRowCount() > 0)
            patients.first();
    } catch (const std::exception& e) {
        if (ok)
            context_.messages->error(data::errorText(e));
        ok = false;
    }
    setBusy(false);
    return ok;
}

void TfmComorbid::tbtnCodesClick()
{
    const auto matcher = readDiseaseList();
    if (!matcher)
        return;
    QVector<int> perPatient;
    perPatient.reserve(context_.dm->fdqMain->viewRowCount());
    // Appends one count per patient, in visiting order: how many listed diseases that patient's
    // diagnosis contains.
    if (!countPatients([&](const QString& diagnosis) { perPatient.append(int(matcher->present(diagnosis).size())); }))
        return;
    // The statistics receive the per-patient counts and the size of the disease list.
    showText(core::comorbidityStatistics(perPatient, int(matcher->diseases().size())));
}

void TfmComorbid::tbtnAdCodesClick()
{
    const auto matcher = readDiseaseList();
    if (!matcher)
        return;
    QString memo;
    const Collected collected = collectCodeChanges(*matcher, memo);
    // Done means the changes are gathered and waiting for done to store them; Failed has already
    // been reported to the user.
    if (collected == Collected::Done) {
        showText(memo);
        // The count is codeChanges_.size(), which also includes changes gathered by earlier
        // presses and not yet stored.
        context_.messages->information(core::codeListsChangedText(int(codeChanges_.size())));
    }
    // Only NeedsWalk goes on to write the codes into the dataset rows directly.
    if (collected != Collected::NeedsWalk)
        return;
    int changed = 0;
    Dataset& patients = *context_.dm->fdqMain;
    const int codesField = patients.fieldIndex(QStringLiteral("ICD10S"));
    memo.clear();
    const bool ok = walkPatients([&](int row, const QString& diagnosis) {
        if (diagnosis.trimmed().isEmpty())
            return;  // a patient without a diagnosis keeps his codes
        // The memo line keeps the list as codeList returns it; the stored value has its trailing
        // comma removed by core::withoutTrailingComma.
        const QString list = matcher->codeList(matcher->present(diagnosis));
        if (!list.isEmpty())
            memo += list + core::kMemoLineEnd;
        const QString codes = core::withoutTrailingComma(list);
        // A row that already holds exactly these codes needs no change to store.
        if (patients.value(row, codesField).toString() == codes && !patients.value(row, codesField).isNull())
            return;
        // Only rows that differ are made current and edited. Each is posted into the dataset, and
        // handbooks::storeChanges in done stores it.
        patients.setCurrentRow(row);
        patients.edit();
        patients.setFieldValue(codesField, codes);
        patients.post();
        ++changed;
    });
    showText(memo);
    // The count is shown only after a clean walk; after a failure the memo still shows the lists
    // gathered up to that point.
    if (ok)
        context_.messages->information(core::codeListsChangedText(changed));
}

TfmComorbid::Collected TfmComorbid::collectCodeChanges(const core::ComorbidityMatcher& matcher, QString& memo)
{
    Dataset& patients = *context_.dm->fdqMain;
    try {
        // An unposted edit or a pending change means the stored values no longer match the rows,
        // so the caller is sent to the row walk.
        if (patients.state() != Dataset::State::Browse || patients.hasPendingChanges())
            return Collected::NeedsWalk;
        // Every patient's: the list may show only those a search found.
        const QHash<qint64, data::StoredCodes> stored = data::storedDiagnosesAndCodes(context_.dm->myFDConnection1);
        // Works on a copy, so a failure part-way leaves codeChanges_ as it was; the copy replaces
        // it only after every row succeeds.
        QHash<qint64, data::CodeListChange> changes = codeChanges_;
        QElapsedTimer clock;
        clock.start();
        // In the list's order, as the memo lists them.
        for (int row = 0; row < patients.viewRowCount(); ++row) {
            showProgress(row, patients.viewRowCount(), clock);
            // A visible row whose id is missing from the stored map sends the caller to the row
            // walk instead.
            const auto it = stored.constFind(patients.storedIdAt(row));
            if (it == stored.constEnd())
                return Collected::NeedsWalk;
            if (it->diagnosis.trimmed().isEmpty())
                continue;  // a patient without a diagnosis keeps his codes
            const QString list = matcher.codeList(matcher.present(it->diagnosis));
            if (!list.isEmpty())
                memo += list + core::kMemoLineEnd;
            const QString codes = core::withoutTrailingComma(list);
            // An unchanged row drops any earlier gathered change for that patient, so a press
            // after editing the list removes stale entries. A null stored value counts as a change
            // even against an empty code list.
            if (!it->codes.isNull() && it->codes.toString() == codes)
                changes.remove(it.key());
            else
                changes.insert(it.key(), data::CodeListChange{it.key(), it->codes, codes});
        }
        codeChanges_ = changes;
        if (patients.viewRowCount() > 0)
            patients.first();
    } catch (const std::exception& e) {
        ProgressBar1->setVisible(false);
        context_.messages->error(data::errorText(e));
        return Collected::Failed;
    }
    ProgressBar1->setVisible(false);
    return Collected::Done;
}

bool TfmComorbid::storeCodeChanges()
{
    // With nothing gathered there is nothing to store, and the call reports success.
    if (codeChanges_.isEmpty())
        return true;
    Dataset& patients = *context_.dm->fdqMain;
    setBusy(true);
    QElapsedTimer clock;
    clock.start();
    try {
        // All gathered changes go in one call, which reports its progress through showProgress.
        data::storeCodeLists(context_.dm->myFDConnection1, codeChanges_.values(),
                             [&](int done, int total) { showProgress(done, total, clock); });
        // The map is cleared only after the store succeeds; on failure it is kept for done's
        // question.
        codeChanges_.clear();
        patients.refresh();  // the list shows the codes the file now holds
    } catch (const std::exception& e) {
        setBusy(false);
        context_.messages->error(data::errorText(e));
        return false;
    }
    setBusy(false);
    return true;
}

std::optional<QString> TfmComorbid::allCodeLists()
{
    const auto matcher = readDiseaseList();
    if (!matcher)
        return std::nullopt;
    QString lists;
    // Each patient's code list becomes one line ending in CR LF; a patient with no listed disease
    // adds no line.
    if (!countPatients([&](const QString& diagnosis) {
            const QString list = matcher->codeList(matcher->present(diagnosis));
            if (!list.isEmpty())
                lists += list + core::kMemoLineEnd;
        }))
        return std::nullopt;
    return lists;
}

void TfmComorbid::tbtnAnalysisClick()
{
    const auto lists = allCodeLists();
    // The chapter counts are computed over those lines, using the text in the code box.
    if (lists)
        showText(core::chapterLetterCounts(*lists, edCode->text()));
}

void TfmComorbid::tbtSelectClick()
{
    const auto matcher = readDiseaseList();
    if (!matcher)
        return;
    QStringList codes;
    QVector<bool> chosen;
    for (const core::ListedDisease& d : matcher->diseases()) {
        // chosen is indexed like the matcher's diseases, so each index from present tells whether
        // that disease was chosen.
        chosen.append(d.selected);
        if (d.selected)
            codes.append(d.code);
    }
    if (codes.isEmpty()) {
        showText(QStringLiteral("Коды заболеваний не выбраны!"));
        return;
    }
    // Matches are summed per chosen disease found, so one diagnosis that contains two chosen
    // diseases adds 2.
    qint64 matches = 0;
    if (!countPatients([&](const QString& diagnosis) {
            for (const int i : matcher->present(diagnosis))
                matches += chosen[i] ? 1 : 0;
        }))
        return;
    // The total given is the visible row count of the patients dataset.
    showText(core::chosenDiseasesLine(codes.join(QStringLiteral(", ")), matches,
                                      context_.dm->fdqMain->viewRowCount()));
}

void TfmComorbid::tbtnEditDBClick()
{
    // The editor runs modally with its own transaction. Every command here reads the list again,
    // so its edits apply from the next press onward.
    TfmComorbidDB editor(context_, this);
    editor.exec();
}

void TfmComorbid::tbtnCopyBufferClick() { QApplication::clipboard()->setText(RichEdit1->toPlainText()); }

void TfmComorbid::tbtnClearClick() { RichEdit1->clear(); }

void TfmComorbid::done(int result)
{
    Dataset& patients = *context_.dm->fdqMain;
    // The patients' edits are stored first; code changes are stored only when that succeeds,
    // because || stops at the first failure.
    if (!handbooks::storeChanges(context_, patients) || !storeCodeChanges()) {
        // The code lists can be made again; the patients' own edits stay pending for the main
        // window to store, so only the codes are given up.
        if (!closeWithoutStoring(context_, QStringLiteral("Коды заболеваний не сохранены. Закрыть без сохранения?"), {}))
            return;
        codeChanges_.clear();
    }
    QDialog::done(result);
}
