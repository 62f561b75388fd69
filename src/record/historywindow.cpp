/*
 * Builds and runs the change-history dialog: a toolbar, a grid of entries, and two text panes side
 * by side. The constructor builds the widgets, then calls load. load reads the current row and its
 * versions from the history store. For records of a known patient it also adds that patient's
 * deleted records and sorts everything newest first. fillList puts the entries in the grid and
 * selects the first row, and showChosen then picks one of four displays for it. A restore goes
 * through restoreEntry, after which load runs again so the list and panes show the new state.
 */
#include "record/historywindow.h"

#include "core/historyfields.h"
#include "core/worddiff.h"
#include "data/changehistory.h"
#include "data/datamodule.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// CSS for removed words in the chosen-version pane and for added words in the current pane. The
// legend is built from the same two strings, so it always shows the styles actually used.
const QString kRemovedStyle = QStringLiteral("background-color:#f6c1c1; text-decoration:line-through;");
const QString kAddedStyle = QStringLiteral("background-color:#bfe8bf;");

QString escapedText(const QString& text)
{
    // Escaping comes first, so the inserted <br> tags are not escaped themselves; "a<b\nc" becomes
    // "a&lt;b<br>c".
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Rebuilds one side of a word diff as HTML. Only changed pieces are wrapped in a span with the
// given style; unchanged pieces are escaped and left unstyled.
QString markedHtml(const QList<core::DiffPiece>& pieces, const QString& style)
{
    QString html;
    for (const core::DiffPiece& piece : pieces) {
        const QString text = escapedText(piece.text);
        html += piece.changed ? QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text) : text;
    }
    return html;
}

QString section(const QString& caption, const QString& body)
{
    // Only the caption is escaped here: the body must already be HTML (escaped or marked text from
    // the callers). An empty body shows a dash, so the field still gets a visible line.
    return QStringLiteral("<p><b>%1</b><br>%2</p>").arg(caption.toHtmlEscaped(), body.isEmpty() ? QStringLiteral("—") : body);
}

QString note(const QString& text) { return QStringLiteral("<p><i>%1</i></p>").arg(text.toHtmlEscaped()); }

QTextBrowser* textView(const char* name)
{
    auto* view = new QTextBrowser;
    view->setObjectName(QString::fromLatin1(name));
    // With link following off, clicking a link in the rendered text does not replace the shown
    // version.
    view->setOpenLinks(false);
    return view;
}

// Puts a caption label above the content with zero margins; the content takes all the extra
// height.
QWidget* titled(const QString& title, QWidget* content)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title));
    layout->addWidget(content, 1);
    return box;
}

}  // namespace

TfmHistory::TfmHistory(AppContext& context, data::HistoryTable table, qint64 key, qint64 patient, QWidget* parent)
    : QDialog(parent), ctx_(context), table_(table), key_(key), patient_(patient), history_(context.dm->myFDConnection1)
{
    setObjectName(QStringLiteral("fmHistory"));
    setWindowTitle(QStringLiteral("История изменений"));
    buildLayout();
    resize(960, 640);
    // load must follow buildLayout, because fillList and showChosen write into the grid, label and
    // text views that buildLayout creates.
    load();
}

