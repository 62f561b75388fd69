/*
 * Builds the pharmacological handbook over two data module datasets, groups and drugs, each with
 * its own window transaction and navigator, and with five memos bound to text fields of the
 * current drug. On a show the program asks for, it registers focus callbacks in the data module,
 * opens both transactions and puts the drugs dataset into edit. On leaving, FormClose stores the
 * groups, then the drugs. The destructor commits both when the window is never closed. The focus
 * callbacks are cleared whenever the window closes or is destroyed, so the data module is not left
 * holding callbacks into a window that is gone.
 */
#include "handbooks/drugswindow.h"

#include "data/datamodule.h"
#include "data/dberror.h"
#include "handbooks/datasetnavigator.h"
#include "handbooks/handbookparts.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"
#include "widgets/openeditors.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Both navigators get all six buttons, so groups and drugs can both be added and deleted here.
constexpr int kAllButtons = DatasetNavigator::First | DatasetNavigator::Prior | DatasetNavigator::Next
                          | DatasetNavigator::Last | DatasetNavigator::Insert | DatasetNavigator::Delete;
}

TfmDrugs::TfmDrugs(AppContext& context, QWidget* parent)
    : QDialog(parent),
      context_(context),
      groups_(context, *context.dm->fdqDrugs),
      drugs_(context, *context.dm->fdqDrugInf)
{
    setObjectName(QStringLiteral("fmDrugs"));
    setWindowTitle(QStringLiteral("Фармакологический справочник"));
    data::Dataset& groups = *context.dm->fdqDrugs;
    data::Dataset& drugs = *context.dm->fdqDrugInf;

    DBNavigator1 = new DatasetNavigator(context, groups, kAllButtons, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    // Deleting a group asks a question that names how many drugs go with it.
    DBNavigator1->deleteQuestion = [this] { return groupDeleteQuestion(); };
    DBGridEh1 = handbooks::makeGrid(context, groups, {{QStringLiteral("sbgr_name"), QStringLiteral("Группа")}},
                                    "DBGridEh1", this);
    DBGridEh2 = handbooks::makeGrid(context, drugs, {{QStringLiteral("drug_name"), QStringLiteral("Препарат")}},
                                    "DBGridEh2", this);
    DBNavigator2 = new DatasetNavigator(context, drugs, kAllButtons, this);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    leftLayout->addWidget(DBNavigator1);
    leftLayout->addWidget(DBGridEh1, 1);
    leftLayout->addWidget(DBGridEh2, 1);
    leftLayout->addWidget(DBNavigator2);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Each page ties a tab title to a drug field and to the memo's object name; this order is the
    // order of the tabs and of `memos`.
    const struct {
        const char* title;
        const char* field;
        const char* memo;
    } pages[] = {
        {"Дозы", "DOSE", "dbmDose"},
        {"Показания", "INDICATION", "dbmIndication"},
        {"Противопоказания", "CONTRAIND", "dbmContraind"},
        {"Осложнения", "BAD_EFFECT", "dbmBadEffect"},
        {"Взаимодействие", "INTERACT", "dbmInteract"},
    };
    for (const auto& page : pages) {
        auto* memo = new QPlainTextEdit(PageControl1);
        // bindField also attaches spell checking and reports the binding's failures.
        handbooks::bindField(context, drugs, QString::fromLatin1(page.field), memo, page.memo);
        PageControl1->addTab(memo, QString::fromUtf8(page.title));
        memos << memo;
    }

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(left);
    splitter->addWidget(PageControl1);
    splitter->setStretchFactor(1, 1);
    // The left pane starts at 300 pixels, and only the tabs grow when the window widens.
    splitter->setSizes({300, 600});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    resize(920, 620);
}

TfmDrugs::~TfmDrugs()
{
    // Destroyed without being closed (the program ends): the work is stored all the same.
    groups_.commit();
    // Drugs are committed after groups, in the same order FormClose uses.
    drugs_.commit();
    context_.dm->onFocusDrugGroups = nullptr;
    context_.dm->onFocusDrugs = nullptr;
}

void TfmDrugs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, one coming from the window system, skips FormShow, so the cycle is
    // opened only by a show the program asks for.
    if (!event->spontaneous())
        FormShow();
}

void TfmDrugs::FormShow()
{
    context_.dm->onFocusDrugGroups = [this] { DBGridEh1->setFocus(); };
    context_.dm->onFocusDrugs = [this] { DBGridEh2->setFocus(); };
    // Nothing is held open while the physician reads: new groups and drugs are stored at once,
    // the other changes in one short transaction when the window is left.
    if (!groups_.begin(true) || !drugs_.begin(true))
        return;
    // This is reached only when both transactions opened. If the move or the edit fails, the
    // message is shown and the window still opens with the groups focused.
    try {
        context_.dm->fdqDrugInf->first();
        context_.dm->fdqDrugInf->edit();
    } catch (const std::exception& e) {
        context_.messages->error(data::errorText(e));
    }
    DBGridEh1->setFocus();
}

QString TfmDrugs::groupDeleteQuestion() const
{
    const data::Dataset& drugs = *context_.dm->fdqDrugInf;
    // A closed dataset counts as zero drugs. With 3 drugs the question reads "… вместе с
    // препаратами (3)?".
    const int count = drugs.isOpen() ? drugs.recordCount() : 0;
    if (count == 0)
        return QStringLiteral("Удалить запись?");
    // The drugs go with their group: none may be left pointing at a group that is gone.
    return QStringLiteral("Удалить группу «%1» вместе с препаратами (%2)?")
        .arg(handbooks::currentText(*context_.dm->fdqDrugs, QStringLiteral("sbgr_name")))
        .arg(count);
}

void TfmDrugs::done(int result)
{
    // When FormClose refuses, QDialog::done is not reached, so the window stays open.
    if (!FormClose())
        return;
    QDialog::done(result);
}

bool TfmDrugs::FormClose()
{
    using Closing = WindowTransaction::Closing;
    // Groups first: a deleted group takes its drugs' pending changes with it.
    const Closing groups = handbooks::storeOnLeave(this, groups_);
    // Kept: the window stays open, and nothing of the drugs has been touched yet.
    if (groups == Closing::Kept)
        return false;
    // GivenUp: the groups' changes were dropped, so the drugs' changes are ended and dropped too,
    // without asking.
    if (groups == Closing::GivenUp) {
        // The drugs' changes may belong to the groups just given up: they go with them.
        drugs_.leave();
        drugs_.discard();
    } else if (handbooks::storeOnLeave(this, drugs_) == Closing::Kept) {
        // The groups' step has already ended, so a new cycle is begun to hold later group edits as
        // before.
        groups_.begin(true);  // the window stays open and goes on as before
        return false;
    }
    // The callbacks are cleared only once the window is really closing.
    context_.dm->onFocusDrugGroups = nullptr;
    context_.dm->onFocusDrugs = nullptr;
    return true;
}
