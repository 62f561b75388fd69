/*
 * A handbook window over the fdqAdress dataset: a grid of names and web addresses, a command bar
 * to add, delete and open the current address, and a navigator that offers only the first and last
 * record. The base HandbookDialog is built on the same dataset. The add and delete commands hand
 * that dataset to shared handbooks helpers. The open command first commits any open cell editor,
 * then reads the current row's address.
 */
#include "handbooks/internetadresswindow.h"

#include "core/addressbook.h"
#include "data/datamodule.h"
#include "data/dberror.h"
#include "handbooks/datasetnavigator.h"
#include "handbooks/handbookparts.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/openeditors.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

TfmInternetAdress1::TfmInternetAdress1(AppContext& context, QWidget* parent)
    : HandbookDialog(context, *context.dm->fdqAdress, parent)
{
    setObjectName(QStringLiteral("fmInternetAdress1"));
    setWindowTitle(QStringLiteral("Адреса Интернета"));
    data::Dataset& links = *context.dm->fdqAdress;

    QToolBar* bar = handbooks::makeCommandBar(
        this, {{"tbtnAdd", "Добавить", "add-record", [this] { tbtnAddClick(); }},
               {"tbtnDel", "Удалить", "delete-record", [this] { tbtnDelClick(); }},
               {"btnInternet", "Интернет", "internet", [this] { btnInternetClick(); }, true}});

    DBGridEh1 = handbooks::makeGrid(context, links,
                                    {{QStringLiteral("full_name_"), QStringLiteral("Название")},
                                     {QStringLiteral("adress"), QStringLiteral("Адрес")}},
                                    "DBGridEh1", this);
    // Column 0 is the name column, because the column list above puts the name first and the
    // address second.
    DBGridEh1->setColumnWidth(0, 400);
    // Any key press starts editing a cell, as do a double click and the edit key.
    DBGridEh1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed);

    DBNavigator1 = new DatasetNavigator(context, links, DatasetNavigator::First | DatasetNavigator::Last, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setHint(DatasetNavigator::First, QStringLiteral("Первая "));
    DBNavigator1->setHint(DatasetNavigator::Last, QStringLiteral("Последняя"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    // Stretch factor 1 gives the grid all spare height; the bar and the navigator keep their own
    // size.
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(DBNavigator1);
    resize(820, 480);
}

void TfmInternetAdress1::FormShow()
{
    HandbookDialog::FormShow();
    DBGridEh1->setFocus();
}

void TfmInternetAdress1::tbtnAddClick() { handbooks::appendAndName(context_, DBGridEh1, *context_.dm->fdqAdress); }

void TfmInternetAdress1::tbtnDelClick() { handbooks::deleteCurrent(context_, this, *context_.dm->fdqAdress); }

void TfmInternetAdress1::btnInternetClick()
{
    // Committing first makes an address just typed into the cell the one that opens, not the value
    // from before the edit.
    widgets::commitOpenEditors(this);
    // A current row below zero means no row is selected, as in an empty list; the user is told and
    // nothing opens.
    if (context_.dm->fdqAdress->currentRow() < 0) {
        context_.messages->information(QStringLiteral("Адрес не выбран."));
        return;
    }
    // The raw adress field goes through core::webAddress before it is opened, so the stored text
    // need not be a complete URL.
    handbooks::openAddress(context_, core::webAddress(handbooks::currentText(*context_.dm->fdqAdress,
                                                                             QStringLiteral("adress"))));
}
