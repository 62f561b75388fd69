// The main window's command table: menus, tool buttons, their hot keys and handlers, and
// which of them are enabled.
#include "app/mainwindow.h"

#include "data/datamodule.h"
#include "data/dataset.h"
#include "widgets/icons.h"

#include <algorithm>
#include <tuple>
#include <QAction>
#include <QComboBox>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Picks the tool bar that gets a command's button. buildCommands maps only Main and List to a bar,
// so Diary and None add no button.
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
    // Called on the menu item's triggered or the button's clicked. If null, both are created
    // disabled and left unconnected.
    void (TfmMain::*handler)();
    // Adds a menu separator after the item, and a bar separator after the button only on the main
    // bar.
    bool separatorAfter;
    const char* icon;           // the program's own icon, by name
    // Example: the patient-card row runs mnEditPntDataClick from the menu but tbtnEditPntDataClick
    // from its button.
    void (TfmMain::*buttonHandler)() = nullptr;  // when the button differs from the menu item
};

void TfmMain::buildCommands()
{
    using K = QKeySequence;
    constexpr auto calc = &TfmMain::mnCalcClick;
    const char* patients = "Пациенты";
    const char* seek = "Поиск";
    const char* report = "Отчет";
    const char* analysis = "Анализ";
    const char* help = "Справка";
    const char* program = "Программа";
    // Row order is the order of items within each menu and of buttons on each bar. Rows with a
    // null menu are buttons only; rows with no button are menu items only.
    const Command commands[] = {
        {patients, "Данные о пациенте", "mnEditPntData", K(Qt::Key_F2), "tbtnEditPntData", "Данные о пациенте", Bar::Main, &TfmMain::mnEditPntDataClick, false, "patient-card", &TfmMain::tbtnEditPntDataClick},
        {patients, "Тесты", "mnEditData", K(Qt::Key_F3), "tbtnEditData", "Дневник", Bar::Main, &TfmMain::mnEditDataClick, false, "diary"},
        {patients, "Графики", "mnPics", K(Qt::CTRL | Qt::Key_G), "tbtnPicsShow", "Графические документы", Bar::Main, &TfmMain::mnPicsClick, false, "pictures"},
        {patients, "История болезни", "mnHyst", K(Qt::CTRL | Qt::Key_H), "tbtnHyst", "История болезни", Bar::Main, &TfmMain::mnHystClick, true, "history"},
        {patients, "Добавление", "mnAdd", K(), nullptr, nullptr, Bar::None, &TfmMain::mnAddClick, false, "patient-add"},
        {nullptr, nullptr, nullptr, K(), "tbtnAdd", "Добавление пациента", Bar::List, &TfmMain::tbtnAddClick, false, "patient-add"},
        {patients, "Удаление", "mnDelete", K(), "tbtnDelete", "Удаление пациента", Bar::List, &TfmMain::tbtnDeleteClick, false, "patient-delete"},
        {patients, "Удалённые пациенты…", "mnDeleted", K(), nullptr, nullptr, Bar::None, &TfmMain::mnDeletedClick, true, "restore"},
        {patients, "Сохранение", "mnSave", K(Qt::CTRL | Qt::Key_S), nullptr, nullptr, Bar::None, &TfmMain::mnSaveClick, false, "save-backup"},
        {patients, "Выход", "mnExit", K(Qt::ALT | Qt::Key_X), "tbtnClose", "Выход ", Bar::Main, &TfmMain::mnExitClick, false, "exit"},
        {seek, "Поиск", "mnSeek", K(), "tbtnSeek", "Поиск", Bar::List, &TfmMain::mnSeekClick, false, "search"},
        {seek, "Запрос SQL", "mnSQL", K(), nullptr, nullptr, Bar::None, &TfmMain::mnSQLClick, false, "sql"},
        {seek, "Поиск по тексту", "mnFullTextSeek", K(Qt::CTRL | Qt::Key_F), nullptr, nullptr, Bar::None, &TfmMain::mnFullTextSeekClick, false, "search"},
        {nullptr, nullptr, nullptr, K(), "tbtnSortFam1", "Сортировка по фамилии", Bar::List, &TfmMain::tbtnSortFam1Click, false, "sort-name"},
        {nullptr, nullptr, nullptr, K(), "tbtnSortDatUpdate", "Сортировка по дате обновления", Bar::List, &TfmMain::tbtnSortDatUpdateClick, false, "sort-date"},
        {report, "Создание ", "mnReportPreview", K(Qt::Key_F4), "tbtnRepPreview", "Отчет", Bar::Main, &TfmMain::mnReportPreviewClick, false, "report"},
        {report, "Диаграмма параметров", "mnGraph", K(Qt::Key_F5), "tbtnGraph", "График параметров", Bar::Main, &TfmMain::mnGraphClick, true, "graph", &TfmMain::tbtnGraphClick},
        {report, "Папка отчетов", "mnReportCat", K(), "tbtnReportFolder", "Папка отчетов", Bar::Main, &TfmMain::mnReportCatClick, false, "report-folder"},
        {report, "Папка файлов", "mnGraphCat", K(), "tbtnGraphFolder", "Каталог файлов", Bar::Main, &TfmMain::mnGraphCatClick, false, "files-folder"},
        {analysis, "Статистика", "mnInformation", K(), nullptr, nullptr, Bar::None, &TfmMain::mnInformationClick, false, "statistics"},
        {analysis, "Коморбидность", "mnComorbidity", K(), nullptr, nullptr, Bar::None, &TfmMain::mnComorbidityClick, false, "comorbidity"},
        {help, "Калькуляторы", "mnCalc", K(Qt::Key_F6), "tbtnCalc", "Калькуляторы", Bar::Main, calc, false, "calculator"},
        {help, "МКБ-10", "mnICD10", K(Qt::Key_F7), "tbtnICD10", "МКБ-10", Bar::Main, &TfmMain::mnICD10Click, false, "icd10"},
        {help, "Рецепт ", "mnRecept", K(Qt::Key_F8), "tbtnRecept", "Выписка рецепта", Bar::Main, &TfmMain::mnReceptClick, false, "prescription"},
        {help, "Календарь", "mnCalendar", K(), "tbtnCalendar", "Календарь", Bar::Main, &TfmMain::mnCalendarClick, true, "calendar"},
        {help, "Рекомендации", "mnCureSyndroms", K(Qt::Key_F9), "tbtnCureSyndrom", "Рекомендации", Bar::Main, &TfmMain::mnCureSyndromsClick, false, "recommendations"},
        {help, "Фармакология", "mnPharm", K(), "tbtnPharm", "Фармсправочник", Bar::Main, &TfmMain::mnPharmClick, true, "pharmacology"},
        {help, "Центры медицины", "N5", K(Qt::Key_F10), "tbtnCenter", "Центры медицины", Bar::Main, &TfmMain::N5Click, false, "centres"},
        {help, "Медицина в Интернете", "mnTherapy", K(), nullptr, nullptr, Bar::None, &TfmMain::mnTherapyClick, false, "internet"},
        {program, "Настройка ", "mnConfiguration", K(), "tbtnConfig", "Настройка программы", Bar::Main, &TfmMain::mnConfigurationClick, false, "settings"},
        {program, "Заблокировать", "mnLock", K(Qt::CTRL | Qt::Key_L), nullptr, nullptr, Bar::None, &TfmMain::mnLockClick, false, "lock"},
        {program, "Системная информация", "mnSys", K(), nullptr, nullptr, Bar::None, &TfmMain::mnSysClick, false, "system-info"},
        {program, "Справочник ", "mnHelp1", K(), nullptr, nullptr, Bar::None, &TfmMain::mnHelp1Click, true, "help"},
        {program, "О программе...", "mnAbout", K(), nullptr, nullptr, Bar::None, &TfmMain::mnAboutClick, false, "about"},
    };

    QMap<QString, QMenu*> menus;
    // All six menus are created first, in this order, so the menu bar's order does not depend on
    // the table.
    for (const char* title : {patients, seek, report, analysis, help, program}) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
        menus.insert(QString::fromUtf8(title), menu);
    }
    // A row with a null menu passes a null menu, so only its button is made.
    for (const Command& command : commands)
        addCommand(command, command.menu ? menus.value(QString::fromUtf8(command.menu)) : nullptr,
                   command.bar == Bar::Main ? mainBar_ : command.bar == Bar::List ? listBar_ : nullptr);

    // Row navigation of both grids comes with the lists themselves.
    for (QToolBar* bar : {listBar_, diaryBar_}) {
        const QString prefix = bar == listBar_ ? QStringLiteral("Main") : QStringLiteral("Data");
        bool first = true;
        for (auto [name, hint, icon] : {std::tuple{"First", "Первая запись", "first"},
                                        std::tuple{"Last", "Последняя запись", "last"}}) {
            auto* button = new QToolButton(bar);
            button->setObjectName(QStringLiteral("tbtn") + QString::fromLatin1(name) + prefix);
            button->setToolTip(QString::fromUtf8(hint));
            button->setIcon(widgets::commandIcon(QString::fromLatin1(icon)));
            buttons_.insert(button->objectName(), button);
            const bool patients = bar == listBar_;
            const bool toFirst = QLatin1String(name) == QLatin1String("First");
            connect(button, &QToolButton::clicked, this, [this, patients, toFirst] {
                // The dataset is looked up through ctx_.dm at click time, so dm only has to be set
                // by the first click.
                data::Dataset* dataset = patients ? ctx_.dm->fdqMain : ctx_.dm->fdqData;
                guarded([dataset, toFirst] { toFirst ? dataset->first() : dataset->last(); });
            });
            // value() returns null past the end, and inserting before null appends. Example: list
            // bar [Add, Delete, Seek, SortFam, SortDat]: First goes before Add, then Last before
            // index 1 (again Add), giving [First, Last, Add, …]. On an empty diary bar, both are
            // appended in turn.
            bar->insertWidget(bar->actions().value(first ? 0 : 1), button);
            first = false;
        }
    }
    // The list's own order: navigation, search and sorting, then adding and deleting.
    for (const char* name : {"tbtnAdd", "tbtnDelete"}) {
        const QToolButton* button = buttons_.value(QString::fromLatin1(name));
        const QList<QAction*> items = listBar_->actions();
        const auto holder = std::find_if(items.begin(), items.end(),
                                         [&](QAction* a) { return listBar_->widgetForAction(a) == button; });
        // A button not found on the bar is left where it is.
        if (holder == items.end())
            continue;
        listBar_->removeAction(*holder);
        listBar_->addAction(*holder);
    }
}

