#include "app/mainwindow.h"

#include "app/startup.h"
#include "core/dates.h"
#include "core/inifile.h"
#include "core/version.h"
#include "platform/desktop.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#ifdef HAVE_QUORVALE_CALC
#include "calc/calcwindow.h"
#endif

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 962;
constexpr int kClientHeight = 663;

enum class Bar { None, Main, List, Diary };

}  // namespace

// One row of the command table: a menu item and/or a tool button and what they do. A command
// whose window is not part of the program yet has no handler and stays visibly disabled.
struct TfmMain::Command {
    const char* menu;           // top-level menu title, or nullptr for a button alone
    const char* text;           // menu item text
    const char* item;           // menu item objectName
    QKeySequence shortcut;
    const char* button;         // tool button objectName, or nullptr
    const char* hint;
    Bar bar;
    void (TfmMain::*handler)();
    bool separatorAfter;
    QStyle::StandardPixmap icon;
};

TfmMain::TfmMain(AppContext& context, const QString& dir, QWidget* parent) : QMainWindow(parent), ctx_(context)
{
    setObjectName(QStringLiteral("fmMain"));
    ctx_.settings = &settings_;
    FormCreate(dir);
}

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

QString TfmMain::statusText()
{
    return QStringLiteral(" F2 пациент | F3 тесты | F4 отчет | F5 диаграммы | F6 калькулятор | F7 МКБ | F8 рецепт | "
                          "F9 рекомендации | F10 центр | Ctrl-G графика | Ctrl-H история | Alt-X выход");
}

void TfmMain::FormCreate(const QString& dir)
{
    setWindowTitle(captionText());
    settings_.nmb1 = 0;
    settings_.CurrDate = QDate::currentDate();
    settings_.Dir = QDir(dir).absolutePath() + QDir::separator();
    readSettingsFile();
    buildLayout();
    buildCommands();
}

void TfmMain::readSettingsFile()
{
    const QString path = settings_.Dir + QString::fromLatin1(core::kIniFileName);
    core::IniFile ini;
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
    listColumn->addWidget(DBGridEhMain, 1);
    listColumn->addWidget(listBar_);
    columns->addLayout(listColumn, 3);

    auto* panel = new QGroupBox(QStringLiteral("Пациент"), central);
    panel->setObjectName(QStringLiteral("PanelPatient"));
    columns->addWidget(panel, 4);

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
    diaryColumn->addWidget(DBGridEhData, 1);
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
    small.setPointSizeF(small.pointSizeF() * 0.85);
    statusLabel_->setFont(small);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(statusLabel_, 1);
}

