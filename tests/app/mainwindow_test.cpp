/*
 * Checks the main window's frame against fixed expectations: the caption pattern, each menu's item
 * texts in order, keyboard shortcuts, tool-button tooltips, the patient list tool bar's order, the
 * status-bar text, which commands start enabled, the fixed client size, how settings are read or
 * defaulted, and how help and folder commands open files. Each test builds a Fixture whose
 * scripted message and file-dialog services and recording desktop are wired into an AppContext
 * before TfmMain is constructed. The window's messages, dialogs and file opening are therefore
 * observed through those objects instead of being shown. Settings come from Nimbrel.ini in the
 * fixture's temporary folder, and that file is written before the window is built.
 */
#include "app/mainwindow.h"
#include "platform/desktop.h"
#include "support/tempappdir.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The services are declared before context, so they are built first and destroyed last. Each test
// declares its TfmMain after the Fixture, so the window is destroyed while the services whose
// addresses it was given still exist.
struct Fixture {
    testsupport::TempAppDir dir;
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    AppContext context;

    Fixture()
    {
        // Only the messages, files and desktop services are set; every other context member keeps
        // its default.
        context.messages = &messages;
        context.files = &files;
        context.desktop = &desktop;
    }
};

// Flattens a menu into its item texts in order, with "-" for each separator, so a whole menu
// layout compares as one list, e.g. {"Поиск", "-", "Выход"}.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

}  // namespace

TEST(MainWindowFrame, CaptionMenusShortcutsAndStatusBar)
{
    Fixture f;
    TfmMain window(f.context, f.dir.path());
    // The caption must be one word followed by exactly four dot-separated numbers; the actual
    // title is streamed on failure so a mismatch can be read.
    EXPECT_TRUE(QRegularExpression("^Тарволен \\d+\\.\\d+\\.\\d+\\.\\d+$").match(window.windowTitle()).hasMatch())
        << window.windowTitle().toStdString();

    QStringList titles;
    for (QAction* top : window.menuBar()->actions())
        titles << top->text();
    // The comparison is order-sensitive, so this also fixes the left-to-right order of the menu
    // bar.
    EXPECT_EQ(titles, (QStringList{"Пациенты", "Поиск", "Отчет", "Анализ", "Справка", "Программа"}));

    // The indexes follow the titles just checked: menus[0] is the first menu and menus[5] is the
    // last.
    const auto menus = window.menuBar()->actions();
    EXPECT_EQ(menuTexts(menus[0]->menu()), (QStringList{"Данные о пациенте", "Тесты", "Графики", "История болезни", "-",
                                                        "Добавление", "Удаление", "Удалённые пациенты…", "-", "Сохранение", "Выход"}));
    EXPECT_EQ(menuTexts(menus[1]->menu()), (QStringList{"Поиск", "Запрос SQL", "Поиск по тексту"}));
    // Some expected texts keep a trailing space, e.g. "Создание ", because QStringList equality is
    // exact.
    EXPECT_EQ(menuTexts(menus[2]->menu()),
              (QStringList{"Создание ", "Диаграмма параметров", "-", "Папка отчетов", "Папка файлов"}));
    EXPECT_EQ(menuTexts(menus[3]->menu()), (QStringList{"Статистика", "Коморбидность"}));
    EXPECT_EQ(menuTexts(menus[4]->menu()),
              (QStringList{"Калькуляторы", "МКБ-10", "Рецепт ", "Календарь", "-", "Рекомендации", "Фармакология", "-",
                           "Центры медицины", "Медицина в Интернете"}));
    EXPECT_EQ(menuTexts(menus[5]->menu()),
              (QStringList{"Настройка ", "Заблокировать", "Системная информация", "Справочник ", "-", "О программе..."}));

    // Each pair is an action's object name and its expected shortcut; window.action looks the
    // action up by that name.
    const std::pair<const char*, QKeySequence> shortcuts[] = {
        {"mnEditPntData", QKeySequence(Qt::Key_F2)}, {"mnEditData", QKeySequence(Qt::Key_F3)},
        {"mnReportPreview", QKeySequence(Qt::Key_F4)}, {"mnGraph", QKeySequence(Qt::Key_F5)},
        {"mnCalc", QKeySequence(Qt::Key_F6)}, {"mnICD10", QKeySequence(Qt::Key_F7)},
        {"mnRecept", QKeySequence(Qt::Key_F8)}, {"mnCureSyndroms", QKeySequence(Qt::Key_F9)},
        {"N5", QKeySequence(Qt::Key_F10)}, {"mnPics", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"mnHyst", QKeySequence(Qt::CTRL | Qt::Key_H)}, {"mnSave", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"mnFullTextSeek", QKeySequence(Qt::CTRL | Qt::Key_F)}, {"mnLock", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"mnExit", QKeySequence(Qt::ALT | Qt::Key_X)},
    };
    for (const auto& [name, keys] : shortcuts) {
        QAction* action = window.action(name);
        // ASSERT ends the test at a missing action, so the shortcut check never dereferences null.
        ASSERT_TRUE(action) << name;
        EXPECT_EQ(action->shortcut(), keys) << name;
    }

    // Each pair is a tool button's object name and its tooltip, kept as UTF-8 and converted with
    // fromUtf8 before comparing.
    const std::pair<const char*, const char*> hints[] = {
        {"tbtnEditPntData", "Данные о пациенте"}, {"tbtnEditData", "Дневник"}, {"tbtnPicsShow", "Графические документы"},
        {"tbtnHyst", "История болезни"}, {"tbtnAdd", "Добавление пациента"}, {"tbtnDelete", "Удаление пациента"},
        {"tbtnClose", "Выход "}, {"tbtnSeek", "Поиск"}, {"tbtnRepPreview", "Отчет"}, {"tbtnGraph", "График параметров"},
        {"tbtnReportFolder", "Папка отчетов"}, {"tbtnGraphFolder", "Каталог файлов"}, {"tbtnICD10", "МКБ-10"},
        {"tbtnRecept", "Выписка рецепта"}, {"tbtnCalendar", "Календарь"}, {"tbtnPharm", "Фармсправочник"},
        {"tbtnCenter", "Центры медицины"}, {"tbtnConfig", "Настройка программы"},
    };
    for (const auto& [name, hint] : hints) {
        auto* button = window.findChild<QToolButton*>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint)) << name;
    }

    // The patient list's tool bar, left to right.
    QStringList listBar;
    // Walks the bar's actions in order and records the object name of the widget standing for each
    // one; an action without a widget adds nothing to the list.
    auto* bar = window.findChild<QToolBar*>("ToolBarList");
    for (QAction* item : bar->actions())
        if (QWidget* button = bar->widgetForAction(item))
            listBar << button->objectName();
    EXPECT_EQ(listBar, QStringList({"tbtnFirstMain", "tbtnLastMain", "tbtnSeek", "tbtnSortFam1", "tbtnSortDatUpdate",
                                    "tbtnAdd", "tbtnDelete"}));

    auto* status = window.findChild<QLabel*>("StatusBar1Panel");
    ASSERT_TRUE(status);
    // The expected text is the whole shortcut summary, including its leading space.
    EXPECT_EQ(status->text(), " F2 пациент | F3 тесты | F4 отчет | F5 диаграммы | F6 калькулятор | F7 МКБ | F8 рецепт | "
                              "F9 рекомендации | F10 центр | Ctrl-G графика | Ctrl-H история | Alt-X выход");
}

