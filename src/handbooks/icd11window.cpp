/*
 * Browses ICD-11 through three grids over fdqICD110, fdqICD111 and fdqICD112, keyed by chapter
 * number, code range and code. A navigator and a title memo work on fdqICD112. The copy commands
 * take the code or cleaned title of fdqICD112's current row through the shared clipboard helpers.
 * The search button calls whatever setSearchWindow supplied and is disabled until then. Each
 * program-initiated showing locates chapter "11" in fdqICD110. Nothing is edited or stored here.
 */
#include "handbooks/icd11window.h"

#include "data/datamodule.h"
#include "data/dberror.h"
#include "handbooks/handbookgrid.h"
#include "handbooks/icd11clipboard.h"
#include "handbooks/icd11about.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfmICD11::TfmICD11(AppContext& context, QWidget* parent) : QDialog(parent), context_(context)
{
    setObjectName(QStringLiteral("fmICD11"));
    setWindowTitle(QStringLiteral("МКБ-11"));
    TdmDoctor& dm = *context.dm;

    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    tbtnCode = addToolCommand(bar, "tbtnCode", QStringLiteral("Копировать код"), QStringLiteral("copy"));
    tbtnCopyDisease = addToolCommand(bar, "tbtnCopyDisease", QStringLiteral("Копировать текст "),
                                     QStringLiteral("copy-to-buffer"));
    tbtnICD11seek = addToolCommand(bar, "tbtnICD11seek", QStringLiteral("Поиск"), QStringLiteral("search"));
    tbtnAboutICD = addToolCommand(bar, "tbtnAboutICD", QStringLiteral("О классификации"), QStringLiteral("about"));
    bar->addSeparator();
    tbtnExit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));
    // Enabled only once setSearchWindow hands over a non-empty callback.
    tbtnICD11seek->setEnabled(false);

    const QString code = QStringLiteral("Код");
    const QString title = QStringLiteral("Название");
    DBGridEh1 = handbooks::makeGrid(context, *dm.fdqICD110, {{QStringLiteral("chapterno"), code}, {QStringLiteral("title"), title}},
                                    "DBGridEh1");
    DBGridEh2 = handbooks::makeGrid(context, *dm.fdqICD111, {{QStringLiteral("coderange"), code}, {QStringLiteral("title"), title}},
                                    "DBGridEh2");
    DBGridEh3 = handbooks::makeGrid(context, *dm.fdqICD112, {{QStringLiteral("code"), code}, {QStringLiteral("title"), title}},
                                    "DBGridEh3");
    // Code columns share one width; the titles take the rest.
    for (QTableView* grid : {DBGridEh1, DBGridEh2, DBGridEh3})
        grid->setColumnWidth(0, 130);
    // The memo shows the full title of the selected entity, which the grid column may cut.
    DBMemo1 = handbooks::makeFieldMemo(*dm.fdqICD112, QStringLiteral("title"), "DBMemo1");
    handbooks::layOutBrowser(this, bar, DBGridEh1, DBGridEh2, handbooks::makeNavigator(context, *dm.fdqICD112, "DBNavigator1"),
                             DBGridEh3, DBMemo1, StatusBar1);

    connect(tbtnCode, &QToolButton::clicked, this, &TfmICD11::tbtnCodeClick);
    // A double-click copies the code, as the code button does.
    connect(DBGridEh3, &QTableView::doubleClicked, this, &TfmICD11::tbtnCodeClick);
    connect(tbtnCopyDisease, &QToolButton::clicked, this, &TfmICD11::tbtnCopyDiseaseClick);
    connect(tbtnICD11seek, &QToolButton::clicked, this, &TfmICD11::tbtnICD11seekClick);
    connect(tbtnAboutICD, &QToolButton::clicked, this, &TfmICD11::tbtnAboutICDClick);
    connect(tbtnExit, &QToolButton::clicked, this, &QDialog::accept);
    resize(900, 720);
}

void TfmICD11::setSearchWindow(std::function<void()> show)
{
    showSearch_ = std::move(show);
    // Passing an empty function disables the button again.
    tbtnICD11seek->setEnabled(bool(showSearch_));
}

void TfmICD11::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Window-system showings, such as un-minimizing, keep the current chapter instead of jumping
    // back.
    if (!event->spontaneous())
        FormShow();
}

void TfmICD11::FormShow()
{
    data::Dataset& chapters = *context_.dm->fdqICD110;
    try {
        // The chapter number is looked up as text. A closed dataset or a missing chapter leaves
        // the list where it was, and locate's result is not used.
        if (chapters.isOpen())
            chapters.locate(QStringLiteral("chapterno"), QStringLiteral("11"));
    } catch (const std::exception& e) {
        context_.messages->error(data::errorText(e));
    }
}

void TfmICD11::tbtnCodeClick() { handbooks::copyIcd11Code(context_, *context_.dm->fdqICD112); }

void TfmICD11::tbtnCopyDiseaseClick() { handbooks::copyIcd11Title(context_, *context_.dm->fdqICD112); }

void TfmICD11::tbtnICD11seekClick()
{
    // Without a callback the click does nothing.
    if (showSearch_)
        showSearch_();
}

void TfmICD11::tbtnAboutICDClick()
{
    // A fresh note on the stack, destroyed when its modal run ends.
    TfmICD11about about(this);
    about.exec();
}
