/*
 * A patient's diary dialog: it builds the command bar, the record list, the text and document
 * editors and two parameter grids, all bound to the diary dataset fdqData. Every command goes
 * through run, which commits open editors, reads the diary if it is not read yet, reports any
 * thrown error as a message and then stores the work. While the dialog is shown, each post on
 * fdqData also stores the diary, the patient row and the transfer buffer together through one
 * connection. FormShow starts a showing and FormClose, called from done, ends it; closing is
 * refused when storing fails and the physician declines to lose the work. An application-wide
 * event filter, installed on show and removed on close or destruction, turns F-keys and Ctrl+H
 * into clicks on the toolbar buttons.
 */
#include "record/diarywindow.h"

#include "core/patientrules.h"
#include "core/recordkinds.h"
#include "core/settings.h"
#include "data/datamodule.h"
#include "data/datasetmodel.h"
#include "data/fieldbinding.h"
#include "data/storing.h"
#include "record/datecolumndelegate.h"
#include "record/parameterrowsmodel.h"
#include "record/windowtransaction.h"
#include "widgets/appcontext.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"
#include "widgets/spellhighlighter.h"
#include "widgets/openeditors.h"
#include "widgets/recordkinddelegate.h"


#include <utility>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using data::Dataset;
using data::errorText;

namespace {

bool isEditing(const Dataset& ds)
{
    // Edit and Insert both count as editing; appendDiaryRow posts such a record before adding a
    // new one.
    return ds.state() == Dataset::State::Edit || ds.state() == Dataset::State::Insert;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TfmPntData1::TfmPntData1(AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("fmPntData1"));
    setWindowTitle(QStringLiteral("Данные"));
    setModal(true);
    buildLayout();
    resize(940, 640);
}

TfmPntData1::~TfmPntData1()
{
    // FormShow installs the filter on the whole application, so it is removed here as well, for a
    // dialog destroyed without passing FormClose.
    qApp->removeEventFilter(this);
}

QString TfmPntData1::statusText()
{
    // The keys listed here are the ones handleHotKey maps to buttons; Ctrl+Shift+H is named only
    // in its button's tooltip.
    return QStringLiteral(" Ctrl-H история болезни | F5 график параметров | F6 калькулятор | F9 рекомендации | "
                          "F10 центры медицины | F11 просмотр графики");
}

// ---------------------------------------------------------------------------------------------
// Layout

void TfmPntData1::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(buildCommandBar());

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildRecordColumn());
    splitter->addWidget(buildTextColumn());
    // The record list keeps its width when the window grows, and the text column takes the extra
    // space.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 640});
    layout->addWidget(splitter, 1);

    auto* status = new QLabel(statusText(), this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setFrameShape(QFrame::StyledPanel);
    status->setFrameShadow(QFrame::Sunken);
    layout->addWidget(status);

    // Binding needs the grid, the filter box and the editors created by the builders above, so it
    // runs last.
    bindRecordList();
}

