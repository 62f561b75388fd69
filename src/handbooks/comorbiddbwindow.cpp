/*
 * Edits the comorbidity disease list (fdqComorbid) in a grid, inside a database transaction that
 * the dialog opens on show and ends on leave. Add, delete and copy each post their row and apply
 * it to the database at once, but the transaction is committed only in done; the destructor rolls
 * back any transaction still open. The sort buttons reopen the query with a new order clause, and
 * the select-all and clear buttons set select1 on every visible row. inTransaction_ records
 * whether the connection holds a transaction this dialog started; FormShow, done and rollback keep
 * it in step.
 */
#include "handbooks/comorbiddbwindow.h"
#include "handbooks/handbookparts.h"

#include "data/datamodule.h"
#include "data/dberror.h"
#include "handbooks/handbookgrid.h"
#include "record/windowtransaction.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QHeaderView>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using data::Dataset;

namespace {

// The default order is by disease text, ascending; sortBy builds its own query text on the same
// table.
const QString kListSql = QStringLiteral("select * from icd order by dstext asc");

}  // namespace

TfmComorbidDB::TfmComorbidDB(AppContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fmComorbidDB"));
    setWindowTitle(QStringLiteral("Коморбидности для анализа"));
    // A dialog without a close box: it is left by "Выход".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Dataset& list = *context.dm->fdqComorbid;

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbtnAdd = addToolCommand(bar, "tbtnAdd", QStringLiteral("Добавить"), QStringLiteral("add-record"));
    tbtnDelete = addToolCommand(bar, "tbtnDelete", QStringLiteral("Удалить"), QStringLiteral("delete-record"));
    tbtnCopy = addToolCommand(bar, "tbtnCopy", QStringLiteral("Копия"), QStringLiteral("duplicate"));
    tbtnCopy->setToolTip(QStringLiteral("Копия записи"));
    bar->addSeparator();
    tbtnSortDs = addToolCommand(bar, "tbtnSortDs", QStringLiteral("Сортировка по диагнозу"), QStringLiteral("sort-name"));
    tbtnSortCode = addToolCommand(bar, "tbtnSortCode", QStringLiteral("Сортировка по коду"), QStringLiteral("sort-type"));
    tbtnSelAll = addToolCommand(bar, "tbtnSelAll", QStringLiteral("Выбрать все"), QStringLiteral("add-treatment"));
    tbtnClear = addToolCommand(bar, "tbtnClear", QStringLiteral("Очистить выбор"), QStringLiteral("clear-text"));
    bar->addSeparator();
    tbtnExit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));
    // Only the two sort and two selection buttons lose their text; add, delete, copy and exit keep
    // the style addToolCommand gives them.
    for (QToolButton* b : {tbtnSortDs, tbtnSortCode, tbtnSelAll, tbtnClear})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);

    auto* model = new data::DatasetModel(list);
    model->setColumns({{QStringLiteral("dstext"), QStringLiteral("Заболевание")},
                       {QStringLiteral("icdcode"), QStringLiteral("Коды МКБ-10")},
                       {QStringLiteral("select1"), QStringLiteral("Выбор")}});
    // The text column stretches to fill the width, while codes and choice get fixed widths of 100
    // and 70 pixels.
    DBGridEh1 = handbooks::makeGrid(context, model, "DBGridEh1", false);
    DBGridEh1->horizontalHeader()->setStretchLastSection(false);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBGridEh1->setColumnWidth(1, 100);
    DBGridEh1->setColumnWidth(2, 70);
    // Any key press opens a cell's editor, so typing starts an edit without a double click.
    DBGridEh1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(handbooks::makeNavigator(context, list, "DBNavigator1"));
    layout->addWidget(DBGridEh1, 1);

    connect(tbtnAdd, &QToolButton::clicked, this, &TfmComorbidDB::tbtnAddClick);
    connect(tbtnDelete, &QToolButton::clicked, this, &TfmComorbidDB::tbtnDeleteClick);
    connect(tbtnCopy, &QToolButton::clicked, this, &TfmComorbidDB::tbtnCopyClick);
    connect(tbtnSortDs, &QToolButton::clicked, this, &TfmComorbidDB::tbtnSortDsClick);
    connect(tbtnSortCode, &QToolButton::clicked, this, &TfmComorbidDB::tbtnSortCodeClick);
    connect(tbtnSelAll, &QToolButton::clicked, this, &TfmComorbidDB::tbtnSelAllClick);
    connect(tbtnClear, &QToolButton::clicked, this, &TfmComorbidDB::tbtnClearClick);
    // Exit goes through accept and therefore through done, where the list is stored.
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::accept);
    resize(640, 600);
}

