/*
 * Runs the drug base dialog. It shows a grid over the shared drug dataset through a sorting link,
 * offers toolbar commands that add, duplicate, delete and untick rows, has a search bar, and hands
 * ticked rows to the prescription window. Every data command goes through run(), which turns a
 * thrown std::exception into an error message. Most commands first call postEdits(), so a
 * half-typed cell and a pending edit are stored before the current row moves. A non-spontaneous
 * show begins a WindowTransaction and creates the prescription window. Closing runs FormClose(),
 * which unticks, then commits or keeps the dialog open. Row numbers are dataset rows, and the link
 * maps them to and from the grid's sorted order.
 */
#include "reports/drugwindow.h"

#include "data/datamodule.h"
#include "data/datasetmodel.h"
#include "data/dberror.h"
#include "data/sortedviewlink.h"
#include "reports/receptwindow.h"
#include "widgets/appcontext.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"
#include "widgets/openeditors.h"
#include "widgets/toolcommand.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using data::Dataset;

namespace {

// Grid columns, left to right.
enum Column { kCheckColumn, kDrugColumn, kGenericColumn, kDosesColumn, kNmbColumn, kColumnCount };

// Field names of the drug dataset that this file reads by name more than once; the doses and nmb
// fields are named inline where they are used.
const QString kCheck = QStringLiteral("check");
const QString kDrug = QStringLiteral("drug");
const QString kGeneric = QStringLiteral("generic");

// True while the dataset holds an unposted change, meaning an edited or appended row. These are
// the only states in which postEdits() calls post().
bool isEditing(const Dataset& ds)
{
    return ds.state() == Dataset::State::Edit || ds.state() == Dataset::State::Insert;
}

// A check value may arrive as text or as a typed value. Text is trimmed and lowercased: blank, "0"
// and "false" are unticked and any other text is ticked, so " False " is unticked and "yes" is
// ticked. Other types go through QVariant::toBool().
bool isTicked(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return !(text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false"));
    }
    return value.toBool();
}

}  // namespace

// Only binds to the shared drug dataset and prepares its transaction. The transaction begins, and
// the prescription window is created, only when the dialog is shown.
TfmDrug::TfmDrug(AppContext& context, QWidget* parent)
    : QDialog(parent), ctx_(context), fdqDrug_(*context.dm->fdqDrug), transaction_(context, *context.dm->fdqDrug)
{
    setObjectName(QStringLiteral("fmDrug"));
    setWindowTitle(QStringLiteral("База лекарственных препаратов"));
    buildControls();
    resize(1000, 560);
}

// A dialog destroyed while still shown goes through the same closing steps as done(). Here a false
// result from FormClose() cannot keep anything open.
TfmDrug::~TfmDrug()
{
    if (showing_)
        FormClose();
}

