/*
 * The main window of the program lays out three columns: the patient list, the patient panel and
 * the diary of records. It connects to the database file named in the settings and binds the two
 * grids to the patient and diary datasets. Menu and toolbar handlers open dialogs or call
 * callbacks held in `windows` and the context. Construction runs a fixed sequence, and the data
 * handlers check databaseReady_, so a failed connection leaves a working window with zero counts.
 * A timer polls the search-index worker into the status bar, and closing stores the patients,
 * diary and transfer buffer together.
 */
#include "app/mainwindow.h"

#include "app/startup.h"
#include "core/dates.h"
#include "core/inifile.h"
#include "core/privatefiles.h"
#include "core/version.h"
#include "platform/desktop.h"
#include "widgets/filedialogservice.h"
#include "widgets/fileview.h"
#include "widgets/icons.h"
#include "widgets/iconcolumndelegate.h"
#include "widgets/messageservice.h"
#include "widgets/spellhighlighter.h"
#include "widgets/spellservice.h"
#include "app/patientpanel.h"
#include "core/recordkinds.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "data/dberror.h"
#include "data/historystore.h"
#include "data/keyguard.h"
#include "data/storing.h"

#include "app/aboutwindow.h"
#include "app/backupwindow.h"
#include "app/configwindow.h"
#include "app/systemwindow.h"
#include "calc/calcwindow.h"
#include "graphs/graphcfgwindow.h"
#include "graphs/informationwindow.h"
#include "record/deletedwindow.h"
#include "record/querywindow.h"
#include "record/searchindexbuild.h"
#include "record/windowtransaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The default patient order, by last visit with the newest first. FormShow and the add and restore
// handlers compare against or reopen with this exact string, so changing it changes what counts as
// already in order.
const QString kPatientsNewestFirstSql = QStringLiteral("select * from fmain order by data_last desc");

// The fixed client size in pixels. FormShow fixes the window to it, and fitStatusLine treats the
// width as all the room the status line has.
constexpr int kClientWidth = 962;
constexpr int kClientHeight = 663;

// How often the status bar looks at the index build, and how long "built" stays.
constexpr int kIndexWatchMs = 500;
// Once a build has finished, the "built" notice stays for this long unless newer text has replaced
// it.
constexpr int kIndexDoneShownMs = 5000;

}  // namespace

// The shared context is pointed at this window's settings before FormCreate runs, so code called
// during creation already reads them.
TfmMain::TfmMain(AppContext& context, const QString& dir, QWidget* parent) : QMainWindow(parent), ctx_(context)
{
    setObjectName(QStringLiteral("fmMain"));
    ctx_.settings = &settings_;
    FormCreate(dir);
}

// The pointer is cleared only while it still points here, so another owner that has taken over
// ctx_.settings keeps it.
TfmMain::~TfmMain()
{
    if (ctx_.settings == &settings_)
        ctx_.settings = nullptr;
}

QString TfmMain::captionText()
{
    return QStringLiteral("Тарволен %1.%2.%3.%4")
        .arg(core::kVersionMajor)
        .arg(core::kVersionMinor)
        .arg(core::kVersionRelease)
        .arg(core::kVersionBuild);
}

// The hot-key reminder for the status bar; fitStatusLine measures the length of this text.
QString TfmMain::statusText()
{
    return QStringLiteral(" F2 пациент | F3 тесты | F4 отчет | F5 диаграммы | F6 калькулятор | F7 МКБ | F8 рецепт | "
                          "F9 рекомендации | F10 центр | Ctrl-G графика | Ctrl-H история | Alt-X выход");
}

// The order matters. Settings are read before connectDatabase, which derives the file path from
// them. The layout is built before bindData, which fills the grids and panel it creates. The timer
// starts last, so its first tick finds lblIndexBuild.
void TfmMain::FormCreate(const QString& dir)
{
    setWindowTitle(captionText());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);  // minimise and close only
    settings_.nmb1 = 0;
    settings_.CurrDate = QDate::currentDate();
    // Dir always ends with a separator, so readSettingsFile and mnHelp1Click can append file names
    // to it directly.
    settings_.Dir = QDir(dir).absolutePath() + QDir::separator();
    readSettingsFile();
    buildLayout();
    buildCommands();
    connectDatabase();
    bindData();
    enableWindowCommands();
    watchSearchIndex();
}