TfmComorbidDB::~TfmComorbidDB()
{
    // Never leaves a transaction behind, whatever way the editor went.
    if (inTransaction_)
        rollback();
}

bool TfmComorbidDB::guarded(const std::function<void()>& operation)
{
    // Runs the operation and reports any exception through handbooks::reportingErrors; the callers
    // here ignore the returned bool.
    return handbooks::reportingErrors(context_, operation);
}

void TfmComorbidDB::rollback()
{
    // The flag is cleared before the call, so a rollback that throws still leaves the dialog not
    // believing a transaction is open; done and the destructor both rely on this.
    inTransaction_ = false;
    try {
        context_.dm->myFDConnection1.rollback();
    } catch (...) {
        // Nothing more can be undone.
    }
}

void TfmComorbidDB::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show the program causes runs FormShow; a window-system show, such as a restore, would
    // otherwise start a second transaction.
    if (!event->spontaneous())
        FormShow();
}

void TfmComorbidDB::FormShow()
{
    Dataset& list = *context_.dm->fdqComorbid;
    guarded([&] {
        // The transaction starts before the list opens, so every later edit in the dialog falls
        // inside it. If startTransaction throws, inTransaction_ stays false and the list is not
        // opened.
        context_.dm->myFDConnection1.startTransaction();
        inTransaction_ = true;
        list.open(kListSql);
        list.refresh();
    });
    // The caption is updated even when opening failed; a closed list shows a count of (0).
    updateCaption();
    guarded([&] {
        // The current row is put straight into Edit so the grid can be typed into; an empty or
        // closed list is left alone.
        if (list.isOpen() && list.currentRow() >= 0 && list.state() == Dataset::State::Browse)
            list.edit();
    });
}

void TfmComorbidDB::updateCaption(const QString& separator)
{
    const Dataset& list = *context_.dm->fdqComorbid;
    // For example, 42 records give "Коморбидности для анализа (42)"; the two-space separator used
    // after a delete puts two spaces before the bracket.
    setWindowTitle(QStringLiteral("Коморбидности для анализа") + separator + QLatin1Char('(')
                   + QString::number(list.isOpen() ? list.recordCount() : 0) + QLatin1Char(')'));
}

void TfmComorbidDB::tbtnAddClick()
{
    Dataset& list = *context_.dm->fdqComorbid;
    guarded([&] {
        // A new row starts with the placeholder text "..." and is not chosen; it is posted and
        // applied at once, inside the dialog's transaction.
        list.append();
        list.setFieldValue(QStringLiteral("dstext"), QStringLiteral("..."));
        list.setFieldValue(QStringLiteral("select1"), false);
        list.post();
        list.applyUpdates();
    });
    updateCaption();
}

void TfmComorbidDB::tbtnDeleteClick()
{
    Dataset& list = *context_.dm->fdqComorbid;
    if (!list.isOpen() || list.currentRow() < 0)
        return;
    guarded([&] {
        // applyUpdates runs only when deleteRecord returns true; otherwise nothing is applied.
        if (list.deleteRecord())
            list.applyUpdates();
    });
    // Two spaces go before the count here, one everywhere else.
    updateCaption(QStringLiteral("  "));
}

