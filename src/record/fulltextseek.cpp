/*
 * Searches the full-text index as the physician types and lists the hits page by page. Each
 * keystroke restarts a single-shot timer; runSearch then builds a FullTextSearch on the main
 * connection and hands it to FullTextHitsModel. The model fetches kPage hits at a time as the view
 * scrolls and cuts each snippet the first time it is asked for. A first page that holds the whole
 * search is counted at once; otherwise a FullTextCounter counts on the side and reports through
 * counted or failed. While the background index worker runs, a timer follows its state and
 * searches again once the index becomes ready or complete. Enter or a double click passes the
 * hit's patient and record to ctx_.openSearchHit.
 */
#include "record/fulltextseek.h"

#include "core/dates.h"
#include "core/fulltextquery.h"
#include "core/recordkinds.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "data/fulltextcount.h"
#include "record/searchindexbuild.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QAbstractTextDocumentLayout>
#include <algorithm>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kCardCaption = QStringLiteral("карта пациента");

// Draws the snippet's HTML: the words found in bold.
class SnippetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws the cell's background and selection with the text removed, and the HTML
        // is then laid out by a QTextDocument over it.
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString html = item.text;
        // Clearing the text keeps the style from drawing the raw markup under the rendered HTML.
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QTextDocument doc;
        doc.setDefaultFont(item.font);
        doc.setDocumentMargin(2);
        doc.setHtml(html);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = item.palette;
        if (item.state & QStyle::State_Selected)
            context.palette.setColor(QPalette::Text, item.palette.color(QPalette::HighlightedText));
        painter->save();
        // One line, centred in the row like the other columns.
        const qreal top = std::max<qreal>(0, (item.rect.height() - doc.size().height()) / 2);
        painter->translate(item.rect.left(), item.rect.top() + top);
        // The clip is in translated coordinates, starting at -top so that it covers exactly the
        // row's rectangle.
        painter->setClipRect(QRectF(0, -top, item.rect.width(), item.rect.height()));
        doc.documentLayout()->draw(painter, context);
        painter->restore();
    }
};

}  // namespace

void FullTextHitsModel::reset(std::unique_ptr<data::FullTextSearch> search)
{
    beginResetModel();
    search_ = std::move(search);
    typed_ = search_ ? search_->typed() : QString();
    hits_.clear();
    snippets_.clear();
    endResetModel();
    // The first page is fetched at once, so rowCount right after reset already counts those hits;
    // runSearch relies on this for selecting row 0 and for showCountOfFirstPage.
    if (canFetchMore({}))
        fetchMore({});
}

QVariant FullTextHitsModel::data(const QModelIndex& index, int role) const
{
    // Rows without a hit (possible during a reset) show nothing.
    if (!index.isValid() || index.row() >= hits_.size())
        return {};
    const data::FullTextHit& h = hits_.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Fam: return h.fam;
        case Name1: return h.name1;
        case Name2: return h.name2;
        case Date: return core::shownDate(h.date);
        // A hit that is not in a record lies in the patient card, which gets the card caption and
        // icon.
        case Kind: return h.record ? core::recordKindCaption(h.kind) : kCardCaption;
        case Snippet: return snippetAt(index.row());
        default: return {};
        }
    }
    if (role == Qt::ToolTipRole && index.column() == Snippet)
        return snippetAt(index.row());  // the whole piece when the column is too narrow
    if (role == Qt::DecorationRole && index.column() == Kind)
        return h.record ? widgets::recordKindIcon(core::recordKindIndex(h.kind)) : widgets::commandIcon(QStringLiteral("patient-card"));
    return {};
}

QVariant FullTextHitsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"Фамилия", "Имя", "Отчество", "Дата", "Тип", "Текст"};
    // Titles are indexed by section number, so their order has to follow the column numbers used
    // in data().
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