QToolButton* TfmPntData1::makeButton(QWidget* parent, const char* name, const QString& hint, const char* icon,
                                     void (TfmPntData1::*handler)())
{
    auto* button = new QToolButton(parent);
    // handleHotKey finds buttons by this object name, so renaming a button also unbinds its key.
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(widgets::commandIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    // A command whose window is not part of the program yet stays visibly disabled.
    if (handler)
        connect(button, &QToolButton::clicked, this, handler);
    else
        button->setEnabled(false);
    return button;
}

QToolButton* TfmPntData1::addButton(QToolBar* bar, const char* name, const QString& hint, const char* icon,
                                    void (TfmPntData1::*handler)())
{
    QToolButton* button = makeButton(bar, name, hint, icon, handler);
    bar->addWidget(button);
    return button;
}

QToolBar* TfmPntData1::buildCommandBar()
{
    using T = TfmPntData1;
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(20, 20));

    addButton(bar, "tbtnAddRec21", QString(), "add-record", &T::tbtnAddRec21Click)
        ->setAccessibleName(QStringLiteral("Добавить запись"));
    addButton(bar, "tbtnDeleteRec21", QStringLiteral("Удалить запись"), "delete-record", &T::tbtnDeleteRec21Click);
    QToolButton* dbl = addButton(bar, "tbtnDouble1", QStringLiteral("Дублирование"), "duplicate", &T::tbtnDouble1Click);
    dbl->setText(QStringLiteral("Дублирование"));
    dbl->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addSeparator();
    addButton(bar, "tbtnGraph", QStringLiteral("График параметров"), "graph", &T::tbtnGraphClick);
    addButton(bar, "tbtnHyst", QStringLiteral("История болезни"), "history", &T::tbtnHystClick);
    addButton(bar, "tbtnHistory", QStringLiteral("История изменений записи (Ctrl+Shift+H)"), "versions", &T::tbtnHistoryClick);
    addButton(bar, "tbtnParamEdit2", QStringLiteral("Параметры"), "parameters", &T::tbtnParamEdit2Click);
    addButton(bar, "tbtnCalc", QStringLiteral("Калькулятор"), "calculator", &T::tbtnCalcClick);
    QToolButton* cure = addButton(bar, "tbtnCureSyndrom1", QStringLiteral("Рекомендации"), "recommendations", nullptr);
    cure->setText(QStringLiteral("Рекомендации"));
    cure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QToolButton* pharm = addButton(bar, "tbtnPharm2", QStringLiteral("Фармсправочник"), "pharmacology", nullptr);
    QToolButton* centres = addButton(bar, "tbtnCenters", QStringLiteral("Центры медицины"), "centres", nullptr);
    using Opener = std::function<void(QWidget*)> AppContext::*;
    // Each opener is a pointer to a std::function member of the context, so one loop serves the
    // three buttons; the click runs it through run with this dialog as parent.
    for (auto [button, open] : {std::pair<QToolButton*, Opener>{cure, &AppContext::showRecommendations},
                                {pharm, &AppContext::showPharmacology}, {centres, &AppContext::showCentres}}) {
        // Enabled or not is decided once here; a function set in the context later does not enable
        // the button.
        button->setEnabled(bool(ctx_.*open));
        connect(button, &QToolButton::clicked, this, [this, open] { run([this, open] { (ctx_.*open)(this); }); });
    }
    bar->addSeparator();
    addButton(bar, "tbtnSendToConcl2", QStringLiteral("В последнее заключение"), "send-to-conclusion",
              &T::tbtnSendToConcl2Click);
    addButton(bar, "tbtnPasteHistory", QStringLiteral("Вставить историю болезни"), "paste-history",
              &T::tbtnPasteHistoryClick);
    addButton(bar, "tbtnAddPharm", QStringLiteral("Добавить текущее лечение"), "add-treatment", &T::tbtnAddPharmClick);
    addButton(bar, "tbtnCancel2", QStringLiteral("Отменить "), "undo", &T::tbtnCancel2Click);
    addButton(bar, "tbtnClear2", QStringLiteral("Очистить"), "clear-text", &T::tbtnClear2Click);
    addButton(bar, "tbtnDelHyphen", QStringLiteral("Удалить переносы"), "join-lines", &T::tbtnDelHyphenClick);
    bar->addSeparator();
    addButton(bar, "tbtnDocShow", QStringLiteral("Просмотр графики"), "show-document", &T::tbtnDocShowClick);
    addButton(bar, "tbtnPicsShow", QStringLiteral("Просмотр всех графиков"), "pictures", &T::tbtnPicsShowClick);
    addButton(bar, "tbtnGraphCatalog", QStringLiteral("Каталог файлов"), "files-folder", &T::tbtnGraphCatalogClick);
    bar->addSeparator();
    addButton(bar, "tbtnBuffer", QStringLiteral("Буфер"), "buffer", &T::tbtnBufferClick);
    addButton(bar, "tbtnMoveToBuf", QStringLiteral("Копировать в буфер"), "copy-to-buffer", &T::tbtnMoveToBufClick);
    addButton(bar, "tbtnAddFromBuffer", QStringLiteral("Вставить из буфера"), "paste-from-buffer",
              &T::tbtnAddFromBufferClick);
    bar->addSeparator();
    QToolButton* exit = addButton(bar, "tbtnExit", QStringLiteral("Выход"), "exit", nullptr);
    // makeButton disabled it for the missing handler; QDialog::close reaches done through reject,
    // so a refused FormClose keeps the dialog open.
    exit->setEnabled(true);
    connect(exit, &QToolButton::clicked, this, &QDialog::close);
    return bar;
}