void TfmMain::watchSearchIndex()
{
    // The timer is parented to the window, so it lives and dies with it. It ticks every 500 ms for
    // the whole run, whether or not a build is going.
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("tmIndexBuild"));
    timer->setInterval(kIndexWatchMs);
    connect(timer, &QTimer::timeout, this, &TfmMain::showSearchIndexBuild);
    timer->start();
}

// The checks run in this order. Progress text wins and re-arms the notice. Otherwise a failure
// text is warned. Otherwise the first tick that sees Built shows the notice once. Otherwise any
// other state clears the label.
void TfmMain::showSearchIndexBuild()
{
    if (!ctx_.dm)
        return;
    data::SearchIndexWorker& worker = ctx_.dm->searchIndex;
    const data::SearchIndexWorker::Status status = worker.status();
    const QString progress = searchIndexProgressText(status);
    if (!progress.isEmpty()) {
        showIndexLabel(progress);
        // Resetting the flag lets a later build show its own "built" notice; while the flag is
        // set, ticks after the timeout do not bring the notice back.
        builtShown_ = false;
        return;
    }
    // A non-empty failure hides the label before the warning, so a stale progress text does not
    // stay on screen.
    if (const QString failure = worker.takeFailure(); !failure.isEmpty()) {
        showIndexLabel({});
        ctx_.messages->warning(failure);
    } else if (status.state == data::SearchIndexWorker::State::Built && !builtShown_) {
        builtShown_ = true;
        const QString built = QStringLiteral("Индекс поиска построен");
        showIndexLabel(built);
        // The single shot is parented to the label, so it is dropped if the label goes away. It
        // clears the label only while the label still shows this exact text, so progress from a
        // newer build is not wiped.
        QTimer::singleShot(kIndexDoneShownMs, lblIndexBuild, [this, built] {
            if (lblIndexBuild->text() == built)  // not a build started since
                showIndexLabel({});
        });
    } else if (status.state != data::SearchIndexWorker::State::Built) {
        showIndexLabel({});
    }
}

// Empty text hides the label and any other text shows it. Each change re-fits the reminder,
// because the label's width decides how much room is left.
void TfmMain::showIndexLabel(const QString& text)
{
    lblIndexBuild->setText(text);
    lblIndexBuild->setHidden(text.isEmpty());
    fitStatusLine();
}