const QString& FullTextHitsModel::snippetAt(int row) const
{
    // A null entry means the snippet has not been cut yet; an empty result is stored as a non-null
    // empty string so the cutting is not repeated.
    QString& snippet = snippets_[row];
    if (snippet.isNull()) {
        snippet = core::fullTextSnippet(hits_.at(row).texts, typed_);
        if (snippet.isNull())
            snippet = QStringLiteral("");  // cut once, even when there is nothing to show
    }
    return snippet;
}

bool FullTextHitsModel::canFetchMore(const QModelIndex& parent) const
{
    // The list is flat, so only the root can fetch, and only while a search is set and not at its
    // end.
    return !parent.isValid() && search_ && !search_->atEnd();
}

void FullTextHitsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    QList<data::FullTextHit> more;
    try {
        more = search_->next(kPage);
    } catch (const std::exception& e) {
        search_.reset();  // a failing search is not asked again on every scroll
        if (onError)
            onError(data::errorText(e));
        return;
    }
    // An empty page inserts no rows, which avoids an invalid range such as first 100, last 99.
    if (more.isEmpty())
        return;
    // With 100 hits and 50 more, rows 100 through 149 are inserted.
    beginInsertRows({}, int(hits_.size()), int(hits_.size() + more.size() - 1));
    hits_ << more;
    // Resizing keeps the snippets already cut and adds null entries for the new rows.
    snippets_.resize(hits_.size());
    endInsertRows();
}

TfmFullTextSeek::TfmFullTextSeek(AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("fmFullTextSeek"));
    setWindowTitle(QStringLiteral("Поиск по тексту"));
    resize(960, 560);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* prompt = new QLabel(QStringLiteral("Слова или \"фраза\":"), this);
    edSeek = new QLineEdit(this);
    edSeek->setObjectName(QStringLiteral("edSeek"));
    edSeek->setClearButtonEnabled(true);
    edSeek->setToolTip(QStringLiteral("Слова ищутся по началу, все вместе; фраза в кавычках ищется целиком"));
    prompt->setBuddy(edSeek);
    btnBuildIndex = new QPushButton(QStringLiteral("Построить индекс"), this);
    btnBuildIndex->setObjectName(QStringLiteral("btnBuildIndex"));
    btnBuildIndex->setAutoDefault(false);
    top->addWidget(prompt);
    top->addWidget(edSeek, 1);
    top->addWidget(btnBuildIndex);
    layout->addLayout(top);

    hits = new FullTextHitsModel(this);
    // Errors while paging reach the physician as messages, since fetchMore runs from the view and
    // has no caller to report to.
    hits->onError = [this](const QString& text) { ctx_.messages->error(text); };
    DBGridEhSeek = new QTableView(this);
    DBGridEhSeek->setObjectName(QStringLiteral("DBGridEhSeek"));
    DBGridEhSeek->setModel(hits);
    DBGridEhSeek->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEhSeek->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEhSeek->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEhSeek->verticalHeader()->hide();
    DBGridEhSeek->setWordWrap(false);
    // Only the snippet column renders HTML; the other columns use the plain delegate.
    DBGridEhSeek->setItemDelegateForColumn(FullTextHitsModel::Snippet, new SnippetDelegate(DBGridEhSeek));
    QHeaderView* header = DBGridEhSeek->horizontalHeader();
    for (int c : {FullTextHitsModel::Fam, FullTextHitsModel::Name1, FullTextHitsModel::Name2})
        DBGridEhSeek->setColumnWidth(c, 110);
    DBGridEhSeek->setColumnWidth(FullTextHitsModel::Date, 80);
    DBGridEhSeek->setColumnWidth(FullTextHitsModel::Kind, 130);
    // The text column, the last one, takes whatever width remains.
    header->setStretchLastSection(true);
    layout->addWidget(DBGridEhSeek, 1);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblIndexBuild = new QLabel(this);
    lblIndexBuild->setObjectName(QStringLiteral("lblIndexBuild"));
    // The label stays hidden until showIndexState finds the index partial.
    lblIndexBuild->hide();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblCount, 1);
    bottom->addWidget(lblIndexBuild);
    layout->addLayout(bottom);
    // While the index is being built, its progress here follows it.
    tmIndexBuild_ = new QTimer(this);
    tmIndexBuild_->setObjectName(QStringLiteral("tmIndexBuild"));
    tmIndexBuild_->setInterval(kIndexWatchMs);
    connect(tmIndexBuild_, &QTimer::timeout, this, [this] {
        const bool wasReady = indexReady_;
        const bool wasPartial = indexPartial_;
        showIndexState();
        // Hits found in part of the index are searched again in the whole of it.
        if (!edSeek->text().isEmpty() && ((!wasReady && indexReady_) || (wasPartial && !indexPartial_)))
            runSearch();
    });

    tmSeek_ = new QTimer(this);
    tmSeek_->setObjectName(QStringLiteral("tmSeek"));
    // Every keystroke restarts this single-shot timer, so the search runs kTypingDelayMs after the
    // last key and not once for each key.
    tmSeek_->setSingleShot(true);
    tmSeek_->setInterval(kTypingDelayMs);
    connect(tmSeek_, &QTimer::timeout, this, &TfmFullTextSeek::runSearch);
    counter_ = new data::FullTextCounter(this);
    connect(counter_, &data::FullTextCounter::counted, this, &TfmFullTextSeek::showCount);
    // When counting fails, the rows loaded so far are given as a lower bound together with the
    // reason.
    connect(counter_, &data::FullTextCounter::failed, this, [this](const QString& text) {
        lblCount->setText(QStringLiteral("Найдено: не менее %1; подсчёт не удался: %2").arg(hits->rowCount()).arg(text));
    });
    connect(edSeek, &QLineEdit::textChanged, this, &TfmFullTextSeek::edSeekChange);
    // Enter in the search field opens the current hit, or the first one when none is current.
    connect(edSeek, &QLineEdit::returnPressed, this, [this] { openHit(); });
    connect(btnBuildIndex, &QPushButton::clicked, this, &TfmFullTextSeek::btnBuildIndexClick);
    connect(DBGridEhSeek, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { openHit(i.row()); });
    // The filter catches Enter on the grid; see eventFilter.
    DBGridEhSeek->installEventFilter(this);
}