void TfmHistory::buildLayout()
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarHistory"));
    tbtnRestore = addToolCommand(bar, "tbtnRestore", QStringLiteral("Восстановить"), QStringLiteral("restore"));
    tbtnRestore->setToolTip(QStringLiteral("Сделать выбранную версию текущей"));
    connect(tbtnRestore, &QToolButton::clicked, this, &TfmHistory::tbtnRestoreClick);
    connect(addToolCommand(bar, "tbtnClose", QStringLiteral("Закрыть"), QStringLiteral("exit")), &QToolButton::clicked, this,
            &QDialog::accept);

    grdVersions = new QTableWidget(0, 3, this);
    grdVersions->setObjectName(QStringLiteral("grdVersions"));
    grdVersions->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Что было"), QStringLiteral("Поля")});
    grdVersions->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdVersions->setSelectionMode(QAbstractItemView::SingleSelection);
    grdVersions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdVersions->verticalHeader()->hide();
    grdVersions->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grdVersions->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grdVersions->horizontalHeader()->setStretchLastSection(true);
    // Every change of the current cell redraws both panes, including the change fillList makes
    // when it selects the first row.
    connect(grdVersions, &QTableWidget::currentCellChanged, this, &TfmHistory::showChosen);

    lblEmpty = new QLabel(this);
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty->setWordWrap(true);

    txtVersion = textView("txtVersion");
    txtCurrent = textView("txtCurrent");
    auto* texts = new QSplitter(Qt::Horizontal);
    texts->addWidget(titled(QStringLiteral("Выбранная версия"), txtVersion));
    texts->addWidget(titled(QStringLiteral("Текущая версия"), txtCurrent));
    auto* legend = new QLabel(QStringLiteral("<span style=\"%1\">Зачёркнуто</span> — слова, которых теперь нет; "
                                             "<span style=\"%2\">выделено</span> — слова, появившиеся позже.")
                                  .arg(kRemovedStyle, kAddedStyle));

    auto* parts = new QSplitter(Qt::Vertical);
    parts->addWidget(grdVersions);
    parts->addWidget(texts);
    // A 1:2 stretch gives the text panes about two thirds of the height.
    parts->setStretchFactor(0, 1);
    parts->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(lblEmpty);
    layout->addWidget(parts, 1);
    layout->addWidget(legend);
}

QString TfmHistory::caption(const QString& column) const
{
    return table_ == data::HistoryTable::Patients ? core::patientFieldCaption(column) : core::recordFieldCaption(column);
}

QStringList TfmHistory::shownColumns() const
{
    // This list sets both the order and the set of columns shown; a column that is not in it never
    // appears in a comparison or in a whole-row view.
    return (table_ == data::HistoryTable::Patients ? data::history::patients() : data::history::records()).kept();
}

void TfmHistory::load()
{
    // The list is cleared before reading. A read that throws therefore leaves only the entries
    // collected up to that point, and fillList still runs.
    entries_.clear();
    try {
        // A key of 0 means the diary has no record, so only the patient's deleted records can be
        // listed.
        if (key_ != 0) {
            current_ = history_.current(table_, key_);
            // Versions flagged earlierOccupant belong to a row that once had the same number; they
            // are dropped.
            for (const core::Version& v : core::versionsOf(current_, history_.events(table_, key_))) {
                // Versions of a row once stored under this number are not this row's.
                if (!v.earlierOccupant)
                    entries_.append({v, {}, false});
            }
        }
        // Deleted records are added, and the list sorted, only for the records table with a known
        // patient. Patient-card versions keep the order versionsOf returns.
        if (table_ == data::HistoryTable::Records && patient_ != 0) {
            for (const data::DeletedRow& row : history_.deletedRecordsOf(patient_))
                entries_.append({{}, row, true});
            // One list newest first: versions and deletions by the time they happened.
            std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                const QString ta = a.isDeletedRecord ? a.deleted.deletedAt : a.version.event.changedAt;
                const QString tb = b.isDeletedRecord ? b.deleted.deletedAt : b.version.event.changedAt;
                return ta > tb;
            });
        }
    } catch (const std::exception& e) {
        // The error is shown, but the grid is still filled from the entries read so far.
        ctx_.messages->error(data::errorText(e));
    }
    fillList();
}