QWidget* TfmPntData1::buildRecordColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    pDBGridEh1 = new QTableView(column);
    pDBGridEh1->setObjectName(QStringLiteral("pDBGridEh1"));
    pDBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    pDBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click opens the record's document, so cells are edited by F2 or a second click.
    pDBGridEh1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    pDBGridEh1->verticalHeader()->hide();
    pDBGridEh1->verticalHeader()->setDefaultSectionSize(20);
    pDBGridEh1->setIconSize(QSize(16, 16));
    pDBGridEh1->setMinimumWidth(240);
    layout->addWidget(pDBGridEh1, 1);

    lblRecordCount = new QLabel(column);
    lblRecordCount->setObjectName(QStringLiteral("lblRecordCount"));
    lblRecordCount->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(lblRecordCount);
    layout->addWidget(buildRecordColumnBar());
    return column;
}

QWidget* TfmPntData1::buildRecordColumnBar()
{
    using T = TfmPntData1;
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar2"));
    bar->setIconSize(QSize(16, 16));

    auto* navigator = new QWidget(bar);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto* nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    // Both navigator buttons are built without handlers and are enabled and connected below, each
    // move going through run.
    QToolButton* first = makeButton(navigator, "nbFirst", QStringLiteral("Первая запись"), "first", nullptr);
    QToolButton* last = makeButton(navigator, "nbLast", QStringLiteral("Последняя запись"), "last", nullptr);
    for (QToolButton* b : {first, last}) {
        b->setEnabled(true);
        b->setIconSize(QSize(16, 16));
        nav->addWidget(b);
    }
    connect(first, &QToolButton::clicked, this, [this] { run([this] { ctx_.dm->fdqData->first(); }); });
    connect(last, &QToolButton::clicked, this, [this] { run([this] { ctx_.dm->fdqData->last(); }); });
    bar->addWidget(navigator);
    bar->addSeparator();
    addButton(bar, "tbtnSortDate", QStringLiteral("Сортировка по дате"), "sort-date", &T::tbtnSortDateClick)
        ->setIconSize(QSize(16, 16));
    addButton(bar, "tbtnSortType", QStringLiteral("Сортировка по типу"), "sort-type", &T::tbtnSortTypeClick)
        ->setIconSize(QSize(16, 16));

    DBComboBoxEh2 = new QComboBox(bar);
    DBComboBoxEh2->setObjectName(QStringLiteral("DBComboBoxEh2"));
    // The list holds one entry per record kind plus the entry for all records, so it shows every
    // entry without scrolling.
    DBComboBoxEh2->setMaxVisibleItems(core::kRecordKindCount + 1);
    DBComboBoxEh2->setIconSize(QSize(16, 16));
    for (int i = 0; i < core::kRecordKindCount; ++i)
        DBComboBoxEh2->addItem(widgets::recordKindIcon(i), QString::fromUtf8(core::recordKind(i).filterCaption));
    DBComboBoxEh2->addItem(widgets::commandIcon(QStringLiteral("diary")), QString::fromUtf8(core::kAllRecordsCaption));
    DBComboBoxEh2->setCurrentIndex(core::kAllRecordsIndex);
    DBComboBoxEh2->setMinimumContentsLength(12);
    // setFilterSilently blocks this signal, so a filter reset by code does not trigger
    // DBComboBoxEh2Change.
    connect(DBComboBoxEh2, &QComboBox::currentIndexChanged, this, &TfmPntData1::DBComboBoxEh2Change);
    bar->addWidget(DBComboBoxEh2);
    return bar;
}