TfmFullTextSeek::~TfmFullTextSeek() = default;

void TfmFullTextSeek::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The index state is read anew on every showing, since the worker may have finished or started
    // while the window was hidden.
    showIndexState();
    edSeek->setFocus();
    // Selecting all means typing straight away replaces the previous query.
    edSeek->selectAll();
}

void TfmFullTextSeek::showIndexState()
{
    const data::SearchIndexWorker::Status status = ctx_.dm->searchIndex.status();
    const QString progress = searchIndexProgressText(status);
    // An empty progress text means the worker is not building right now.
    const bool building = !progress.isEmpty();
    indexReady_ = hasFullTextIndex(ctx_.dm->myFDConnection1);
    // A build stopped short (a full disk, a read-only file): what is in the index is found.
    const bool unfinished = !building && fullTextIndexUnfinished(ctx_.dm->myFDConnection1);
    if (building)
        lblIndexBuild->setText(progress + QStringLiteral(" — индекс строится, найдётся только то, что уже в нём"));
    else if (unfinished && indexReady_)
        lblIndexBuild->setText(QStringLiteral("Индекс поиска построен не полностью, найдётся только то, что уже в нём"));
    // The results are partial either while the build runs or after a build that stopped with
    // something already indexed.
    indexPartial_ = building || (unfinished && indexReady_);
    lblIndexBuild->setVisible(indexPartial_);
    // The build button appears only for an unfinished index and can be pressed only with an open
    // connection.
    btnBuildIndex->setVisible(unfinished);
    btnBuildIndex->setEnabled(unfinished && ctx_.dm->myFDConnection1.isOpen());
    // Polling goes on while the worker still runs even after the progress text has emptied, so its
    // end is noticed and the search rerun.
    if (building || ctx_.dm->searchIndex.running())
        tmIndexBuild_->start();
    else
        tmIndexBuild_->stop();
    // Without an index no search is kept, and the count label tells how to get one.
    if (!indexReady_) {
        hits->reset(nullptr);
        lblCount->setText(building ? QStringLiteral("Индекс поиска строится…")
                                   : QStringLiteral("Индекс поиска ещё не построен: нажмите «Построить индекс»"));
    } else if (lblCount->text().startsWith(QStringLiteral("Индекс"))) {
        lblCount->clear();
    }
}