void TfmMain::buildCommands()
{
    using K = QKeySequence;
    using S = QStyle;
#ifdef HAVE_QUORVALE_CALC
    constexpr auto calc = &TfmMain::mnCalcClick;
#else
    constexpr void (TfmMain::*calc)() = nullptr;
#endif
    const char* patients = "Пациенты";
    const char* seek = "Поиск";
    const char* report = "Отчет";
    const char* analysis = "Анализ";
    const char* help = "Справка";
    const char* program = "Программа";
    const Command commands[] = {
        {patients, "Данные о пациенте", "mnEditPntData", K(Qt::Key_F2), "tbtnEditPntData", "Данные о пациенте", Bar::Main, nullptr, false, S::SP_FileDialogContentsView},
        {patients, "Тесты", "mnEditData", K(Qt::Key_F3), "tbtnEditData", "Дневник", Bar::Main, nullptr, false, S::SP_FileDialogDetailedView},
        {patients, "Графики", "mnPics", K(Qt::CTRL | Qt::Key_G), "tbtnPicsShow", "Графические документы", Bar::Main, nullptr, false, S::SP_DirIcon},
        {patients, "История болезни", "mnHyst", K(Qt::CTRL | Qt::Key_H), "tbtnHyst", "История болезни", Bar::Main, nullptr, true, S::SP_FileIcon},
        {patients, "Добавление", "mnAdd", K(), nullptr, nullptr, Bar::None, nullptr, false, S::SP_FileIcon},
        {nullptr, nullptr, nullptr, K(), "tbtnAdd", "Добавление пациента", Bar::List, nullptr, false, S::SP_FileDialogNewFolder},
        {patients, "Удаление", "mnDelete", K(), "tbtnDelete", "Удаление пациента", Bar::List, nullptr, true, S::SP_TrashIcon},
        {patients, "Сохранение", "mnSave", K(Qt::CTRL | Qt::Key_S), nullptr, nullptr, Bar::None, nullptr, false, S::SP_DialogSaveButton},
        {patients, "Выход", "mnExit", K(Qt::ALT | Qt::Key_X), "tbtnClose", "Выход ", Bar::Main, &TfmMain::mnExitClick, false, S::SP_DialogCloseButton},
        {seek, "Поиск", "mnSeek", K(), "tbtnSeek", "Поиск", Bar::List, nullptr, false, S::SP_FileDialogContentsView},
        {seek, "Запрос SQL", "mnSQL", K(), nullptr, nullptr, Bar::None, nullptr, false, S::SP_FileIcon},
        {nullptr, nullptr, nullptr, K(), "tbtnSortFam1", "Сортировка по фамилии", Bar::List, nullptr, false, S::SP_ArrowDown},
        {nullptr, nullptr, nullptr, K(), "tbtnSortDatUpdate", "Сортировка по дате обновления", Bar::List, nullptr, false, S::SP_ArrowUp},
        {report, "Создание ", "mnReportPreview", K(Qt::Key_F4), "tbtnRepPreview", "Отчет", Bar::Main, nullptr, false, S::SP_FileDialogInfoView},
        {report, "Диаграмма параметров", "mnGraph", K(Qt::Key_F5), "tbtnGraph", "График параметров", Bar::Main, nullptr, true, S::SP_ComputerIcon},
        {report, "Папка отчетов", "mnReportCat", K(), "tbtnReportFolder", "Папка отчетов", Bar::Main, &TfmMain::mnReportCatClick, false, S::SP_DirOpenIcon},
        {report, "Папка файлов", "mnGraphCat", K(), "tbtnGraphFolder", "Каталог файлов", Bar::Main, &TfmMain::mnGraphCatClick, false, S::SP_DirLinkIcon},
        {analysis, "Статистика", "mnInformation", K(), nullptr, nullptr, Bar::None, nullptr, false, S::SP_FileIcon},
        {analysis, "Коморбидность", "mnComorbidity", K(), nullptr, nullptr, Bar::None, nullptr, false, S::SP_FileIcon},
        {help, "Калькуляторы", "mnCalc", K(Qt::Key_F6), "tbtnCalc", "Калькуляторы", Bar::Main, calc, false, S::SP_DesktopIcon},
        {help, "МКБ-10", "mnICD10", K(Qt::Key_F7), "tbtnICD10", "МКБ-10", Bar::Main, nullptr, false, S::SP_FileDialogListView},
        {help, "Рецепт ", "mnRecept", K(Qt::Key_F8), "tbtnRecept", "Выписка рецепта", Bar::Main, nullptr, false, S::SP_FileDialogEnd},
        {help, "Календарь", "mnCalendar", K(), "tbtnCalendar", "Календарь", Bar::Main, nullptr, true, S::SP_FileDialogBack},
        {help, "Рекомендации", "mnCureSyndroms", K(Qt::Key_F9), "tbtnCureSyndrom", "Рекомендации", Bar::Main, nullptr, false, S::SP_MessageBoxInformation},
        {help, "Фармакология", "mnPharm", K(), "tbtnPharm", "Фармсправочник", Bar::Main, nullptr, true, S::SP_DriveHDIcon},
        {help, "Центры медицины", "N5", K(Qt::Key_F10), "tbtnCenter", "Центры медицины", Bar::Main, nullptr, false, S::SP_DriveNetIcon},
        {help, "Медицина в Интернете", "mnTherapy", K(), nullptr, nullptr, Bar::None, nullptr, false, S::SP_FileIcon},
        {program, "Настройка ", "mnConfiguration", K(), "tbtnConfig", "Настройка программы", Bar::Main, nullptr, false, S::SP_FileDialogDetailedView},
        {program, "Системная информация", "mnSys", K(), nullptr, nullptr, Bar::None, nullptr, false, S::SP_FileIcon},
        {program, "Справочник ", "mnHelp1", K(), nullptr, nullptr, Bar::None, &TfmMain::mnHelp1Click, true, S::SP_DialogHelpButton},
        {program, "О программе...", "mnAbout", K(), nullptr, nullptr, Bar::None, nullptr, false, S::SP_FileIcon},
    };

    QMap<QString, QMenu*> menus;
    for (const char* title : {patients, seek, report, analysis, help, program}) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
        menus.insert(QString::fromUtf8(title), menu);
    }
    for (const Command& command : commands)
        addCommand(command, command.menu ? menus.value(QString::fromUtf8(command.menu)) : nullptr,
                   command.bar == Bar::Main ? mainBar_ : command.bar == Bar::List ? listBar_ : nullptr);

    // Row navigation of both grids comes with the lists themselves.
    for (QToolBar* bar : {listBar_, diaryBar_}) {
        const QString prefix = bar == listBar_ ? QStringLiteral("Main") : QStringLiteral("Data");
        bool first = true;
        for (auto [name, hint, icon] : {std::tuple{"First", "Первая запись", S::SP_MediaSkipBackward},
                                        std::tuple{"Last", "Последняя запись", S::SP_MediaSkipForward}}) {
            auto* button = new QToolButton(bar);
            button->setObjectName(QStringLiteral("tbtn") + QString::fromLatin1(name) + prefix);
            button->setToolTip(QString::fromUtf8(hint));
            button->setIcon(style()->standardIcon(icon));
            button->setEnabled(false);
            bar->insertWidget(bar->actions().value(first ? 0 : 1), button);
            first = false;
        }
    }
}