QWidget* TfmPntData1::buildTextColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    dbmDiary2 = new QPlainTextEdit(column);
    dbmDiary2->setObjectName(QStringLiteral("dbmDiary2"));
    // Tab types a tab into the memo instead of moving the focus.
    dbmDiary2->setTabChangesFocus(false);
    widgets::attachSpellCheck(dbmDiary2, ctx_.spell);
    layout->addWidget(dbmDiary2, 1);
    buildMemoMenu();

    layout->addWidget(buildDocumentPanel());

    const auto makeValueGrid = [this, column](const char* name) {
        auto* grid = new QTableView(column);
        grid->setObjectName(QString::fromLatin1(name));
        grid->horizontalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->verticalHeader()->setMinimumWidth(80);
        grid->verticalHeader()->setDefaultSectionSize(22);
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // A click on the selected cell would open its editor only after the double-click
        // interval, and digits typed meanwhile were dropped: a click opens it at once instead.
        grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked
                              | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        connect(grid, &QAbstractItemView::clicked, grid, qOverload<const QModelIndex&>(&QAbstractItemView::edit));
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        return grid;
    };
    DBVertGridEh2 = makeValueGrid("DBVertGridEh2");
    DBVertGridEh1 = makeValueGrid("DBVertGridEh1");
    // A value refused by a parameter model is shown as a warning through refuseValue.
    const auto refuse = [this](const QString& message) { refuseValue(message); };
    // Both models work on the current diary record; labelValueRows labels the first grid with the
    // patient's p1_ to p5_ and the second with p6_ to p10_.
    firstValues_ = new diary::ParameterRowsModel(*ctx_.dm->fdqData, 1, refuse, this);
    lastValues_ = new diary::ParameterRowsModel(*ctx_.dm->fdqData, 6, refuse, this);
    DBVertGridEh2->setModel(firstValues_);
    DBVertGridEh1->setModel(lastValues_);
    for (QTableView* grid : {DBVertGridEh2, DBVertGridEh1})
        grid->setFixedHeight(grid->verticalHeader()->length() + 2 * grid->frameWidth());
    auto* values = new QHBoxLayout;
    values->setSpacing(6);
    values->addWidget(DBVertGridEh2);
    values->addWidget(DBVertGridEh1);
    layout->addLayout(values);
    return column;
}

QWidget* TfmPntData1::buildDocumentPanel()
{
    using T = TfmPntData1;
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel3"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    auto* fileLabel = new QLabel(QStringLiteral("Файл"), panel);
    dbedFile2 = new QLineEdit(panel);
    dbedFile2->setObjectName(QStringLiteral("dbedFile2"));
    fileLabel->setBuddy(dbedFile2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    for (QToolButton* b : {
             makeButton(panel, "sbtnFile", QStringLiteral("Добавить документ"), "attach-document", &T::sbtnFileClick),
             makeButton(panel, "sbtnDocShow", QStringLiteral("Показать документ"), "show-document",
                        &T::tbtnDocShowClick),
             makeButton(panel, "sbtnRename", QStringLiteral("Переименовать документ"), "rename-document",
                        &T::sbtnRenameClick),
             makeButton(panel, "sbtnAddRename", QStringLiteral("Добавить и переименовать документ"),
                        "add-rename-document", &T::sbtnAddRenameClick),
         }) {
        b->setIconSize(QSize(16, 16));
        buttons->addWidget(b);
    }
    grid->addWidget(fileLabel, 0, 0);
    grid->addWidget(dbedFile2, 0, 1);
    grid->addLayout(buttons, 0, 2);

    auto* commentLabel = new QLabel(QStringLiteral("Комментарий"), panel);
    dbedComment2 = new QLineEdit(panel);
    dbedComment2->setObjectName(QStringLiteral("dbedComment2"));
    commentLabel->setBuddy(dbedComment2);
    grid->addWidget(commentLabel, 1, 0);
    // The comment field spans the file field and its buttons' column.
    grid->addWidget(dbedComment2, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    return panel;
}

void TfmPntData1::buildMemoMenu()
{
    pmDiary = new QMenu(this);
    pmDiary->setObjectName(QStringLiteral("pmDiary"));
    const auto add = [this](const char* name, const QString& text, const char* icon, void (QPlainTextEdit::*slot)()) {
        QAction* action = pmDiary->addAction(widgets::commandIcon(QString::fromLatin1(icon)), text);
        action->setObjectName(QString::fromLatin1(name));
        // The menu actions call the editor's slots directly, without run, so nothing is read or
        // stored by them.
        connect(action, &QAction::triggered, dbmDiary2, slot);
    };
    add("mnCopy", QStringLiteral("Копировать"), "copy", &QPlainTextEdit::copy);
    add("mnCut", QStringLiteral("Вырезать"), "cut", &QPlainTextEdit::cut);
    add("mnPaste", QStringLiteral("Вставить"), "paste", &QPlainTextEdit::paste);
    dbmDiary2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbmDiary2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmDiary->popup(dbmDiary2->viewport()->mapToGlobal(pos)); });
}