void TfmDrug::buildControls()
{
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(20, 20));
    tbtnFirst = new QToolButton;
    tbtnFirst->setObjectName(QStringLiteral("tbtnFirst"));
    tbtnFirst->setToolTip(QStringLiteral("Первая запись"));
    tbtnFirst->setIcon(widgets::commandIcon(QStringLiteral("first")));
    bar->addWidget(tbtnFirst);
    tbtnLast = new QToolButton;
    tbtnLast->setObjectName(QStringLiteral("tbtnLast"));
    tbtnLast->setToolTip(QStringLiteral("Последняя запись"));
    tbtnLast->setIcon(widgets::commandIcon(QStringLiteral("last")));
    bar->addWidget(tbtnLast);
    bar->addSeparator();
    tbtnAdd = addToolCommand(bar, "tbtnAdd", QStringLiteral("Добавить"), QStringLiteral("add-record"));
    tbtnDelete = addToolCommand(bar, "tbtnDelete", QStringLiteral("Удалить"), QStringLiteral("delete-record"));
    tbtnDouble = addToolCommand(bar, "tbtnDouble", QStringLiteral("Дублирование записи"), QStringLiteral("duplicate"));
    tbtnClearCheck = addToolCommand(bar, "tbtnClearCheck", QStringLiteral("Очистить выбор"), QStringLiteral("clear-text"));
    tbtnMakeRep = addToolCommand(bar, "tbtnMakeRep", QStringLiteral("Сборка рецепта"), QStringLiteral("prescription"));
    bar->addSeparator();
    tbtnExit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));

    // First and Last move the current row by the grid's displayed order, not by dataset order; -1
    // picks the last shown row.
    connect(tbtnFirst, &QToolButton::clicked, this, [this] { run([this] { moveToShownRow(0); }); });
    connect(tbtnLast, &QToolButton::clicked, this, [this] { run([this] { moveToShownRow(-1); }); });
    connect(tbtnAdd, &QToolButton::clicked, this, &TfmDrug::tbtnAddClick);
    connect(tbtnDelete, &QToolButton::clicked, this, &TfmDrug::tbtnDeleteClick);
    connect(tbtnDouble, &QToolButton::clicked, this, &TfmDrug::tbtnDoubleClick);
    connect(tbtnClearCheck, &QToolButton::clicked, this, &TfmDrug::tbtnClearCheckClick);
    connect(tbtnMakeRep, &QToolButton::clicked, this, &TfmDrug::tbtnMakeRepClick);
    // Exit goes through accept() and therefore done(), where FormClose() can still refuse the
    // close.
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::accept);

    DBGridEh1 = new QTableView;
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The columns are listed in the same order as the Column enum, so kDrugColumn and the others
    // index this model's columns directly.
    model_ = new data::DatasetModel(fdqDrug_, this);
    model_->setColumns({{kCheck, QStringLiteral("#")},
                        {kDrug, QStringLiteral("Препарат (МНН), доза (г, мл)")},
                        {kGeneric, QStringLiteral("Название")},
                        {QStringLiteral("doses"), QStringLiteral("Дозы")},
                        {QStringLiteral("nmb"), QStringLiteral("Количество")}});
    // Every row number in this file is a dataset row. It is translated to and from the sorted grid
    // with viewIndex(), datasetRow() and shownRows().
    link_ = new data::SortedViewLink(DBGridEh1, model_);
    connect(link_, &data::SortedViewLink::failed, this, [this](const QString& m) { ctx_.messages->error(m); });
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    DBGridEh1->verticalHeader()->setDefaultSectionSize(DBGridEh1->fontMetrics().height() + 8);
    // The filter lets eventFilter() see Ctrl+Delete before the grid acts on it.
    DBGridEh1->installEventFilter(this);

    // The widths follow the grid's width; the two name columns sort the rows by a title click.
    QHeaderView* header = DBGridEh1->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(kCheckColumn, QHeaderView::Fixed);
    header->resizeSection(kCheckColumn, 28);
    header->setSectionResizeMode(kNmbColumn, QHeaderView::Fixed);
    header->resizeSection(kNmbColumn, 110);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(kDrugColumn, Qt::AscendingOrder);
    // When this runs, the header has already moved its sort indicator for the clicked section. A
    // click on any other column puts the indicator back where the proxy actually sorts, or on the
    // drug column ascending if the proxy has never sorted (sortColumn() < 0). For the two name
    // columns, open editors are committed first so a typed value is not lost when rows move, and
    // the proxy then sorts in the indicator's new order.
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int section) {
        QSortFilterProxyModel* proxy = link_->proxy();
        if (section != kDrugColumn && section != kGenericColumn) {
            const int sorted = proxy->sortColumn() < 0 ? int(kDrugColumn) : proxy->sortColumn();
            header->setSortIndicator(sorted, proxy->sortColumn() < 0 ? Qt::AscendingOrder : proxy->sortOrder());
            return;
        }
        widgets::commitOpenEditors(this);
        proxy->sort(section, header->sortIndicatorOrder());
    });

    edFind = new QLineEdit;
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setPlaceholderText(QStringLiteral("текст для поиска (Ctrl+F)"));
    edFind->setClearButtonEnabled(true);
    // Typing searches from the current row itself, so the match stays put while it keeps matching.
    // Return and the button search from the row after it.
    connect(edFind, &QLineEdit::textEdited, this, [this] { findInGrid(false); });
    connect(edFind, &QLineEdit::returnPressed, this, [this] { findInGrid(true); });
    tbtnFindNext = new QToolButton;
    tbtnFindNext->setObjectName(QStringLiteral("tbtnFindNext"));
    tbtnFindNext->setText(QStringLiteral("Найти далее"));
    tbtnFindNext->setIcon(widgets::commandIcon(QStringLiteral("search")));
    tbtnFindNext->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(tbtnFindNext, &QToolButton::clicked, this, [this] { findInGrid(true); });
    lblFind = new QLabel;
    lblFind->setObjectName(QStringLiteral("lblFind"));
    auto* findBar = new QHBoxLayout;
    auto* findLabel = new QLabel(QStringLiteral("Найти:"));
    findLabel->setBuddy(edFind);
    findBar->addWidget(findLabel);
    findBar->addWidget(edFind, 1);
    findBar->addWidget(tbtnFindNext);
    findBar->addWidget(lblFind);
    findBar->addStretch();

    // The shortcut belongs to the dialog, so Ctrl+F reaches the search field while the grid has
    // focus.
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        edFind->setFocus();
        edFind->selectAll();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(findBar);
}

