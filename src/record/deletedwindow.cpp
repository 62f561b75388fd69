/*
 * A dialog that lists deleted patients from the change history in a read-only grid and restores
 * the one the user picks. load() reads the list into rows_ and mirrors it into the grid row by
 * row, so grid row n is rows_[n]. A read error shows a message and leaves the list empty.
 * Restoring asks for confirmation, asks the history to bring back that deletion, stores the
 * returned patient number and accepts. If restoring fails, a warning is shown and the list is
 * reloaded.
 */
#include "record/deletedwindow.h"

#include "core/historyfields.h"
#include "data/datamodule.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Joins the trimmed, non-empty name parts with spaces. For example, parts "A", "" and " B " give
// "A B", and no parts at all give "(без фамилии)".
QString fullName(const QVariantMap& values)
{
    QStringList parts;
    for (const char* column : {"fam", "name1", "name2"}) {
        const QString part = values.value(QString::fromLatin1(column)).toString().trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("(без фамилии)") : parts.join(QLatin1Char(' '));
}

}  // namespace

TfmDeleted::TfmDeleted(AppContext& context, QWidget* parent)
    : QDialog(parent), ctx_(context), history_(context.dm->myFDConnection1)
{
    setObjectName(QStringLiteral("fmDeleted"));
    setWindowTitle(QStringLiteral("Удалённые пациенты"));
    buildLayout();
    resize(760, 460);
    // The list is read once here; after that, only a failed restore reads it again.
    load();
}

void TfmDeleted::buildLayout()
{
    auto* bar = new QToolBar(this);
    tbtnRestore = addToolCommand(bar, "tbtnRestore", QStringLiteral("Восстановить"), QStringLiteral("restore"));
    tbtnRestore->setToolTip(QStringLiteral("Вернуть пациента с прежним номером и всеми записями дневника"));
    connect(tbtnRestore, &QToolButton::clicked, this, &TfmDeleted::tbtnRestoreClick);
    connect(addToolCommand(bar, "tbtnClose", QStringLiteral("Закрыть"), QStringLiteral("exit")), &QToolButton::clicked, this,
            &QDialog::reject);

    grdDeleted = new QTableWidget(0, 5, this);
    grdDeleted->setObjectName(QStringLiteral("grdDeleted"));
    grdDeleted->setHorizontalHeaderLabels({QStringLiteral("Удалён"), QStringLiteral("Пациент"), QStringLiteral("День рождения"),
                                           QStringLiteral("Записей дневника"), QStringLiteral("Номер")});
    grdDeleted->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDeleted->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDeleted->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDeleted->verticalHeader()->hide();
    grdDeleted->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdDeleted->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A double-click runs the same restore on the grid's current row.
    connect(grdDeleted, &QTableWidget::cellDoubleClicked, this, &TfmDeleted::tbtnRestoreClick);

    lblEmpty = new QLabel(QStringLiteral("Удалённых пациентов нет."), this);
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(lblEmpty);
    layout->addWidget(grdDeleted, 1);
}

void TfmDeleted::load()
{
    try {
        rows_ = history_.deletedPatients();
    } catch (const std::exception& e) {
        rows_.clear();
        ctx_.messages->error(data::errorText(e));
    }
    // Dropping to zero rows first removes every old item before the new count is set.
    grdDeleted->setRowCount(0);
    grdDeleted->setRowCount(int(rows_.size()));
    for (int row = 0; row < rows_.size(); ++row) {
        const data::DeletedRow& d = rows_[row];
        const QStringList cells = {core::shownStamp(d.deletedAt), fullName(d.values),
                                   core::shownFieldValue(QStringLiteral("birthday"), d.values.value(QStringLiteral("birthday"))),
                                   QString::number(d.records),
                                   d.numberTaken ? QStringLiteral("%1 (занят другим)").arg(d.key) : QString::number(d.key)};
        for (int column = 0; column < cells.size(); ++column)
            grdDeleted->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    lblEmpty->setVisible(rows_.isEmpty());
    // With nothing listed, the restore button is disabled and the empty-list label shows instead.
    tbtnRestore->setEnabled(!rows_.isEmpty());
    if (!rows_.isEmpty())
        grdDeleted->setCurrentCell(0, 0);
}

void TfmDeleted::tbtnRestoreClick()
{
    const int row = grdDeleted->currentRow();
    // currentRow is -1 when nothing is selected, and the bound check also keeps the index inside
    // rows_.
    if (row < 0 || row >= rows_.size()) {
        ctx_.messages->information(QStringLiteral("Выберите пациента в списке."));
        return;
    }
    const data::DeletedRow& d = rows_[row];
    if (!ctx_.messages->confirm(QStringLiteral("Восстановить пациента %1 (номер %2) и записи дневника, удалённые вместе с ним (%3)?")
                                    .arg(fullName(d.values)).arg(d.key).arg(d.records)))
        return;
    try {
        restoredPatient_ = history_.restoreDeletedPatient(d.deletion);
    } catch (const std::exception& e) {
        ctx_.messages->warning(data::errorText(e));
        // The list is read again so that it matches the database after the failed attempt.
        load();
        return;
    }
    // Accepting lets the caller read restoredPatient() and make that patient current.
    accept();
}