QString TfmHistory::whatHappened(const Entry& entry) const
{
    if (entry.isDeletedRecord) {
        // Names the deleted record by its dateinvest and type1 values, each in the form
        // shownFieldValue gives for display.
        return QStringLiteral("удалена запись от %1 (%2)")
            .arg(core::shownFieldValue(QStringLiteral("dateinvest"), entry.deleted.values.value(QStringLiteral("dateinvest"))),
                 core::shownFieldValue(QStringLiteral("type1"), entry.deleted.values.value(QStringLiteral("type1"))));
    }
    const bool patient = table_ == data::HistoryTable::Patients;
    switch (entry.version.event.kind) {
    case core::ChangeKind::Deleted:
        return patient ? QStringLiteral("пациент удалён") : QStringLiteral("запись удалена");
    case core::ChangeKind::Restored:
        // A restore with no field list means the whole row came back from deletion. With fields,
        // an earlier version was written over the current one.
        if (entry.version.event.fields.isEmpty())
            return patient ? QStringLiteral("пациент восстановлен") : QStringLiteral("запись восстановлена");
        return QStringLiteral("восстановлена прежняя версия");
    case core::ChangeKind::Changed:
        break;
    }
    // Changed, and any kind not listed above, falls through to the generic text.
    return QStringLiteral("изменение");
}

QString TfmHistory::changedCaptions(const Entry& entry) const
{
    // A deletion, or a record deleted alone, affects every field, so no field list is given.
    if (entry.isDeletedRecord || entry.version.event.kind == core::ChangeKind::Deleted)
        return QStringLiteral("вся запись");
    QStringList captions;
    for (const QString& field : entry.version.event.fields)
        captions << caption(field);
    return captions.isEmpty() ? QStringLiteral("—") : captions.join(QStringLiteral(", "));
}