// Catches std::exception and its subclasses only, and shows data::errorText() of the exception.
// Returns false when the operation threw, so callers skip later steps such as moving focus.
bool TfmDrug::run(const std::function<void()>& operation)
{
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        ctx_.messages->error(data::errorText(e));
        return false;
    }
}

// Committing open editors can itself put the dataset into Edit or Insert; only after that is there
// anything for post() to store. Exceptions from post() pass on to the caller's run().
void TfmDrug::postEdits()
{
    widgets::commitOpenEditors(this);
    if (isEditing(fdqDrug_))
        fdqDrug_.post();
}

// shownIndex counts in displayed order, and a negative or too large index picks the last shown
// row. With shown rows [4, 0, 2], index 0 selects dataset row 4, and -1 or 7 selects row 2. With
// nothing shown, the current row stays where it is.
void TfmDrug::moveToShownRow(int shownIndex)
{
    const QList<int> rows = link_->shownRows();
    if (rows.isEmpty())
        return;
    fdqDrug_.setCurrentRow(shownIndex < 0 || shownIndex >= rows.size() ? rows.last() : rows.at(shownIndex));
}

// Moves the grid's cursor only if the link maps the dataset row to a valid view index. The grid
// gets focus either way.
void TfmDrug::focusCell(int datasetRow, int column)
{
    const QModelIndex index = link_->viewIndex(datasetRow, column);
    if (index.isValid()) {
        DBGridEh1->setCurrentIndex(index);
        DBGridEh1->scrollTo(index);
    }
    DBGridEh1->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TfmDrug::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events and shows while already showing are ignored, so FormShow() runs once
    // per opening; showing_ is cleared only by a successful done().
    if (showing_ || event->spontaneous())
        return;
    showing_ = true;
    FormShow();
}