void TfmPntData1::bindRecordList()
{
    Dataset& d = *ctx_.dm->fdqData;
    recordModel_ = new data::DatasetModel(d, this);
    recordModel_->setColumns({{QStringLiteral("dateinvest"), QStringLiteral("Дата")},
                              {QStringLiteral("type1"), QStringLiteral("Тип")}});
    auto* link = new data::DatasetViewLink(pDBGridEh1, recordModel_);
    // Errors from the list link and the cell delegates are shown as error messages.
    connect(link, &data::DatasetViewLink::failed, this, [this](const QString& m) { ctx_.messages->error(m); });
    pDBGridEh1->setItemDelegateForColumn(kDateColumn, new DateColumnDelegate(*ctx_.messages, pDBGridEh1));
    pDBGridEh1->setItemDelegateForColumn(
        kKindColumn, new widgets::RecordKindDelegate([this](const QString& m) { ctx_.messages->error(m); }, pDBGridEh1));
    pDBGridEh1->setColumnWidth(kDateColumn, 92);
    pDBGridEh1->horizontalHeader()->setStretchLastSection(true);

    // The titles sort the shown records; the date starts marked newest first.
    QHeaderView* header = pDBGridEh1->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Only the indicator is set here; the sorting itself is done by re-reading with an order
    // clause.
    header->setSortIndicator(kDateColumn, Qt::DescendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int section) {
        // The order comes from the indicator as it stands when the handler runs, and the filter
        // chosen in the box is kept in the query.
        const QString order = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral(" asc")
                                                                                 : QStringLiteral(" desc");
        const int filter = DBComboBoxEh2->currentIndex();
        const QString base = filter == core::kAllRecordsIndex ? QStringLiteral("select * from fdata")
                                                              : core::diaryFilterSql(filter);
        // With all records shown and the date column descending, this reads "select * from fdata
        // order by dateinvest desc".
        run([&] { reread(base + QStringLiteral(" order by ") + recordModel_->fieldOfColumn(section) + order); });
    });
    connect(pDBGridEh1, &QAbstractItemView::doubleClicked, this, &TfmPntData1::pDBGridEh1DblClick);

    // The memo edits text1, the file field file_pic, and the comment field the field test.
    for (auto [editor, field] : {std::pair{static_cast<QWidget*>(dbmDiary2), "text1"},
                                 std::pair{static_cast<QWidget*>(dbedFile2), "file_pic"},
                                 std::pair{static_cast<QWidget*>(dbedComment2), "test"}}) {
        auto* binding = new data::FieldBinding(d, QString::fromLatin1(field), editor);
        connect(binding, &data::FieldBinding::failed, this, [this](const QString& m) { ctx_.messages->error(m); });
    }

    // The count label follows every reset, insertion, removal and state change of the dataset.
    connect(&d, &Dataset::dataReset, this, &TfmPntData1::updateRecordCount);
    connect(&d, &Dataset::rowInserted, this, &TfmPntData1::updateRecordCount);
    connect(&d, &Dataset::rowRemoved, this, &TfmPntData1::updateRecordCount);
    connect(&d, &Dataset::stateChanged, this, &TfmPntData1::updateRecordCount);
    updateRecordCount();
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TfmPntData1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimizing;
    // with showing_ FormShow runs once for each opening.
    if (showing_ || event->spontaneous())
        return;
    showing_ = true;
    FormShow();
}

int TfmPntData1::execOnRecord(qint64 key)
{
    // The key is held only for this exec; 0 means no record to go to, and readForShowing takes it
    // and clears it when it reads.
    recordOnShow_ = key;
    const int result = exec();
    recordOnShow_ = 0;
    return result;
}

void TfmPntData1::done(int result)
{
    // A dialog whose FormShow never ran closes without storing.
    if (showing_) {
        if (!FormClose())
            return;  // stays open with what was typed
        showing_ = false;
    }
    QDialog::done(result);
}

void TfmPntData1::FormShow()
{
    TdmDoctor& dm = *ctx_.dm;
    // A patient counts as chosen when the main dataset is open and has a current row.
    const bool hasPatient = dm.fdqMain->isOpen() && dm.fdqMain->currentRow() >= 0;
    // A birthday that is no date only leaves the age out; the card is where it gets corrected.
    setWindowTitle(hasPatient ? core::patientCaption(dm.fdqMain->asString(QStringLiteral("fam")),
                                                     dm.fdqMain->asString(QStringLiteral("name1")),
                                                     dm.fdqMain->asString(QStringLiteral("name2")),
                                                     dm.fdqMain->asString(QStringLiteral("birthday")),
                                                     QDate::currentDate())
                              : QStringLiteral("Данные"));
    // Installed on the application, the filter sees key presses before the focused control of this
    // window does.
    qApp->installEventFilter(this);
    pDBGridEh1->horizontalHeader()->setSortIndicator(kDateColumn, Qt::DescendingOrder);
    // No transaction is held while the diary is open: a record posted (by leaving it, or by a
    // command) is stored at once, so a crash during a long visit loses at most the cell being typed.
    postedStore_ = connect(dm.fdqData, &Dataset::posted, this, [this] { storeWork(); });
    readForShowing();
    pDBGridEh1->setFocus();
}

