/*
 * Lists the `fcenter` rows in a grid whose second column draws the centre's mark through
 * `CentreMarkDelegate`, with a command bar and a first/last navigator, all working on the shared
 * dataset `context.dm->fdqCenter`. Each dataset call goes through `handbooks::run`, whose result
 * decides whether the next step runs. Every opening reloads the standing order and resets both
 * sort directions; the card opened from the list edits the current row, and the list resumes
 * editing that row afterwards.
 */
#include "handbooks/centerlistwindow.h"

#include "data/datamodule.h"
#include "data/dberror.h"
#include "handbooks/centermarks.h"
#include "handbooks/centerwindow.h"
#include "handbooks/datasetnavigator.h"
#include "handbooks/handbookparts.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/openeditors.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The standing order of the list: by mark, then by name.
const QString kStandingSql = QStringLiteral("select * from fcenter order by flag, hospital");
}

TfmCenter1::TfmCenter1(AppContext& context, QWidget* parent)
    : HandbookDialog(context, *context.dm->fdqCenter, parent)
{
    setObjectName(QStringLiteral("fmCenter1"));
    setWindowTitle(QStringLiteral("Медицинские учреждения"));
    data::Dataset& centres = *context.dm->fdqCenter;

    QToolBar* bar = handbooks::makeCommandBar(
        this, {{"tbtnInfo", "Информация", "patient-card", [this] { tbtnInfoClick(); }},
               {"tbtnAdd", "Добавить", "add-record", [this] { tbtnAddClick(); }},
               {"tbtnDelete", "Удалить", "delete-record", [this] { tbtnDeleteClick(); }},
               {"tbtnSortHosp", "", "sort-name", [this] { tbtnSortHospClick(); }},
               {"tbtnFlag", "", "sort-type", [this] { tbtnFlagClick(); }},
               {"tbtnCenter", "Информация о больнице в буффер", "copy-to-buffer", [this] { tbtnCenterClick(); }}});

    DBGridEh1 = handbooks::makeGrid(context, centres,
                                    {{QStringLiteral("hospital"), QStringLiteral("Лечебное учреждение")},
                                     {QStringLiteral("flag"), QString()}},
                                    "DBGridEh1", this);
    // Column 1 holds the mark: the delegate draws its icon and edits it with a combo box.
    DBGridEh1->setItemDelegateForColumn(1, new CentreMarkDelegate(DBGridEh1));
    DBGridEh1->horizontalHeader()->setStretchLastSection(false);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    DBGridEh1->setColumnWidth(1, 64);
    // Double click is left out of the edit triggers because it opens the card instead.
    DBGridEh1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                               | QAbstractItemView::AnyKeyPressed);
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this] { tbtnInfoClick(); });

    DBNavigator1 = new DatasetNavigator(context, centres, DatasetNavigator::First | DatasetNavigator::Last, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(DBNavigator1);
    resize(720, 520);
}

void TfmCenter1::FormShow()
{
    // Both directions reset, so the first sort of each opening is ascending.
    IsASCSort1 = false;
    IsASCSort = false;
    // Each opening starts from the standing order.
    if (!handbooks::run(context_, this, [this] { context_.dm->fdqCenter->open(kStandingSql); }))
        return;
    // The base showing runs only when the reload succeeded.
    HandbookDialog::FormShow();
    DBGridEh1->setFocus();
}

void TfmCenter1::showCard()
{
    // The card works on the current row of the same dataset and is modal.
    TfmCenter card(context_, this);
    card.exec();
    // The grid shows what the card changed, and the list goes on editing that row.
    handbooks::run(context_, this, [this] { context_.dm->fdqCenter->edit(); });
}

void TfmCenter1::tbtnInfoClick()
{
    // A negative row means the dataset has no current record.
    if (context_.dm->fdqCenter->currentRow() < 0) {
        context_.messages->information(QStringLiteral("Учреждение не выбрано."));
        return;
    }
    showCard();
}

void TfmCenter1::tbtnAddClick()
{
    // The card opens on the new row only when the append succeeded.
    if (handbooks::run(context_, this, [this] { context_.dm->fdqCenter->append(); }))
        showCard();
}

void TfmCenter1::tbtnDeleteClick() { handbooks::deleteCurrent(context_, this, *context_.dm->fdqCenter); }

// The direction flips only when the reload succeeded: false sorts ascending and becomes true, so
// the next click sorts descending; `column` goes into the SQL text as given.
void TfmCenter1::sortBy(const QString& column, bool& descending)
{
    const QString sql = QStringLiteral("select * from fcenter order by ") + column
                      + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    // Re-opening stores the pending changes first.
    if (handbooks::run(context_, this, [&] { context_.dm->fdqCenter->open(sql); }))
        descending = !descending;
}

void TfmCenter1::tbtnSortHospClick() { sortBy(QStringLiteral("hospital"), IsASCSort1); }

void TfmCenter1::tbtnFlagClick() { sortBy(QStringLiteral("flag"), IsASCSort); }

void TfmCenter1::tbtnCenterClick()
{
    // Values still in an open cell editor are committed first, so the copy holds what is on
    // screen.
    widgets::commitOpenEditors(this);
    copyCentreContactLine(context_);
}
