/*
 * Builds the read-only pieces that the handbook browsers share: grids that own their model, a
 * first/last navigator, a memo that follows one field of a dataset's current row, and the vertical
 * layout that stacks three grids, the navigator, the memo and a status line. Failures from the
 * model and the view link go to the message service; the memo ignores its own read errors.
 */
#include "handbooks/handbookgrid.h"

#include "data/dataset.h"
#include "handbooks/datasetnavigator.h"
#include "data/dberror.h"
#include "widgets/appcontext.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace handbooks {

QTableView* makeGrid(AppContext& context, data::DatasetModel* model, const char* name, bool readOnly)
{
    auto* grid = new QTableView;
    grid->setObjectName(QString::fromLatin1(name));
    // The grid owns the model, and the model is destroyed with it.
    model->setParent(grid);
    model->setReadOnly(readOnly);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    if (readOnly)
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each row is one line of the grid's font plus 6 pixels.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    // The link is a child of the grid and lives as long as it does.
    auto* link = new data::DatasetViewLink(grid, model);
    QObject::connect(link, &data::DatasetViewLink::failed, grid,
                     [&context](const QString& message) { context.messages->error(message); });
    QObject::connect(model, &data::DatasetModel::failed, grid,
                     [&context](const QString& message) { context.messages->error(message); });
    return grid;
}

QTableView* makeGrid(AppContext& context, data::Dataset& dataset, const QList<data::DatasetModel::Column>& columns,
                     const char* name)
{
    auto* model = new data::DatasetModel(dataset);
    model->setColumns(columns);
    return makeGrid(context, model, name);
}

QWidget* makeNavigator(AppContext& context, data::Dataset& dataset, const char* name)
{
    auto* navigator = new DatasetNavigator(context, dataset, DatasetNavigator::First | DatasetNavigator::Last);
    navigator->setObjectName(QString::fromLatin1(name));
    return navigator;
}

QPlainTextEdit* makeFieldMemo(data::Dataset& dataset, const QString& field, const char* name)
{
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    // The guard makes a late call to `show` do nothing once the memo is gone.
    QPointer<QPlainTextEdit> guard(memo);
    auto show = [guard, &dataset, field] {
        if (!guard)
            return;
        QString text;
        try {
            // A closed dataset or a missing current row shows an empty memo.
            if (dataset.isOpen() && dataset.currentRow() >= 0)
                text = dataset.asString(field);
        } catch (const std::exception&) {
            // The grid beside it reports what went wrong with the rows.
        }
        // The text is set only when it differs, since setPlainText resets the caret and the scroll
        // position on each call.
        if (guard->toPlainText() != text)
            guard->setPlainText(text);
    };
    QObject::connect(&dataset, &data::Dataset::currentRowChanged, memo, show);
    QObject::connect(&dataset, &data::Dataset::dataReset, memo, show);
    QObject::connect(&dataset, &data::Dataset::rowChanged, memo, show);
    QObject::connect(&dataset, &data::Dataset::rowRemoved, memo, show);
    QObject::connect(&dataset, &data::Dataset::stateChanged, memo, show);  // rows are read before it opens
    // The first fill, so the memo is right before any signal arrives.
    show();
    return memo;
}

void layOutBrowser(QWidget* window, QToolBar* bar, QTableView* first, QTableView* second, QWidget* navigator,
                   QTableView* third, QPlainTextEdit* memo, QLabel*& status)
{
    // The memo is capped at four lines of its own font.
    memo->setMaximumHeight(memo->fontMetrics().height() * 4);
    auto* lastPane = new QWidget;
    auto* lastLayout = new QVBoxLayout(lastPane);
    lastLayout->setContentsMargins(0, 0, 0, 0);
    lastLayout->addWidget(navigator);
    lastLayout->addWidget(third, 1);
    lastLayout->addWidget(memo);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(first);
    splitter->addWidget(second);
    splitter->addWidget(lastPane);
    // The heights are shared 2 : 2 : 3, so the last pane, holding the navigator and memo, gets the
    // most room.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 2);
    splitter->setStretchFactor(2, 3);

    // The label is owned by the window's layout once it is added below.
    status = new QLabel(QStringLiteral("  Нажмите два раза левую кнопку мышки для записи кода МКБ."));
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setFrameShape(QFrame::StyledPanel);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(status);
}

}  // namespace handbooks