void TfmPntData1::readForShowing()
{
    // While another program holds the file the physician may try again; declined, the diary
    // stays empty and the next command reads it first (readIfNotRead).
    for (;;) {
        try {
            rereadNewestFirst();
            if (recordOnShow_ != 0)
                goToRecord(std::exchange(recordOnShow_, 0));
            labelValueRows();
            // No edit() here: the bound editors start editing when typed into, and an edit
            // posted unchanged would only move the record within the list.
            return;
        } catch (const std::exception& e) {
            if (!ctx_.messages->confirm(errorText(e) + QStringLiteral("\n\nПовторить чтение дневника?"))) {
                updateRecordCount();  // says the records were not read, not that there are none
                return;
            }
        }
    }
}

void TfmPntData1::readIfNotRead()
{
    // An open dataset counts as read; after a declined read at show it stays closed, so the next
    // command through run tries the read again.
    if (ctx_.dm->fdqData->isOpen())
        return;
    rereadNewestFirst();
    labelValueRows();
}

bool TfmPntData1::storeDiary()
{
    // storing_ guards against re-entry when storing posts fdqData: posted calls storeWork, which
    // reaches this point and returns true at once.
    if (storing_)
        return true;  // a post inside the store itself
    storing_ = true;
    TdmDoctor& dm = *ctx_.dm;
    bool stored = true;
    try {
        // Records copied into the buffer belong to the diary's work as well.
        data::storeTogether(dm.myFDConnection1, {dm.fdqData, dm.fdqMain, dm.fdqBuffer});
    } catch (const std::exception& e) {
        ctx_.messages->error(errorText(e));
        stored = false;
    }
    storing_ = false;
    return stored;
}

void TfmPntData1::storeWork()
{
    // Posts before FormShow or after done has finished closing are not stored here.
    if (showing_)
        storeDiary();
}

bool TfmPntData1::FormClose()
{
    // Open cell editors are committed first so their values are in the datasets being stored.
    widgets::commitOpenEditors(this);
    TdmDoctor& dm = *ctx_.dm;
    // Staying open keeps the typed work for another try; closing anyway is the physician's choice.
    if (!storeDiary()
        && !closeWithoutStoring(ctx_, QStringLiteral("Изменения дневника не сохранены. Закрыть дневник без сохранения?"),
                                {dm.fdqData, dm.fdqMain, dm.fdqBuffer}))
        return false;
    // From here, posts no longer store by themselves, and key presses are no longer turned into
    // button clicks.
    disconnect(postedStore_);
    qApp->removeEventFilter(this);
    // Re-read in any case: after giving the work up memory must show what the file holds.
    run([this] { rereadNewestFirst(); });
    // The context's callback is optional and is called only when set.
    if (ctx_.showAllDiaryRecords)
        ctx_.showAllDiaryRecords();
    return true;
}