// The hot-key reminder fills the status line by itself; while the index label shares the line
// the reminder's type shrinks until both fit, so neither is cut off.
void TfmMain::fitStatusLine()
{
    constexpr int kLineGaps = 24;  // the status bar's margins and the space between the two labels
    // Shrinking stops at 75% of the base size even if the text still does not fit; for example, a
    // base of 8.5 pt never goes below 6.375 pt.
    constexpr qreal kSmallestShare = 0.75;
    // Each fit starts again from the base size, so hiding the label brings the reminder back to
    // full size.
    QFont font = statusLabel_->font();
    font.setPointSizeF(hintPointSize_);
    if (!lblIndexBuild->isHidden()) {
        // For example, a label 200 px wide leaves 962 − 200 − 24 = 738 px for the reminder.
        const int room = kClientWidth - lblIndexBuild->sizeHint().width() - kLineGaps;
        // The size drops in 0.25 pt steps while the text is wider than the room and the floor has
        // not been reached.
        while (font.pointSizeF() > hintPointSize_ * kSmallestShare &&
               QFontMetrics(font).horizontalAdvance(statusLabel_->text()) > room)
            font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    statusLabel_->setFont(font);
}

void TfmMain::showDatabaseError(const QString& message)
{
    // The message carries the full database path; settings_.DataBase is the second argument, and
    // the answer is ignored.
    ctx_.messages->okCancel(message + QStringLiteral(". База данных: ") + settings_.DataBaseFullPath, settings_.DataBase);
}

void TfmMain::connectDatabase()
{
    // The path is resolved from the settings; the predicate tells the resolver whether a candidate
    // path is an existing file.
    settings_.DataBaseFullPath =
        core::databaseFullPath(settings_, [](const QString& path) { return QFileInfo(path).isFile(); });
    // Without a data module only the path is recorded, and none of the datasets is touched.
    if (!ctx_.dm)
        return;
    // The hourglass while the data layer works.
    ctx_.dm->myFDConnection1.onWorking = [](bool working) {
        if (working)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    if (!QFileInfo(settings_.DataBaseFullPath).isFile()) {  // a folder (empty "DataBase") is no database
        ctx_.messages->warning(QStringLiteral("Ошибка связи с базой данных ") + settings_.DataBaseFullPath);
        return;
    }
    try {
        ctx_.dm->connectTo(settings_.DataBaseFullPath);
    } catch (const std::exception& e) {
        // Opening datasets on a connection that failed would only repeat the same message.
        showDatabaseError(QString::fromUtf8(e.what()));
        return;
    }
    // The SQL is set before the datasets open, so the first read of fdqMain already uses this
    // order and FormShow finds nothing to change.
    ctx_.dm->fdqMain->setSql(kPatientsNewestFirstSql);  // the order the window shows
    try {
        // This step and the key guard below only warn when they fail; opening goes on, so the
        // program still runs without them.
        data::ensureChangeHistory(ctx_.dm->myFDConnection1);
    } catch (const std::exception& e) {
        ctx_.messages->warning(QStringLiteral("История изменений не включена, правки не будут сохраняться в истории: ")
                               + data::errorText(e));
    }
    try {
        data::ensureKeyGuard(ctx_.dm->myFDConnection1);
    } catch (const std::exception& e) {
        ctx_.messages->warning(QStringLiteral("Защита от записи поверх чужого номера не включена (будет включена при следующем "
                                              "запуске): ")
                               + data::errorText(e));
    }
    // Datasets open in the data module's order. The first failure is reported and ends the loop,
    // so the datasets after it stay closed.
    for (data::Dataset* dataset : ctx_.dm->openingOrder()) {
        try {
            dataset->open();
        } catch (const std::exception& e) {
            showDatabaseError(QString::fromUtf8(e.what()));
            break;
        }
    }
    // Ready needs both lists open. Nearly every later handler that reads or writes data checks
    // this flag first.
    databaseReady_ = ctx_.dm->fdqMain->isOpen() && ctx_.dm->fdqData->isOpen();
    // An older or restored file gets its search indexes while the physician works.
    if (databaseReady_)
        ctx_.dm->searchIndex.start();
    // Said at once, not after the physician has typed a visit that cannot be stored.
    if (databaseReady_ && ctx_.dm->myFDConnection1.isReadOnly())
        ctx_.messages->warning(QStringLiteral("База данных открыта только для чтения, изменения не будут сохранены: ")
                               + settings_.DataBaseFullPath);
}

void TfmMain::bindData()
{
    // Binding runs only with both lists open, so the grids stay without models after a failed
    // connection.
    if (!databaseReady_)
        return;
    data::Dataset& patients = *ctx_.dm->fdqMain;
    data::Dataset& diary = *ctx_.dm->fdqData;

    patientModel_ = new data::DatasetModel(patients, this);
    // The patient grid shows surname and a mark column. Column 1 draws an icon from the mark value
    // read as an integer.
    patientModel_->setColumns({{QStringLiteral("fam"), QStringLiteral("Фамилия")}, {QStringLiteral("mark"), QStringLiteral("*")}});
    patientModel_->setReadOnly(true);
    // The link ties the grid to the dataset; its failures become error messages through the loop
    // further down.
    auto* patientLink = new data::DatasetViewLink(DBGridEhMain, patientModel_);
    DBGridEhMain->setItemDelegateForColumn(
        1, new widgets::IconColumnDelegate([](const QVariant& v) { return widgets::markIcon(v.toInt()); }, nullptr, this));
    DBGridEhMain->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBGridEhMain->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    // The icon column is fixed at 26 px, while column 0 stretches to take the rest of the width.
    DBGridEhMain->setColumnWidth(1, 26);
    DBGridEhMain->setWordWrap(true);

    diaryModel_ = new data::DatasetModel(diary, this);
    diaryModel_->setColumns({{QStringLiteral("dateinvest"), QStringLiteral("Дата")}, {QStringLiteral("type1"), QStringLiteral("Тип")}});
    diaryModel_->setReadOnly(true);
    auto* diaryLink = new data::DatasetViewLink(DBGridEhData, diaryModel_);
    // Both diary columns stretch. Column 1 maps the type1 text to a kind index for the icon and to
    // a caption for the text.
    DBGridEhData->setItemDelegateForColumn(
        1, new widgets::IconColumnDelegate(
               [](const QVariant& v) { return widgets::recordKindIcon(core::recordKindIndex(v.toString())); },
               [](const QVariant& v) { return core::recordKindCaption(v.toString()); }, this));
    DBGridEhData->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    DBGridEhData->horizontalHeader()->setSectionsClickable(true);
    // A header click reopens the diary sorted by the clicked column; see DBGridEhDataTitleClick.
    connect(DBGridEhData->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfmMain::DBGridEhDataTitleClick);
    connect(DBGridEhData, &QTableView::doubleClicked, this, &TfmMain::DBGridEhDataDblClick);
    // A double-click on a patient opens the card the same way as tbtnEditPntDataClick, with first
    // argument -1.
    connect(DBGridEhMain, &QTableView::doubleClicked, this, [this] {
        if (windows.patientCard)
            windows.patientCard(-1, true);
    });
    for (auto* link : {patientLink, diaryLink})
        connect(link, &data::DatasetViewLink::failed, this, [this](const QString& m) { ctx_.messages->error(m); });
    // Any reset, insertion or removal in either list refreshes both count labels.
    for (data::Dataset* dataset : {&patients, &diary}) {
        connect(dataset, &data::Dataset::dataReset, this, &TfmMain::updateCounts);
        connect(dataset, &data::Dataset::rowInserted, this, &TfmMain::updateCounts);
        connect(dataset, &data::Dataset::rowRemoved, this, &TfmMain::updateCounts);
    }
    // The panel receives the patient dataset, the connection and the message service, and works on
    // the current patient row.
    panel_->bind(patients, ctx_.dm->myFDConnection1, *ctx_.messages);
}

void TfmMain::readSettingsFile()
{
    const QString path = settings_.Dir + QString::fromLatin1(core::kIniFileName);
    core::IniFile ini;
    // A missing or unreadable file leads to a warning and built-in defaults, so settings_ is
    // filled either way before connectDatabase.
    if (!QFileInfo::exists(path) || !ini.load(path)) {
        ctx_.messages->warning(QStringLiteral("Нет файла конфигурации:") + path);
        core::fillFallbackSettings(settings_);
        return;
    }
    core::readSettings(ini, settings_);
}

void TfmMain::buildLayout()
{
    auto* central = new QWidget(this);
    // The three columns stretch 3:4:3: list, panel and diary.
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(4, 4, 4, 4);

    auto* listColumn = new QVBoxLayout;
    DBGridEhMain = new QTableView(central);
    DBGridEhMain->setObjectName(QStringLiteral("DBGridEhMain"));
    DBGridEhMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEhMain->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEhMain->verticalHeader()->hide();
    listBar_ = new QToolBar(central);
    listBar_->setObjectName(QStringLiteral("ToolBarList"));
    listBar_->setIconSize(QSize(16, 16));
    lblPatientCount = new QLabel(central);
    lblPatientCount->setObjectName(QStringLiteral("lblPatientCount"));
    listColumn->addWidget(DBGridEhMain, 1);
    listColumn->addWidget(lblPatientCount);
    listColumn->addWidget(listBar_);
    columns->addLayout(listColumn, 3);

    panel_ = new PatientPanel(central);
    // findChildren finds the panel's plain text editors at any depth; each one gets spell checking
    // from the shared service.
    for (QPlainTextEdit* memo : panel_->findChildren<QPlainTextEdit*>())
        widgets::attachSpellCheck(memo, ctx_.spell);
    columns->addWidget(panel_, 4);

    auto* diaryColumn = new QVBoxLayout;
    DBGridEhData = new QTableView(central);
    DBGridEhData->setObjectName(QStringLiteral("DBGridEhData"));
    DBGridEhData->setToolTip(QStringLiteral("Документ"));
    DBGridEhData->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEhData->verticalHeader()->hide();
    diaryBar_ = new QToolBar(central);
    diaryBar_->setObjectName(QStringLiteral("ToolBarData"));
    diaryBar_->setIconSize(QSize(16, 16));
    DBComboBoxEh1 = new QComboBox(central);
    DBComboBoxEh1->setObjectName(QStringLiteral("DBComboBoxEh1"));
    DBComboBoxEh1->setMaxVisibleItems(29);
    // There is one item per record kind, in kind order, then one item for all records. The combo
    // index is what diaryFilterSql later receives.
    for (int i = 0; i < core::kRecordKindCount; ++i)
        DBComboBoxEh1->addItem(widgets::recordKindIcon(i), QString::fromUtf8(core::recordKind(i).filterCaption));
    DBComboBoxEh1->addItem(QString::fromUtf8(core::kAllRecordsCaption));
    DBComboBoxEh1->setCurrentIndex(core::kAllRecordsIndex);
    // The handler is connected after the initial selection, so filling the combo does not reopen
    // the diary.
    connect(DBComboBoxEh1, &QComboBox::currentIndexChanged, this, &TfmMain::DBComboBoxEh1Change);
    lblRecordCount = new QLabel(QStringLiteral("Записи:"), central);
    lblRecordCount->setObjectName(QStringLiteral("lblRecordCount"));
    diaryColumn->addWidget(DBGridEhData, 1);
    diaryColumn->addWidget(lblRecordCount);
    diaryColumn->addWidget(diaryBar_);
    diaryColumn->addWidget(DBComboBoxEh1);
    columns->addLayout(diaryColumn, 3);
    setCentralWidget(central);

    mainBar_ = addToolBar(QStringLiteral("Команды"));
    mainBar_->setObjectName(QStringLiteral("ToolBarMain"));
    mainBar_->setMovable(false);
    mainBar_->setIconSize(QSize(24, 24));

    statusLabel_ = new QLabel(statusText(), this);
    statusLabel_->setObjectName(QStringLiteral("StatusBar1Panel"));
    // The reminder of hot keys must fit the fixed window width in one line.
    QFont small = statusLabel_->font();
    // The reminder runs at 85% of the default size; for example, 10 pt becomes 8.5 pt.
    // hintPointSize_ keeps this base for fitStatusLine.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    statusLabel_->setFont(small);
    hintPointSize_ = small.pointSizeF();
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(statusLabel_, 1);
    lblIndexBuild = new QLabel(this);
    lblIndexBuild->setObjectName(QStringLiteral("lblIndexBuild"));
    lblIndexBuild->setFont(small);
    lblIndexBuild->hide();
    // A permanent widget sits at the right end of the status bar; it stays hidden until the index
    // watch gives it text.
    statusBar()->addPermanentWidget(lblIndexBuild);
}

void TfmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // shown_ limits FormShow to the first show event, so later shows do not resize the window or
    // reopen the lists.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfmMain::FormShow()
{
    // sortPatients flips this flag before using it, so the first sort click sorts descending.
    IsASCSort1 = true;
    // Fixed client area (tool bar and status bar inside it), centred; the menu bar sits above it.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Counts are set even without a database, and then read zero.
    updateCounts();
    if (!databaseReady_)
        return;
    {
        // The blocker keeps this reset from reopening the diary through the change handler; the
        // step below decides whether to reopen it.
        const QSignalBlocker quiet(DBComboBoxEh1);
        DBComboBoxEh1->setCurrentIndex(core::kAllRecordsIndex);
    }
    // No transaction is held for the whole run: each window's commit is durable when it returns.
    // The database step opened both lists in this order already; they are read again only when
    // the window is shown anew.
    guarded([this] {
        // Each list is reopened only when its SQL differs from the default text, compared exactly.
        if (ctx_.dm->fdqMain->sql() != kPatientsNewestFirstSql)
            reopenPatients(kPatientsNewestFirstSql);
        if (ctx_.dm->fdqData->sql() != QLatin1String(core::kDiaryNewestFirstSql))
            ctx_.dm->fdqData->open(QString::fromLatin1(core::kDiaryNewestFirstSql));
    });
    updateCounts();
}

void TfmMain::updateCounts()
{
    // Each count reads zero unless the database is ready and that list is open.
    const bool ready = databaseReady_ && ctx_.dm->fdqMain->isOpen();
    lblPatientCount->setText(QStringLiteral("Всего пациентов: ") +
                             QString::number(ready ? ctx_.dm->fdqMain->recordCount() : 0));
    const bool diaryReady = databaseReady_ && ctx_.dm->fdqData->isOpen();
    lblRecordCount->setText(QStringLiteral("Записи: ") + QString::number(diaryReady ? ctx_.dm->fdqData->recordCount() : 0));
}

// Runs the operation and turns any std::exception into an error message. It returns whether the
// operation finished; exceptions of other types pass through.
bool TfmMain::guarded(const std::function<void()>& operation)
{
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        ctx_.messages->error(QString::fromUtf8(e.what()));
        return false;
    }
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TfmMain::FormClose()
{
    // A due backup is offered before anything else, even when the close is refused later.
    offerBackupIfDue(ctx_, this);
    // Windows still open (the patient card opens without waiting) store their work by their own
    // closing rules first; one that stays open keeps the program open.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The first visible window that refuses to close keeps the program open; windows closed
        // before it stay closed.
        if (window != this && window->isVisible() && !window->close())
            return false;
    }
    if (!databaseReady_)
        return true;
    // Dates typed in the panel are committed first, so they are part of what is stored.
    panel_->commitTypedDates();
    try {
        // Records copied into the transfer buffer outlive the program too.
        data::storeTogether(ctx_.dm->myFDConnection1, {ctx_.dm->fdqMain, ctx_.dm->fdqData, ctx_.dm->fdqBuffer});
    } catch (const std::exception& e) {
        // If storing fails and the physician declines closing without storing, the close is
        // refused. Errors from closeAll are reported, but the program still closes.
        ctx_.messages->error(data::errorText(e));
        // Staying open keeps the typed data on screen; closing anyway is the physician's choice.
        if (!closeWithoutStoring(ctx_, QStringLiteral("Изменения пациента не сохранены. Закрыть программу без сохранения?"),
                                 {ctx_.dm->fdqData, ctx_.dm->fdqMain, ctx_.dm->fdqBuffer}))
            return false;
    }
    guarded([this] { ctx_.dm->closeAll(); });
    return true;
}

void TfmMain::FileView(const QString& path)
{
    // The current diary record's FILE_PIC is passed along only when the database is ready;
    // otherwise an empty string is passed.
    const QString recordFile = databaseReady_ ? ctx_.dm->fdqData->asString(QStringLiteral("FILE_PIC")) : QString();
    widgets::FileView(ctx_, path, recordFile);
}

void TfmMain::showAllDiaryRecords()
{
    // This sets the filter back to all records without running the handler, so the diary is not
    // reopened here.
    const QSignalBlocker quiet(DBComboBoxEh1);
    DBComboBoxEh1->setCurrentIndex(core::kAllRecordsIndex);
}

bool TfmMain::showPatientRecord(qint64 patient, qint64 record)
{
    if (!databaseReady_)
        return false;
    bool found = false;
    guarded([&] {
        // This change is not blocked, so the handler reopens the diary with every kind before the
        // locate below.
        if (DBComboBoxEh1->currentIndex() != core::kAllRecordsIndex)
            DBComboBoxEh1->setCurrentIndex(core::kAllRecordsIndex);  // re-reads every kind
        data::Dataset& patients = *ctx_.dm->fdqMain;
        // A patient row in Edit or Insert is posted first, so moving to another patient does not
        // leave it pending.
        if (patients.state() == data::Dataset::State::Edit || patients.state() == data::Dataset::State::Insert)
            patients.post();
        found = patients.locate(QStringLiteral("number"), patient);
        // A record of 0 means only the patient is located. The result is false when the patient is
        // missing or a step fails before the patient is found.
        if (found && record != 0)
            ctx_.dm->fdqData->locate(QStringLiteral("number1"), record);
    });
    return found;
}

void TfmMain::mnFullTextSeekClick()
{
    if (windows.fullTextSeek)
        windows.fullTextSeek();
}

void TfmMain::mnEditPntDataClick()
{
    // The card takes first argument 1 here, -1 from the toolbar and double-click, 2 from the
    // history command and 0 after a toolbar add. The second argument is false only after an add.
    if (windows.patientCard)
        windows.patientCard(1, true);
}

void TfmMain::tbtnEditPntDataClick()
{
    if (windows.patientCard)
        windows.patientCard(-1, true);
}

void TfmMain::mnHystClick()
{
    if (windows.patientCard)
        windows.patientCard(2, true);
}

void TfmMain::mnEditDataClick()
{
    if (windows.diary)
        windows.diary();
}

void TfmMain::appendPatient()
{
    data::Dataset& patients = *ctx_.dm->fdqMain;
    // A row in Edit is posted before the append, so its changes are kept when the new row starts.
    if (patients.state() == data::Dataset::State::Edit)
        patients.post();
    patients.append();
}

void TfmMain::mnAddClick()
{
    // The card opens only when the append succeeded and a card callback exists.
    if (guarded([this] { appendPatient(); }) && windows.patientCard)
        windows.patientCard(-1, false);
}

void TfmMain::tbtnAddClick()
{
    const QString newestFirst = kPatientsNewestFirstSql;
    qint64 added = -1;
    // The list is read newest first, a row is appended and its number is remembered, so the card
    // call below works on the new row.
    const bool ok = guarded([&] {
        reopenPatients(newestFirst);
        appendPatient();
        added = ctx_.dm->fdqMain->asInt(QStringLiteral("number"));
    });
    if (!ok)
        return;
    if (windows.patientCard)
        windows.patientCard(0, false);
    // The card edits the current row: keep it on the new patient after the list is re-read.
    guarded([&] {
        reopenPatients(newestFirst);
        ctx_.dm->fdqMain->locate(QStringLiteral("number"), added);
    });
}

void TfmMain::tbtnDeleteClick()
{
    guarded([this] {
        // Deleting needs at least one row; the counts are refreshed even when the delete fails.
        if (ctx_.dm->fdqMain->recordCount() > 0)
            ctx_.dm->fdqMain->deleteRecord();
    });
    updateCounts();
}

void TfmMain::mnDeletedClick()
{
    if (!databaseReady_)
        return;
    // What waits in the lists is stored first: the restore works on the file.
    if (!guarded([this] { data::storeTogether(ctx_.dm->myFDConnection1, {ctx_.dm->fdqMain, ctx_.dm->fdqData}); }))
        return;
    TfmDeleted window(ctx_, this);
    window.exec();
    const qint64 restored = window.restoredPatient();
    // A restored number of 0 means nothing was restored, so the list stays as it is.
    if (restored == 0)
        return;
    guarded([&] {
        reopenPatients(kPatientsNewestFirstSql);
        ctx_.dm->fdqMain->locate(QStringLiteral("number"), restored);
    });
    updateCounts();
}

void TfmMain::reopenPatients(const QString& sql)
{
    // The panel's typed dates are committed before the list is read again; the patient reopens in
    // this window go through here.
    panel_->commitTypedDates();
    ctx_.dm->fdqMain->open(sql);
}

void TfmMain::sortPatients(const QString& column)
{
    // The direction is flipped before the query is built, and the two sort buttons share it. For
    // example, FAM after a flip to false gives "select * from fmain order by FAM DESC".
    IsASCSort1 = !IsASCSort1;
    guarded([&] {
        reopenPatients(QStringLiteral("select * from fmain order by ") + column +
                       (IsASCSort1 ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
        ctx_.dm->fdqMain->applyUpdates();
        ctx_.dm->fdqMain->refresh();
    });
}

void TfmMain::tbtnSortFam1Click() { sortPatients(QStringLiteral("FAM")); }

void TfmMain::tbtnSortDatUpdateClick() { sortPatients(QStringLiteral("DATA_LAST")); }

// The third argument is false from the menu and true from the toolbar.
void TfmMain::mnGraphClick() { TfmGraphCfg::showModal(ctx_, this, false); }

void TfmMain::tbtnGraphClick()
{
    // The diary grid stops redrawing while the graph walks through the records.
    TfmGraphCfg::showModal(ctx_, this, true);
}

void TfmMain::mnInformationClick()
{
    TfmInformation window(ctx_, this);
    window.exec();
}

void TfmMain::mnICD10Click()
{
    if (windows.icd10)
        windows.icd10();
}

void TfmMain::mnComorbidityClick()
{
    if (windows.comorbidity)
        windows.comorbidity();
}

void TfmMain::mnPicsClick()
{
    if (windows.pictures)
        windows.pictures();
}

void TfmMain::mnSeekClick()
{
    if (windows.seek)
        windows.seek();
    // Both count labels are read again after the search callback returns.
    updateCounts();
}

void TfmMain::mnSQLClick()
{
    TfmSetQuery window(ctx_, this);
    window.exec();
    // Both counts are read again once the SQL window closes.
    updateCounts();
}

void TfmMain::mnCalendarClick()
{
    if (windows.calendar)
        windows.calendar();
}

void TfmMain::mnReceptClick()
{
    if (windows.drugBase)
        windows.drugBase();
}

void TfmMain::DBComboBoxEh1Change(int index)
{
    // diaryFilterSql turns the combo index into the diary query; nothing happens without a
    // database.
    if (databaseReady_)
        guarded([&] { ctx_.dm->fdqData->open(core::diaryFilterSql(index)); });
}

void TfmMain::DBGridEhDataTitleClick(int column)
{
    if (!databaseReady_)
        return;
    // Column 0 sorts by date and any other column by type.
    const QString field = column == 0 ? QStringLiteral("dateinvest") : QStringLiteral("type1");
    const QString direction = IsASCSort ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    guarded([&] { ctx_.dm->fdqData->open(QStringLiteral("SELECT * FROM fdata ORDER BY ") + field + direction); });
    // This direction is used first and toggled afterwards, unlike the patient sort, and it toggles
    // even when the open fails.
    IsASCSort = !IsASCSort;
}

void TfmMain::DBGridEhDataDblClick()
{
    // Without a database or diary rows a double-click does nothing.
    if (!databaseReady_ || ctx_.dm->fdqData->recordCount() == 0)
        return;
    const QString fileName = ctx_.dm->fdqData->asString(QStringLiteral("FILE_PIC"));
    const QString path = widgets::documentPath(settings_.DocCatalog, fileName);
    // There are three cases: a named file that exists opens in FileView, a named file that is
    // missing gets a notice with its full path, and a blank name such as "  " opens the text view.
    if (!fileName.trimmed().isEmpty() && QFileInfo(path).isFile())  // an empty name is the folder itself
        FileView(path);
    else if (!fileName.trimmed().isEmpty())
        ctx_.messages->information(QStringLiteral("Файла нет: ") + path);
    else if (windows.textView)
        windows.textView();
}

void TfmMain::mnExitClick() { close(); }

void TfmMain::mnHelp1Click()
{
    const QString path = settings_.Dir + QString::fromLatin1(app::kHelpFileName);
    // The help file lives in the program folder; a missing file gets a warning instead of an open
    // attempt.
    if (!QFileInfo::exists(path)) {
        ctx_.messages->warning(QStringLiteral("Файла нет: ") + path);
        return;
    }
    widgets::openWithDesktop(ctx_, path);
}

void TfmMain::openFromFolder(const QString& folder, const QString& filter)
{
    // The dialog starts in the given folder with the filter. Cancelling gives an empty name, and
    // then nothing opens.
    const QString chosen = ctx_.files->openFile(QString(), folder, filter);
    if (!chosen.isEmpty())
        widgets::openWithDesktop(ctx_, chosen);
}

void TfmMain::mnReportCatClick()
{
    openFromFolder(settings_.ReportCatalog, QStringLiteral("*.*|*.*|*.doc|*.DOC|*.rtf|*.RTF"));
}

void TfmMain::mnReportPreviewClick()
{
    // Nothing happens without a report callback or a database. With no current patient row (row
    // below 0) a notice replaces the report.
    if (!windows.report || !databaseReady_)
        return;
    if (ctx_.dm->fdqMain->currentRow() < 0)
        ctx_.messages->information(QStringLiteral("Нет пациента для отчета"));
    else
        windows.report();
}

void TfmMain::mnGraphCatClick() { openFromFolder(settings_.DocCatalog, QStringLiteral("*.*|*.*|*.jpg")); }

void TfmMain::mnCalcClick()
{
    TfmCalc window(*ctx_.messages, this);
    window.exec();
}

void TfmMain::mnCureSyndromsClick()
{
    if (ctx_.showRecommendations)
        ctx_.showRecommendations(this);
}

void TfmMain::mnPharmClick()
{
    if (ctx_.showPharmacology)
        ctx_.showPharmacology(this);
}

void TfmMain::N5Click()
{
    if (ctx_.showCentres)
        ctx_.showCentres(this);
}

void TfmMain::mnTherapyClick()
{
    if (ctx_.showInternetAddresses)
        ctx_.showInternetAddresses(this);
}

void TfmMain::mnSaveClick()
{
    TfmSaveDB window(ctx_, this);
    window.exec();
}

void TfmMain::mnConfigurationClick()
{
    TfmConfig window(ctx_, this);
    window.exec();
    enableWindowCommands();  // the lock follows "Включить защиту"
}

void TfmMain::mnLockClick()
{
    if (windows.lock)
        windows.lock();
}

void TfmMain::mnSysClick()
{
    TfmSys window(settings_.Dir, this);
    // One row always reports who can read the database file; the spell-checker row appears only
    // when a spell service exists.
    if (ctx_.spell)
        window.addRow(QStringLiteral("Проверка орфографии"), ctx_.spell->status());
    window.addRow(QStringLiteral("Доступ к базе данных"),
                  core::readableByOtherAccounts(settings_.DataBaseFullPath)
                      ? QStringLiteral("файл могут читать другие пользователи компьютера")
                      : QStringLiteral("только владелец"));
    window.exec();
}

void TfmMain::mnAboutClick()
{
    TfmAboutBx window(ctx_.music, this);
    // The music file is taken from the program folder, and music is switched on before the dialog
    // runs.
    window.FileMusic = settings_.Dir + QStringLiteral("nimbrel.mid");
    window.IsMusic = true;
    window.exec();
}