void TfmHistory::fillList()
{
    // Dropping to zero rows first discards every old item before the grid is resized to the new
    // count.
    grdVersions->setRowCount(0);
    grdVersions->setRowCount(int(entries_.size()));
    for (int row = 0; row < entries_.size(); ++row) {
        const Entry& entry = entries_[row];
        const QString stamp = entry.isDeletedRecord ? entry.deleted.deletedAt : entry.version.event.changedAt;
        const QStringList cells = {core::shownStamp(stamp), whatHappened(entry), changedCaptions(entry)};
        for (int column = 0; column < cells.size(); ++column)
            grdVersions->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    const bool empty = entries_.isEmpty();
    lblEmpty->setVisible(empty);
    lblEmpty->setText(table_ == data::HistoryTable::Patients
                          ? QStringLiteral("Изменений нет: карточка не менялась с тех пор, как ведётся история.")
                          : QStringLiteral("Изменений нет: запись не менялась с тех пор, как ведётся история, "
                                           "удалённых записей у пациента нет."));
    // Restore is enabled only while the list has at least one entry.
    tbtnRestore->setEnabled(!empty);
    if (empty) {
        txtVersion->clear();
        txtCurrent->clear();
    } else {
        // Selecting row 0 shows the newest entry. showChosen is also called directly below, so the
        // panes are refreshed even if no cell-change signal fires; with an empty list it returns
        // at once, after the views were cleared above.
        grdVersions->setCurrentCell(0, 0);
    }
    showChosen();
}

void TfmHistory::showWhole(QTextBrowser* view, const QVariantMap& values)
{
    QString html;
    for (const QString& column : shownColumns()) {
        const QString shown = core::shownFieldValue(column, values.value(column));
        // Fields that display as empty are left out. If every field is empty, a single note is
        // shown instead of a blank pane.
        if (!shown.isEmpty())
            html += section(caption(column), escapedText(shown));
    }
    view->setHtml(html.isEmpty() ? note(QStringLiteral("Все поля пусты.")) : html);
}

void TfmHistory::showComparison(const QVariantMap& version, const QVariantMap& current)
{
    QString left, right;
    for (const QString& column : shownColumns()) {
        const QVariant was = version.value(column);
        const QVariant now = current.value(column);
        // Fields that display the same are skipped, so each pane lists only differing fields, in
        // the same order, and its sections line up with the other pane.
        if (core::sameShownValue(was, now))
            continue;
        const core::WordDiff diff =
            core::diffWords(core::shownFieldValue(column, was), core::shownFieldValue(column, now));
        left += section(caption(column), markedHtml(diff.before, kRemovedStyle));
        right += section(caption(column), markedHtml(diff.after, kAddedStyle));
    }
    // Left stays empty only when no shown column differs; both panes then show the same note.
    if (left.isEmpty()) {
        left = right = note(QStringLiteral("Эта версия совпадает с текущей."));
    }
    txtVersion->setHtml(left);
    txtCurrent->setHtml(right);
}

void TfmHistory::showChosen()
{
    const int row = grdVersions->currentRow();
    // This guards against -1, which the current row is when the list is empty, and against rows
    // outside the list.
    if (row < 0 || row >= entries_.size())
        return;
    const Entry& entry = entries_[row];
    if (entry.isDeletedRecord) {
        showWhole(txtVersion, entry.deleted.values);
        txtCurrent->setHtml(note(QStringLiteral("Запись удалена %1.").arg(core::shownStamp(entry.deleted.deletedAt))));
        return;
    }
    const core::RowState& before = entry.version.before;
    // No earlier state means this event brought the row back from deletion, so there is nothing to
    // compare with.
    if (!before) {
        txtVersion->setHtml(note(QStringLiteral("До этого события записи не было: её вернули из удалённых.")));
        if (current_)
            showWhole(txtCurrent, *current_);
        else
            txtCurrent->clear();
        return;
    }
    // No current row means the row is deleted now, so the version is shown whole with nothing
    // beside it.
    if (!current_) {
        showWhole(txtVersion, *before);
        txtCurrent->setHtml(note(QStringLiteral("Текущей версии нет: удалена.")));
        return;
    }
    showComparison(*before, *current_);
}

// Returns true only when something was written. It returns false when the user declines or there
// is nothing to restore. Store exceptions are left to the caller.
bool TfmHistory::restoreEntry(const Entry& entry)
{
    if (entry.isDeletedRecord) {
        const QString date = core::shownFieldValue(QStringLiteral("dateinvest"), entry.deleted.values.value(QStringLiteral("dateinvest")));
        if (!ctx_.messages->confirm(QStringLiteral("Восстановить удалённую запись дневника от %1?").arg(date)))
            return false;
        history_.restoreDeletedRecord(entry.deleted.deletion);
        // The key is kept so the diary can move to the record it just got back.
        restoredRecord_ = entry.deleted.key;
        return true;
    }
    if (!entry.version.before) {
        ctx_.messages->information(QStringLiteral("До этого события записи не было: восстанавливать нечего."));
        return false;
    }
    const QString stamp = core::shownStamp(entry.version.event.changedAt);
    if (!ctx_.messages->confirm(
            QStringLiteral("Сделать текущей версию, бывшую до %1? Нынешние значения останутся в истории.").arg(stamp)))
        return false;
    // restoreVersion returns false when the chosen state already matches the current one, and
    // nothing is written.
    if (!history_.restoreVersion(table_, key_, *entry.version.before)) {
        ctx_.messages->information(QStringLiteral("Выбранная версия совпадает с текущей: ничего не изменено."));
        return false;
    }
    return true;
}

void TfmHistory::tbtnRestoreClick()
{
    const int row = grdVersions->currentRow();
    if (row < 0 || row >= entries_.size()) {
        ctx_.messages->information(QStringLiteral("Выберите версию в списке."));
        return;
    }
    try {
        if (!restoreEntry(entries_[row]))
            return;
    } catch (const std::exception& e) {
        ctx_.messages->warning(data::errorText(e));
        return;
    }
    // restored_ is never reset, so the caller reloads even if later restore attempts in the same
    // window were declined.
    restored_ = true;
    // Reloading picks up the new current row and the restore event it produced, and reselects the
    // newest entry.
    load();
}