// The window sees its hot keys before the control with the focus does.
bool TfmPntData1::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses aimed at a widget inside this dialog's window are looked at; other windows
    // keep their keys.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (handleHotKey(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfmPntData1::handleHotKey(int key, Qt::KeyboardModifiers modifiers)
{
    const char* name = nullptr;
    switch (key) {
    case Qt::Key_F5: name = "tbtnGraph"; break;
    case Qt::Key_F6: name = "tbtnCalc"; break;
    case Qt::Key_F9: name = "tbtnCureSyndrom1"; break;
    case Qt::Key_F10: name = "tbtnCenters"; break;
    case Qt::Key_F11: name = "tbtnDocShow"; break;
    case Qt::Key_H:
        if (modifiers & Qt::ControlModifier)
            name = (modifiers & Qt::ShiftModifier) ? "tbtnHistory" : "tbtnHyst";
        break;
    default: break;
    }
    if (!name)
        return false;
    // A known key is swallowed even when its button is missing or disabled, as F9 is when no
    // recommendations are provided.
    if (auto* button = findChild<QToolButton*>(QString::fromLatin1(name)); button && button->isEnabled())
        button->click();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shared steps

void TfmPntData1::run(const std::function<void()>& command)
{
    // Typed values are committed first so the command and the later store see them.
    widgets::commitOpenEditors(this);
    try {
        // A failed read is reported like any other error, and the command is then skipped.
        readIfNotRead();
        command();
    } catch (const std::exception& e) {
        ctx_.messages->error(errorText(e));
    }
    // What the command changed is in the file when it returns.
    storeWork();
}

void TfmPntData1::requirePatient() const
{
    const Dataset& m = *ctx_.dm->fdqMain;
    if (!m.isOpen() || m.currentRow() < 0)
        throw data::DbError(QStringLiteral("Пациент не выбран."));
}

bool TfmPntData1::hasCurrentRecord() const
{
    const Dataset& d = *ctx_.dm->fdqData;
    return d.isOpen() && d.currentRow() >= 0;
}

void TfmPntData1::requireCurrentRecord() const
{
    if (!hasCurrentRecord())
        throw data::DbError(QStringLiteral("В дневнике нет записи: сначала добавьте запись."));
}

void TfmPntData1::stampPatient()
{
    // The patient's data_last is set to today on the patient row, which is stored with the diary.
    ctx_.dm->fdqMain->setFieldValue(QStringLiteral("data_last"), TdmDoctor::today());
}

qint64 TfmPntData1::appendDiaryRow()
{
    requirePatient();
    Dataset& d = *ctx_.dm->fdqData;
    // A record still being edited is posted first, so its changes are not lost by the append.
    if (isEditing(d))
        d.post();
    // The data module stores the new row at once, dated today, of kind "advice".
    d.append();
    // The new row's number1 is its key; callers pass it to goToRecord after a re-read.
    return d.asInt(QStringLiteral("number1"));
}

void TfmPntData1::reread(const QString& sql)
{
    // Opening with new SQL replaces the dataset's records; a failure is thrown to the caller.
    ctx_.dm->fdqData->open(sql);
}

void TfmPntData1::rereadNewestFirst()
{
    // The filter is reset without its signal, so DBComboBoxEh2Change does not re-read a second
    // time.
    setFilterSilently(core::kAllRecordsIndex);
    pDBGridEh1->horizontalHeader()->setSortIndicator(kDateColumn, Qt::DescendingOrder);
    reread(QString::fromLatin1(core::kDiaryNewestFirstSql));
}

void TfmPntData1::goToRecord(qint64 key)
{
    Dataset& d = *ctx_.dm->fdqData;
    if (!d.locate(QStringLiteral("number1"), key))
        d.first();
}

void TfmPntData1::setFilterSilently(int index)
{
    const QSignalBlocker blocker(DBComboBoxEh2);
    DBComboBoxEh2->setCurrentIndex(index);
}

void TfmPntData1::labelValueRows()
{
    const Dataset& m = *ctx_.dm->fdqMain;
    QStringList names;
    const bool hasPatient = m.isOpen() && m.currentRow() >= 0;
    for (int i = 1; i <= 10; ++i)
        names << (hasPatient ? m.asString(QStringLiteral("p%1_").arg(i)) : QString());
    firstValues_->setLabels(names.mid(0, 5));
    lastValues_->setLabels(names.mid(5, 5));
}

void TfmPntData1::updateRecordCount()
{
    const Dataset& d = *ctx_.dm->fdqData;
    // A closed dataset is reported as not read rather than as holding no records.
    lblRecordCount->setText(d.isOpen() ? QStringLiteral("Записи: %1").arg(d.viewRowCount())
                                       : QStringLiteral("Записи не прочитаны"));
}

QString TfmPntData1::documentsFolder() const
{
    // Without settings the documents folder is an empty path.
    return ctx_.settings ? ctx_.settings->DocCatalog : QString();
}

// The memo's text as the record holds it: the editor shows line breaks as LF only, and the
// stored text keeps the ones it was written with.
QString TfmPntData1::recordText() const
{
    // Without a current record the text is empty, so the text tools work on an empty string.
    return hasCurrentRecord() ? ctx_.dm->fdqData->asString(QStringLiteral("text1")) : QString();
}

void TfmPntData1::setText1(const QString& text)
{
    // The text is written straight to the field, not typed through the editor.
    ctx_.dm->fdqData->setFieldValue(QStringLiteral("text1"), text);
}

void TfmPntData1::refuseValue(const QString& message)
{
    ctx_.messages->warning(message);
}
