/*
 * Searches ICD-11 through a data::Icd11Search object built on the connection and fdqICD113, so the
 * results land in that dataset. The title part and code part are each turned into a
 * containsPattern before being passed to run. A search runs on every program-initiated showing, on
 * the find button and on Return in either input. The grid and a title memo show the results, and
 * the copy commands take the code or cleaned title of the current result row. A failed search
 * shows its message and returns false. There is no done override, so closing stores nothing.
 */
#include "handbooks/icd11seek.h"

#include "core/icdsearch.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "data/icd11search.h"
#include "handbooks/handbookgrid.h"
#include "handbooks/icd11clipboard.h"
#include "widgets/appcontext.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfmICD11seek::TfmICD11seek(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context),
      search_(std::make_unique<data::Icd11Search>(context.dm->myFDConnection1, *context.dm->fdqICD113))
{
    setObjectName(QStringLiteral("fmICD11seek"));
    setWindowTitle(QStringLiteral("Поиск в МКБ-11"));
    TdmDoctor& dm = *context.dm;

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbtnCode = addToolCommand(bar, "tbtnCode", QStringLiteral("Копировать код"), QStringLiteral("copy"));
    tbtnCopyDisease = addToolCommand(bar, "tbtnCopyDisease", QStringLiteral("Копировать текст "),
                                     QStringLiteral("copy-to-buffer"));
    bar->addSeparator();
    tbtnExit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));

    // The query starts filled with the same sample as its placeholder, so the first showing
    // already lists results.
    edQuery = new QLineEdit(QStringLiteral("стенокардия"));
    edQuery->setObjectName(QStringLiteral("edQuery"));
    edQuery->setPlaceholderText(QStringLiteral("стенокардия"));
    edCode = new QLineEdit;
    edCode->setObjectName(QStringLiteral("edCode"));
    edCode->setPlaceholderText(QStringLiteral("код"));
    edCode->setMaximumWidth(160);
    sbtnTitlePage = new QToolButton;
    sbtnTitlePage->setObjectName(QStringLiteral("sbtnTitlePage"));
    sbtnTitlePage->setIcon(widgets::commandIcon(QStringLiteral("search")));
    sbtnTitlePage->setText(QStringLiteral("Найти"));
    sbtnTitlePage->setToolTip(QStringLiteral("Найти"));
    sbtnTitlePage->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto* inputs = new QGridLayout;
    inputs->addWidget(new QLabel(QStringLiteral("Заболевание")), 0, 0);
    inputs->addWidget(new QLabel(QStringLiteral("Код")), 0, 1);
    inputs->addWidget(edQuery, 1, 0);
    inputs->addWidget(edCode, 1, 1);
    inputs->addWidget(sbtnTitlePage, 1, 2);
    // Only the query column grows; the code input keeps its narrow width.
    inputs->setColumnStretch(0, 1);

    DBGridEh3 = handbooks::makeGrid(context, *dm.fdqICD113,
                                    {{QStringLiteral("code"), QStringLiteral("Код")},
                                     {QStringLiteral("title"), QStringLiteral("Название")}},
                                    "DBGridEh3");
    DBGridEh3->setColumnWidth(0, 130);
    DBMemo1 = handbooks::makeFieldMemo(*dm.fdqICD113, QStringLiteral("title"), "DBMemo1");
    // The memo is limited to about four text lines so the grid keeps most of the height.
    DBMemo1->setMaximumHeight(DBMemo1->fontMetrics().height() * 4);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addLayout(inputs);
    layout->addWidget(handbooks::makeNavigator(context, *dm.fdqICD113, "DBNavigator1"));
    layout->addWidget(DBGridEh3, 1);
    layout->addWidget(DBMemo1);

    connect(sbtnTitlePage, &QToolButton::clicked, this, &TfmICD11seek::sbtnTitlePageClick);
    // Return in either input searches with both inputs together.
    connect(edQuery, &QLineEdit::returnPressed, this, &TfmICD11seek::sbtnTitlePageClick);
    connect(edCode, &QLineEdit::returnPressed, this, &TfmICD11seek::sbtnTitlePageClick);
    connect(tbtnCode, &QToolButton::clicked, this, &TfmICD11seek::tbtnCodeClick);
    // A double-click on a result copies its code, like the code button.
    connect(DBGridEh3, &QTableView::doubleClicked, this, &TfmICD11seek::tbtnCodeClick);
    connect(tbtnCopyDisease, &QToolButton::clicked, this, &TfmICD11seek::tbtnCopyDiseaseClick);
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::accept);
    resize(820, 640);
}

// Defined here, where data::Icd11Search is complete, as std::unique_ptr needs for destroying it.
TfmICD11seek::~TfmICD11seek() = default;

void TfmICD11seek::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        search();
}

bool TfmICD11seek::search()
{
    try {
        // A failing search throws out of run before true is returned; the catch turns it into a
        // shown error and false.
        search_->run(core::containsPattern(edQuery->text()), core::containsPattern(edCode->text()));
    } catch (const std::exception& e) {
        context_.messages->error(data::errorText(e));
        return false;
    }
    return true;
}

// The click ignores the result; the message has already been shown.
void TfmICD11seek::sbtnTitlePageClick() { search(); }

void TfmICD11seek::tbtnCodeClick() { handbooks::copyIcd11Code(context_, *context_.dm->fdqICD113); }

void TfmICD11seek::tbtnCopyDiseaseClick() { handbooks::copyIcd11Title(context_, *context_.dm->fdqICD113); }