TEST(MainWindowFrame, CommandsWithoutTheirWindowAreVisiblyDisabled)
{
    Fixture f;
    TfmMain window(f.context, f.dir.path());
    // Commands that need no patient data start enabled. window.action is dereferenced unchecked
    // here, so each of these names must exist.
    for (const char* name : {"mnExit", "mnHelp1", "mnReportCat", "mnGraphCat", "mnConfiguration", "mnSys", "mnAbout"})
        EXPECT_TRUE(window.action(name)->isEnabled()) << name;
    for (const char* name : {"tbtnClose", "tbtnReportFolder", "tbtnGraphFolder", "tbtnConfig"})
        EXPECT_TRUE(window.findChild<QToolButton*>(name)->isEnabled()) << name;
    // Without a database there is nothing to back up.
    for (const char* name : {"mnSave", "mnSQL", "mnInformation"})
        EXPECT_FALSE(window.action(name)->isEnabled()) << name;
    // The calculator is enabled both as a menu action and as its tool button.
    EXPECT_TRUE(window.action("mnCalc")->isEnabled());
    EXPECT_TRUE(window.findChild<QToolButton*>("tbtnCalc")->isEnabled());
}

TEST(MainWindowFrame, FixedClientAreaAndExit)
{
    Fixture f;
    TfmMain window(f.context, f.dir.path());
    // The size is read after show(), once the menu bar has been laid out.
    window.show();
    EXPECT_EQ(window.width(), 962);
    // The tool bar and status bar lie inside the client area; only the menu bar is above it.
    EXPECT_EQ(window.height() - window.menuBar()->height(), 663);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes, together with the missing maximize hint, keep the window at
    // one size.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    // Exit only has to hide the window; the check is on visibility, not on the application ending.
    window.action("mnExit")->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST(MainWindowSettings, ReadsTheFileOrFallsBackWithAWarning)
{
    Fixture f;
    // The file exists before construction, and its keys land in settings fields: System/DataBase
    // in DataBase, Report/Title1 in title10, and Save/Interval in SaveInterval.
    f.dir.write("Nimbrel.ini", "[System]\nDataBase=practice.sqlite\n[Report]\nTitle1=Кабинет\n[Save]\nInterval=7\n");
    {
        TfmMain window(f.context, f.dir.path());
        EXPECT_EQ(window.settings().DataBase, "practice.sqlite");
        EXPECT_EQ(window.settings().title10, "Кабинет");
        EXPECT_EQ(window.settings().SaveInterval, 7);
        EXPECT_EQ(window.settings().CurrDate, QDate::currentDate());
        // Dir is the absolute program folder with a trailing slash, e.g. "/tmp/x" becomes
        // "/tmp/x/".
        EXPECT_EQ(window.settings().Dir, QDir(f.dir.path()).absolutePath() + "/");
        // The window publishes its settings to the context by address, so other users of the
        // context see the same object.
        EXPECT_EQ(f.context.settings, &window.settings());
    }
    QFile::remove(f.dir.iniPath());
    // Clearing earlier messages makes first() the warning raised by this construction.
    f.messages.clear();
    TfmMain window(f.context, f.dir.path());
    ASSERT_FALSE(f.messages.shown.isEmpty());
    EXPECT_EQ(f.messages.shown.first().text, "Нет файла конфигурации:" + QDir(f.dir.path()).absolutePath() + "/Nimbrel.ini");
    // Without a file, the defaults are "main.sqlite" and a save interval of 14.
    EXPECT_EQ(window.settings().DataBase, "main.sqlite");
    EXPECT_EQ(window.settings().SaveInterval, 14);
    EXPECT_FALSE(QFile::exists(f.dir.iniPath()));  // nothing is written on this path
}

TEST(MainWindowCommands, HelpAndFolderCommandsOpenFilesWithTheDesktop)
{
    Fixture f;
    // The catalog paths from the file become the starting folders of the report and document file
    // dialogs.
    f.dir.write("Nimbrel.ini", "[Report]\nReportCatalog=/srv/reports/\n[System]\nDocCatalog=/srv/docs/\n");
    TfmMain window(f.context, f.dir.path());
    // The help file is looked for in the program folder, i.e. Dir followed by "nimbrel.pdf".
    const QString help = window.settings().Dir + "nimbrel.pdf";

    // The file is absent at first, so a message names it and the desktop is not asked to open
    // anything.
    window.action("mnHelp1")->trigger();
    EXPECT_EQ(f.messages.texts(), QStringList{"Файла нет: " + help});
    EXPECT_TRUE(f.desktop.opened.isEmpty());
    // Once the file exists, the same action hands it to the desktop as a local-file URL.
    f.dir.write("nimbrel.pdf", "%PDF-1.4");
    window.action("mnHelp1")->trigger();
    ASSERT_EQ(f.desktop.opened.size(), 1);
    EXPECT_EQ(f.desktop.opened.last().toLocalFile(), help);

    // Scripted answers are consumed in order: the first dialog returns a file, and the second
    // returns an empty string, which is treated as a cancel.
    f.files.answers = {"/srv/reports/Иванов.docx", QString()};
    window.findChild<QToolButton*>("tbtnReportFolder")->click();
    ASSERT_EQ(f.files.requests.size(), 1);
    EXPECT_EQ(f.files.requests[0].dir, "/srv/reports/");
    // The report dialog gets its own filter string exactly as given.
    EXPECT_EQ(f.files.requests[0].filter, "*.*|*.*|*.doc|*.DOC|*.rtf|*.RTF");
    EXPECT_EQ(f.desktop.opened.last().toLocalFile(), "/srv/reports/Иванов.docx");

    window.action("mnGraphCat")->trigger();  // cancelled: nothing opened
    // The document dialog starts in DocCatalog from the System section and uses a different
    // filter.
    EXPECT_EQ(f.files.requests[1].dir, "/srv/docs/");
    EXPECT_EQ(f.files.requests[1].filter, "*.*|*.*|*.jpg");
    // Two files have been opened, the help file and the report; the cancelled dialog adds none.
    EXPECT_EQ(f.desktop.opened.size(), 2);

    // No program takes the file: said, naming it.
    f.desktop.result = false;
    // With result set to false the recording desktop reports failure, and the message must name
    // the file.
    f.messages.clear();
    window.action("mnHelp1")->trigger();
    EXPECT_EQ(f.messages.texts(), QStringList{"Не удалось открыть файл " + help + ": нет программы, которая открывает "
                                                                                  "такие файлы, или она не запустилась."});
}