void TfmComorbidDB::tbtnCopyClick()
{
    Dataset& list = *context_.dm->fdqComorbid;
    if (!list.isOpen() || list.currentRow() < 0)
        return;
    guarded([&] {
        // A pending edit is posted first, so its values are the ones copied rather than the stored
        // ones.
        if (list.state() != Dataset::State::Browse)
            list.post();
        // The values are read before append, so they come from the source row.
        const QVector<QVariant> values = list.currentValues();
        list.append();
        // Fields are matched by position. Auto-increment columns keep the key generated for the
        // new row, and fields that are not table columns are left unset.
        for (int i = 0; i < values.size() && i < list.fieldCount(); ++i) {
            if (!list.field(i).autoIncrement && list.field(i).tableColumn)
                list.setFieldValue(i, values[i]);
        }
        list.post();
        list.applyUpdates();
    });
    updateCaption();
}

void TfmComorbidDB::sortBy(const QString& field)
{
    // One direction for both buttons: each press, of either, turns it.
    const QString direction = IsASCSort1 ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    // Example: with IsASCSort1 false, the first press sorts ASC and sets the flag; the next press,
    // on either button, sorts DESC and clears it.
    IsASCSort1 = !IsASCSort1;
    // Reopening replaces the query, so the rows and current row come from the new result; the
    // caption is not updated here.
    guarded([&] { context_.dm->fdqComorbid->open(QStringLiteral("select * from icd order by ") + field + direction); });
}

void TfmComorbidDB::tbtnSortDsClick() { sortBy(QStringLiteral("dstext")); }

void TfmComorbidDB::tbtnSortCodeClick() { sortBy(QStringLiteral("icdcode")); }

void TfmComorbidDB::selectAll(bool on)
{
    Dataset& list = *context_.dm->fdqComorbid;
    if (!list.isOpen())
        return;
    guarded([&] {
        if (list.state() != Dataset::State::Browse)
            list.post();
        const int current = list.currentRow();
        // Controls are detached while the loop moves the current row. They are reattached on both
        // the normal and the throwing path before any error reaches guarded.
        list.disableControls();
        try {
            // Each visible row is edited and posted in turn, but nothing is applied here; the
            // flags reach the database through done's applyUpdates.
            for (int r = 0; r < list.viewRowCount(); ++r) {
                list.setCurrentRow(r);
                list.edit();
                list.setFieldValue(QStringLiteral("select1"), on);
                list.post();
            }
        } catch (...) {
            list.enableControls();
            throw;
        }
        list.enableControls();
        // The row that was current before is restored if it still exists; otherwise the cursor
        // stays on the last row the loop visited.
        if (current >= 0 && current < list.viewRowCount())
            list.setCurrentRow(current);
    });
}

void TfmComorbidDB::tbtnSelAllClick() { selectAll(true); }

void TfmComorbidDB::tbtnClearClick() { selectAll(false); }

// Storing runs in order: post a pending edit, apply the change log, commit the transaction, then
// commitUpdates. commitUpdates comes only after the commit has succeeded, so an earlier failure
// leaves the edits logged.
void TfmComorbidDB::done(int result)
{
    Dataset& list = *context_.dm->fdqComorbid;
    data::Connection& connection = context_.dm->myFDConnection1;
    try {
        if (list.isOpen()) {
            if (list.state() != Dataset::State::Browse)
                list.post();
            list.applyUpdates();
        }
        if (inTransaction_) {
            connection.commit();
            inTransaction_ = false;
        }
        if (list.isOpen())
            list.commitUpdates();
    } catch (const std::exception& e) {
        // A failed apply or commit rolls the transaction back before the user is asked anything,
        // so the dialog never holds a half-finished transaction while waiting for an answer.
        if (inTransaction_)
            rollback();
        context_.messages->error(data::errorText(e));
        // If the user agrees to close without storing, the dialog closes with the rolled-back
        // transaction. Otherwise it stays open.
        if (closeWithoutStoring(context_, handbooks::unstoredQuestion(), {&list})) {
            QDialog::done(result);
            return;
        }
        // The edits stay in the list's change log; a new transaction lets "Выход" try again.
        guarded([&] {
            connection.startTransaction();
            inTransaction_ = true;
        });
        return;
    }
    QDialog::done(result);
}