// One icon serves both the menu item and the button.
void TfmMain::addCommand(const Command& command, QMenu* menu, QToolBar* bar)
{
    const QIcon icon = widgets::commandIcon(QString::fromLatin1(command.icon));
    if (menu) {
        QAction* item = menu->addAction(icon, QString::fromUtf8(command.text));
        item->setObjectName(QString::fromLatin1(command.item));
        item->setShortcut(command.shortcut);
        // The hot key works while any window of the program is active, not only the main window.
        item->setShortcutContext(Qt::ApplicationShortcut);
        // Only the presence of a handler decides the state here; enableWindowCommands narrows it
        // afterwards.
        item->setEnabled(command.handler != nullptr);
        if (command.handler)
            connect(item, &QAction::triggered, this, command.handler);
        // Stored by objectName for lookup by action() and setCommandEnabled.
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
            connect(button, &QToolButton::clicked, this,
                    command.buttonHandler ? command.buttonHandler : command.handler);
        bar->addWidget(button);
        buttons_.insert(button->objectName(), button);
        // Separators on the list bar are skipped; only the main bar gets them.
        if (command.separatorAfter && bar == mainBar_)
            bar->addSeparator();
    }
}

// Null for a name not in the table.
QAction* TfmMain::action(const QString& objectName) const { return actions_.value(objectName); }