void TfmDrug::FormShow()
{
    // A fresh prescription window for each showing. A successful FormClose() destroys it, so
    // receptWindow() is null between showings.
    fmRecept_ = std::make_unique<TfmRecept>(ctx_, this);
    lblFind->clear();
    if (!transaction_.begin()) {
        // Nothing could be stored from this showing: it ends at once, the message said why.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    DBGridEh1->setFocus();
}

// Every way of closing ends here, including Exit, Escape and reject(). A false FormClose()
// swallows the close. Clearing showing_ only afterwards makes the next show run FormShow() again.
void TfmDrug::done(int result)
{
    if (showing_) {
        if (!FormClose())
            return;  // stays open with everything edited
        showing_ = false;
    }
    QDialog::done(result);
}

// Ticks are cleared and posted inside the transaction before it is committed, so committed rows
// carry no ticks. A failure while clearing, or a Kept answer from commitOnClose(), refuses the
// close. Without an active transaction, only the prescription window is released.
bool TfmDrug::FormClose()
{
    if (transaction_.active()) {
        if (!run([this] { ClearCheck(); }))
            return false;
        // On a failed store the next try stores everything again, in a transaction of its own.
        if (transaction_.commitOnClose(
                QStringLiteral("Изменения базы препаратов не сохранены. Закрыть базу без сохранения?"))
            == WindowTransaction::Closing::Kept)
            return false;
    }
    fmRecept_.reset();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Commands

void TfmDrug::tbtnAddClick()
{
    // The new row starts ticked, so the next prescription assembly picks it up unless it is
    // unticked. If posting the previous edit throws, nothing is appended and focus does not move.
    if (!run([this] {
            postEdits();
            fdqDrug_.append();
            fdqDrug_.setFieldValue(kCheck, true);
        }))
        return;
    focusCell(fdqDrug_.currentRow(), kDrugColumn);
}

void TfmDrug::tbtnDeleteClick()
{
    // Deletes only the current row, with no question. Nothing happens when the dataset is closed
    // or has no current row.
    run([this] {
        widgets::commitOpenEditors(this);
        if (fdqDrug_.isOpen() && fdqDrug_.currentRow() >= 0)
            fdqDrug_.deleteRecord();
    });
}

void TfmDrug::DBGridEh1DeleteSelected()
{
    if (!fdqDrug_.isOpen() || fdqDrug_.currentRow() < 0)
        return;
    // Selected grid rows are read as dataset rows before the question, while the selection still
    // matches the grid.
    QList<int> rows;
    for (const QModelIndex& index : DBGridEh1->selectionModel()->selectedRows())
        rows << link_->datasetRow(index);
    // One confirmation covers the whole selection; declining changes nothing.
    if (!ctx_.messages->confirm(QStringLiteral("Удалить?")))
        return;
    run([&] {
        const int before = fdqDrug_.currentRow();
        postEdits();
        // A posted row that moved in the order shifts the others: only the current one is sure.
        if (rows.isEmpty() || fdqDrug_.currentRow() != before)
            rows = {fdqDrug_.currentRow()};
        // Deleting from the highest row number down keeps the numbers still waiting in the list
        // valid. With rows 2, 7 and 5 selected, the order is 7, 5, 2.
        std::sort(rows.begin(), rows.end(), std::greater<>());
        for (const int row : std::as_const(rows)) {
            fdqDrug_.setCurrentRow(row);
            fdqDrug_.deleteRecord();
        }
    });
}

// Posts, then copies every field of the current row into a newly appended row, skipping
// auto-increment fields, so the copy also takes over the source's tick. With no current row,
// nothing is appended.
void TfmDrug::tbtnDoubleClick()
{
    if (!run([this] {
            postEdits();
            if (!fdqDrug_.isOpen() || fdqDrug_.currentRow() < 0)
                return;
            const QVector<QVariant> values = fdqDrug_.currentValues();
            fdqDrug_.append();
            for (int i = 0; i < fdqDrug_.fieldCount(); ++i) {
                if (!fdqDrug_.field(i).autoIncrement)
                    fdqDrug_.setFieldValue(i, values.value(i));
            }
        }))
        return;
    focusCell(fdqDrug_.currentRow(), kDrugColumn);
}

void TfmDrug::tbtnClearCheckClick() { run([this] { ClearCheck(); }); }

// Walks every row by dataset index and posts each ticked row unticked, one at a time. Controls are
// disabled for the walk and re-enabled on both the normal and the exception path. Afterwards the
// first shown row becomes current. The prescription window's lines are emptied even when the
// dataset is closed.
void TfmDrug::ClearCheck()
{
    if (fdqDrug_.isOpen()) {
        postEdits();
        const int check = fdqDrug_.fieldIndex(kCheck);
        fdqDrug_.disableControls();
        try {
            for (int row = 0; row < fdqDrug_.viewRowCount(); ++row) {
                if (!isTicked(fdqDrug_.value(row, check)))
                    continue;
                fdqDrug_.setCurrentRow(row);
                fdqDrug_.setFieldValue(check, false);
                fdqDrug_.post();
            }
        } catch (...) {
            fdqDrug_.enableControls();
            throw;
        }
        fdqDrug_.enableControls();
        moveToShownRow(0);
    }
    if (fmRecept_)
        fmRecept_->clearLines();
}

// Rebuilds the prescription window's lines from ticked rows in grid order. Ticked rows beyond
// core::kReceptLines only go into leftOut, which is shown before the window opens. With six lines
// and eight ticked rows, the seventh and eighth in grid order are listed as left out. If assembly
// throws, the window is not shown.
void TfmDrug::tbtnMakeRepClick()
{
    if (!fmRecept_)
        return;
    QStringList leftOut;
    const bool assembled = run([&] {
        postEdits();
        fmRecept_->clearLines();
        const int check = fdqDrug_.fieldIndex(kCheck);
        const auto text = [this](int row, const QString& column) {
            return fdqDrug_.value(row, fdqDrug_.fieldIndex(column)).toString();
        };
        // Lines fill from 0 without gaps; lines after the last ticked row stay empty from
        // clearLines().
        int line = 0;
        // The grid's order decides which six of more ticked rows are used.
        for (const int row : link_->shownRows()) {
            if (!isTicked(fdqDrug_.value(row, check)))
                continue;
            if (line == core::kReceptLines) {
                leftOut << QStringLiteral("  ") + text(row, kDrug);
                continue;
            }
            fmRecept_->N[line] = text(row, kDrug);
            fmRecept_->Ns[line] = text(row, kGeneric);
            fmRecept_->Nd[line] = text(row, QStringLiteral("doses"));
            fmRecept_->Nq[line] = text(row, QStringLiteral("nmb"));
            ++line;
        }
        moveToShownRow(0);
    });
    if (!assembled)
        return;
    if (!leftOut.isEmpty())
        ctx_.messages->information(QStringLiteral("В рецепт входят не более шести препаратов. Не вошли:\n") +
                                   leftOut.join(QLatin1Char('\n')));
    // Whatever the prescription window returns, all ticks and its lines are cleared afterwards.
    fmRecept_->exec();
    run([this] { ClearCheck(); });
}

// Searches the shown rows in grid order, wrapping round once. It starts at the current row's
// place, or at the first shown row when the current row is not shown (indexOf gives -1). Each
// row's drug, generic, doses and nmb texts are checked left to right, ignoring case. Example: five
// shown rows, current at place 3, next true: places 4, 0, 1, 2, then 3 again.
void TfmDrug::findInGrid(bool next)
{
    const QString text = edFind->text().trimmed();
    lblFind->clear();
    // Empty text only clears the label. Pending edits are posted first so the model shows the
    // stored values.
    if (text.isEmpty() || !run([this] { postEdits(); }))
        return;
    const QList<int> rows = link_->shownRows();
    if (rows.isEmpty())
        return;
    const int from = std::max<qsizetype>(0, rows.indexOf(fdqDrug_.currentRow()));
    for (int step = next ? 1 : 0; step < rows.size() + (next ? 1 : 0); ++step) {
        const int row = rows.at((from + step) % rows.size());
        for (int column = kDrugColumn; column < kColumnCount; ++column) {
            if (!model_->index(row, column).data().toString().contains(text, Qt::CaseInsensitive))
                continue;
            const QModelIndex index = link_->viewIndex(row, column);
            // If making the row current throws, the grid still scrolls to the match but its cursor
            // stays.
            if (run([&] { fdqDrug_.setCurrentRow(row); }))
                DBGridEh1->setCurrentIndex(index);
            DBGridEh1->scrollTo(index);
            return;
        }
    }
    lblFind->setText(QStringLiteral("Не найдено"));
}

// Only Delete with exactly the Ctrl modifier is taken over and consumed. Every other key, plain
// Delete included, goes on to the grid.
bool TfmDrug::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DBGridEh1DeleteSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