void TfmFullTextSeek::edSeekChange()
{
    counter_->cancel();  // the count of the text before the change
    tmSeek_->start();
}

void TfmFullTextSeek::runSearch()
{
    // runSearch is also called from the index watcher, so a pending typing timer is stopped to
    // keep the same search from running twice.
    tmSeek_->stop();
    counter_->cancel();
    // The index is checked again before giving up, since it may have appeared since the last poll.
    if (!indexReady_) {
        showIndexState();
        if (!indexReady_)
            return;
    }
    try {
        auto search = std::make_unique<data::FullTextSearch>(ctx_.dm->myFDConnection1.handle(), edSeek->text());
        // A query with no searchable words clears the list instead of searching.
        if (search->isEmpty()) {
            hits->reset(nullptr);
            lblCount->clear();
            return;
        }
        hits->reset(std::move(search));
        // Selecting the first hit lets Enter open it at once.
        if (hits->rowCount() > 0)
            DBGridEhSeek->selectRow(0);
        showCountOfFirstPage();
    } catch (const std::exception& e) {
        hits->reset(nullptr);
        lblCount->clear();
        ctx_.messages->error(data::errorText(e));
    }
}

void TfmFullTextSeek::showCountOfFirstPage()
{
    // A search that fits its first page is counted already; a bigger one is counted on the
    // side, so the hits are on the screen without waiting for the count.
    if (!hits->canFetchMore({})) {
        // The model's whole result is already loaded, so its row count is the exact total.
        showCount(hits->rowCount());
        return;
    }
    lblCount->setText(QStringLiteral("Найдено: не менее %1, идёт подсчёт…").arg(hits->rowCount()));
    // The counter is given the database path and the typed text, and not the open handle.
    counter_->start(ctx_.dm->myFDConnection1.path(), edSeek->text());
}

void TfmFullTextSeek::showCount(qint64 count) { lblCount->setText(QStringLiteral("Найдено: %1").arg(count)); }

void TfmFullTextSeek::btnBuildIndexClick()
{
    if (ctx_.dm->myFDConnection1.isReadOnly()) {
        ctx_.messages->warning(QStringLiteral("База данных открыта только для чтения: индекс поиска не построить"));
        return;
    }
    tmSeek_->stop();
    counter_->cancel();  // the old count is of the index being built anew
    // The worker is started, and showIndexState then starts the watch timer because the worker is
    // running.
    ctx_.dm->searchIndex.start();
    showIndexState();
}

void TfmFullTextSeek::openHit(int row)
{
    // The default row -1 means the current row, or the first row when none is current.
    if (row < 0)
        row = DBGridEhSeek->currentIndex().isValid() ? DBGridEhSeek->currentIndex().row() : 0;
    // Nothing happens beyond the last row or when no handler for opening hits is set.
    if (row >= hits->rowCount() || !ctx_.openSearchHit)
        return;
    const data::FullTextHit hit = hits->hit(row);
    ctx_.openSearchHit(hit.patient, hit.record);
}

bool TfmFullTextSeek::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGridEhSeek && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter on the grid is handled here and not passed on, so it opens the hit and does not
        // reach the view or the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openHit();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