QToolButton* TfmMain::toolButton(const QString& objectName) const { return buttons_.value(objectName); }

// Either name may be nullptr, for a command with no menu item or no button. Unknown names are
// ignored.
void TfmMain::setCommandEnabled(const char* item, const char* button, bool on)
{
    if (item && actions_.contains(QString::fromLatin1(item)))
        actions_.value(QString::fromLatin1(item))->setEnabled(on);
    if (button && buttons_.contains(QString::fromLatin1(button)))
        buttons_.value(QString::fromLatin1(button))->setEnabled(on);
}

// Recomputes every listed command from databaseReady_ and from whether its handler in windows or
// ctx_ is set. It is run again after those change.
void TfmMain::enableWindowCommands()
{
    const bool db = databaseReady_;
    setCommandEnabled("mnEditPntData", "tbtnEditPntData", db && bool(windows.patientCard));
    setCommandEnabled("mnHyst", "tbtnHyst", db && bool(windows.patientCard));
    setCommandEnabled("mnAdd", "tbtnAdd", db && bool(windows.patientCard));
    setCommandEnabled("mnEditData", "tbtnEditData", db && bool(windows.diary));
    setCommandEnabled("mnDelete", "tbtnDelete", db);
    setCommandEnabled("mnDeleted", nullptr, db);
    setCommandEnabled(nullptr, "tbtnSortFam1", db);
    setCommandEnabled(nullptr, "tbtnSortDatUpdate", db);
    for (const char* button : {"tbtnFirstMain", "tbtnLastMain", "tbtnFirstData", "tbtnLastData"})
        setCommandEnabled(nullptr, button, db);
    setCommandEnabled("mnGraph", "tbtnGraph", db);
    setCommandEnabled("mnInformation", nullptr, db);
    setCommandEnabled("mnPics", "tbtnPicsShow", db && bool(windows.pictures));
    setCommandEnabled("mnSeek", "tbtnSeek", db && bool(windows.seek));
    setCommandEnabled("mnSQL", nullptr, db);
    setCommandEnabled("mnSave", nullptr, db);
    // The calendar needs no database, only its window.
    setCommandEnabled("mnCalendar", "tbtnCalendar", bool(windows.calendar));
    setCommandEnabled("mnRecept", "tbtnRecept", db && bool(windows.drugBase));
    setCommandEnabled("mnReportPreview", "tbtnRepPreview", db && bool(windows.report));
    setCommandEnabled("mnICD10", "tbtnICD10", db && bool(windows.icd10));
    setCommandEnabled("mnComorbidity", nullptr, db && bool(windows.comorbidity));
    // These four depend on the context functions that connectHandbooks sets.
    setCommandEnabled("mnCureSyndroms", "tbtnCureSyndrom", db && bool(ctx_.showRecommendations));
    setCommandEnabled("mnPharm", "tbtnPharm", db && bool(ctx_.showPharmacology));
    setCommandEnabled("N5", "tbtnCenter", db && bool(ctx_.showCentres));
    setCommandEnabled("mnTherapy", nullptr, db && bool(ctx_.showInternetAddresses));
    setCommandEnabled("mnFullTextSeek", nullptr, db && bool(windows.fullTextSeek));
    // The lock follows the Defence setting, not the database.
    setCommandEnabled("mnLock", nullptr, settings_.Defence && bool(windows.lock));
    // The combo box follows the database alone.
    DBComboBoxEh1->setEnabled(db);
}
