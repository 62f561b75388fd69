#include "handbooks/internetadresswindow.h"

#include "core/addressbook.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "handbooks/datasetnavigator.h"
#include "handbooks/handbookparts.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/openeditors.h"
#include "widgets/toolcommand.h"

#include <QHeaderView>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfmInternetAdress1::TfmInternetAdress1(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context), transaction_(context, *context.dm->fdqAdress)
{
    setObjectName(QStringLiteral("fmInternetAdress1"));
    setWindowTitle(QStringLiteral("Адреса Интернета"));
    data::Dataset& links = *context.dm->fdqAdress;

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(20, 20));
    QToolButton* add = addToolCommand(bar, "tbtnAdd", QStringLiteral("Добавить"), QStringLiteral("add-record"));
    QToolButton* del = addToolCommand(bar, "tbtnDel", QStringLiteral("Удалить"), QStringLiteral("delete-record"));
    for (QToolButton* b : {add, del})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(add, &QToolButton::clicked, this, &TfmInternetAdress1::tbtnAddClick);
    connect(del, &QToolButton::clicked, this, &TfmInternetAdress1::tbtnDelClick);
    QToolButton* internet = addToolCommand(bar, "btnInternet", QStringLiteral("Интернет"), QStringLiteral("internet"));
    connect(internet, &QToolButton::clicked, this, &TfmInternetAdress1::btnInternetClick);
    bar->addSeparator();
    QToolButton* exit = addToolCommand(bar, "tbtnExit", QStringLiteral("Выход"), QStringLiteral("exit"));
    connect(exit, &QToolButton::clicked, this, &QDialog::accept);

    DBGridEh1 = handbooks::makeGrid(context, links,
                                    {{QStringLiteral("full_name_"), QStringLiteral("Название")},
                                     {QStringLiteral("adress"), QStringLiteral("Адрес")}},
                                    "DBGridEh1", this);
    DBGridEh1->setColumnWidth(0, 340);
    DBGridEh1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);

    DBNavigator1 = new DatasetNavigator(context, links, DatasetNavigator::First | DatasetNavigator::Last, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setHint(DatasetNavigator::First, QStringLiteral("Первая "));
    DBNavigator1->setHint(DatasetNavigator::Last, QStringLiteral("Последняя"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(DBNavigator1);
    resize(720, 460);
}

TfmInternetAdress1::~TfmInternetAdress1()
{
    // Destroyed without being closed (the program ends): the work is stored all the same.
    transaction_.commit();
}

void TfmInternetAdress1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmInternetAdress1::FormShow()
{
    // Nothing is held open while the physician reads: the changes are stored in one short
    // transaction when the window is left.
    transaction_.begin(true);
    DBGridEh1->setFocus();
}

void TfmInternetAdress1::done(int result)
{
    if (!FormClose())
        return;
    QDialog::done(result);
}

bool TfmInternetAdress1::FormClose()
{
    return handbooks::storeOnLeave(this, transaction_);
}


void TfmInternetAdress1::tbtnAddClick()
{
    data::Dataset& links = *context_.dm->fdqAdress;
    if (!handbooks::run(context_, this, [&links] { links.append(); }))
        return;
    const QModelIndex title = DBGridEh1->model()->index(links.currentRow(), 0);
    DBGridEh1->setCurrentIndex(title);
    DBGridEh1->setFocus();
    DBGridEh1->edit(title);
}

void TfmInternetAdress1::tbtnDelClick()
{
    data::Dataset& links = *context_.dm->fdqAdress;
    handbooks::run(context_, this, [&links] {
        if (links.currentRow() >= 0)
            links.deleteRecord();
    });
}

void TfmInternetAdress1::btnInternetClick()
{
    widgets::commitOpenEditors(this);
    if (context_.dm->fdqAdress->currentRow() < 0) {
        context_.messages->information(QStringLiteral("Адрес не выбран."));
        return;
    }
    handbooks::openAddress(context_, core::webAddress(handbooks::currentText(*context_.dm->fdqAdress,
                                                                             QStringLiteral("adress"))));
}