void TfmMain::addCommand(const Command& command, QMenu* menu, QToolBar* bar)
{
    const QIcon icon = style()->standardIcon(command.icon);
    if (menu) {
        QAction* item = menu->addAction(icon, QString::fromUtf8(command.text));
        item->setObjectName(QString::fromLatin1(command.item));
        item->setShortcut(command.shortcut);
        item->setShortcutContext(Qt::ApplicationShortcut);
        item->setEnabled(command.handler != nullptr);
        if (command.handler)
            connect(item, &QAction::triggered, this, command.handler);
        actions_.insert(item->objectName(), item);
        if (command.separatorAfter)
            menu->addSeparator();
    }
    if (bar && command.button) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(command.button));
        button->setToolTip(QString::fromUtf8(command.hint));
        button->setIcon(icon);
        button->setEnabled(command.handler != nullptr);
        if (command.handler)
            connect(button, &QToolButton::clicked, this, command.handler);
        bar->addWidget(button);
        buttons_.insert(button->objectName(), button);
        if (command.separatorAfter && bar == mainBar_)
            bar->addSeparator();
    }
}

QAction* TfmMain::action(const QString& objectName) const { return actions_.value(objectName); }

QToolButton* TfmMain::toolButton(const QString& objectName) const { return buttons_.value(objectName); }

void TfmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfmMain::FormShow()
{
    IsASCSort1 = true;
    // Fixed client area, centred; the menu bar and tool bar sit above it.
    const int chrome = menuBar()->sizeHint().height() + mainBar_->sizeHint().height();
    setFixedSize(kClientWidth, kClientHeight + chrome);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    event->accept();
}

void TfmMain::mnExitClick() { close(); }

void TfmMain::mnHelp1Click()
{
    const QString path = settings_.Dir + QString::fromLatin1(app::kHelpFileName);
    if (!QFileInfo::exists(path)) {
        ctx_.messages->warning(QStringLiteral("Файла нет: ") + path);
        return;
    }
    ctx_.desktop->openFile(path);
}

void TfmMain::openFromFolder(const QString& folder, const QString& filter)
{
    const QString chosen = ctx_.files->openFile(QString(), folder, filter);
    if (!chosen.isEmpty())
        ctx_.desktop->openFile(chosen);
}

void TfmMain::mnReportCatClick()
{
    openFromFolder(settings_.ReportCatalog, QStringLiteral("*.*|*.*|*.doc|*.DOC|*.rtf|*.RTF"));
}

void TfmMain::mnGraphCatClick() { openFromFolder(settings_.DocCatalog, QStringLiteral("*.*|*.*|*.jpg")); }

void TfmMain::mnCalcClick()
{
#ifdef HAVE_QUORVALE_CALC
    TfmCalc window(*ctx_.messages, this);
    window.exec();
#endif
}
