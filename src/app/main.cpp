/*
 * Sets the Russian locale and picks a message service. It then takes a single-instance lock, finds
 * the user's program folder, and checks configuration and the start password, returning 1 on
 * failure or 0 after a wrong password. Next it builds services, the data module, spelling and the
 * main window as locals, each after what it takes, and connects the context's commands. Finally it
 * creates the long-lived windows and the desk lock and runs the event loop. With --screenshot
 * PATH, it saves the main window half a second after showing it, then quits.
 */
#include "app/spelling.h"
#include "data/spellwords.h"
#include "platform/hunspellspeller.h"
#include "widgets/spellservice.h"
#include "app/backuppasswordwindow.h"
#include "app/desklock.h"
#include "app/handbookcommands.h"
#include "app/longlivedwindows.h"
#include "app/mainwindow.h"
#include "app/programfolder.h"
#include "app/startup.h"
#include "core/privatefiles.h"
#include "data/datamodule.h"
#include "platform/desktop.h"
#include "platform/instancelock.h"
#include "platform/wordprocessor.h"
#include "platform/midiplayer.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

// Russian whatever the system says: decimal comma, dd.MM.yyyy, and Qt's own dialogs in Russian.
void useRussianLocale(QApplication& app)
{
    // Affects QLocale objects made from now on, which is why it comes before any window exists.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // A catalogue that fails to load from Qt's translations folder is deleted and silently
    // skipped.
    for (const char* catalogue : {"qtbase_ru", "qt_ru"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(catalogue), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app.installTranslator(translator);
        else
            delete translator;
    }
}

// Example: {"prog", "--screenshot", "a.png"} gives "a.png". An absent option, or one that is the
// last argument, gives an empty string, which means no screenshot.
QString argumentAfter(const QStringList& arguments, const QString& option)
{
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// Saves the window as a person sees it; without a window manager there is no title bar, so the
// caption is drawn above the client area.
void saveScreenshot(QWidget& window, const QString& path)
{
    const QPixmap client = window.grab();
    // A frame taller than the client area means a window manager added decorations, which grab()
    // does not capture anyway.
    const bool decorated = window.frameGeometry().height() > window.geometry().height();
    if (decorated) {
        client.save(path, "PNG");
        return;
    }
    // A 28-pixel band in the highlight colour, with the title drawn bold from 10 pixels in and the
    // window image placed below it.
    const int captionHeight = 28;
    QPixmap shot(client.width(), client.height() + captionHeight);
    shot.fill(window.palette().color(QPalette::Highlight));
    QPainter painter(&shot);
    painter.setPen(window.palette().color(QPalette::HighlightedText));
    QFont font = window.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(10, 0, client.width() - 20, captionHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     window.windowTitle());
    painter.drawPixmap(0, captionHeight, client);
    painter.end();
    shot.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv)
{
    core::keepNewFilesPrivate();
    QApplication app(argc, argv);
    useRussianLocale(app);
    const QStringList arguments = app.arguments();
    const QString screenshotPath = argumentAfter(arguments, QStringLiteral("--screenshot"));

    // Unattended runs log their messages instead of showing them.
    std::unique_ptr<widgets::MessageService> messages;
    // A non-empty value is taken as the path of the log file.
    const QString messageLog = qEnvironmentVariable("QUORVALE_MESSAGE_LOG");
    if (messageLog.isEmpty())
        messages = std::make_unique<widgets::QtMessageService>();
    else
        messages = std::make_unique<widgets::FileLoggedMessageService>(messageLog);

    // The lock names come from the default title, the executable's name, before it is replaced.
    platform::InstanceLock instanceLock(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // A second start ends here with exit code 1.
    if (!instanceLock.acquire()) {
        messages->warning(QStringLiteral("Программа уже запущена"));
        return 1;
    }

    // The installed program is shared: each user then works in a program folder of their own.
    QString folderError;
    const QString programDir = app::programFolder(QCoreApplication::applicationDirPath(), app::userDataHome(), &folderError);
    // An empty folder path means failure, with folderError holding the message shown.
    if (programDir.isEmpty()) {
        messages->warning(folderError);
        return 1;
    }
    // WrongPassword ends quietly with 0. Run continues. Every other result ends with 1.
    switch (app::checkConfigurationAndPassword(programDir, *messages, &app::askPasswordInWindow)) {
    case app::StartCheck::Run:
        break;
    case app::StartCheck::WrongPassword:
        return 0;
    default:
        return 1;
    }

    app::warnOfDatabaseFallback(programDir, *messages);

    QApplication::setApplicationName(QString::fromLatin1(app::kApplicationTitle));

    widgets::QtFileDialogService files;
    platform::SystemDesktop desktop;
    platform::SystemWordProcessor word;
    platform::FluidSynthPlayer music;
    // The services above are declared before context, so they are destroyed after it.
    AppContext context;
    context.messages = messages.get();
    context.files = &files;
    context.desktop = &desktop;
    context.word = &word;
    app::connectHandbooks(context);
    BackupPasswords backupPasswords;
    // backupPasswords is a local of main, so the captured reference stays valid until main
    // returns.
    context.askBackupPassword = [&backupPasswords](QWidget* parent) { return backupPasswords.askForPacking(parent); };
    context.askArchivePassword = &BackupPasswords::askForOpening;
    context.music = &music;

    TdmDoctor dmDoctor(*messages);
    context.dm = &dmDoctor;
    widgets::SpellService spelling(*messages);
    context.spell = &spelling;
    TfmMain mainWindow(context, programDir);
    // Uses the data module's connection, so it is made after dmDoctor.
    data::SpellWords spellWords(dmDoctor.myFDConnection1);
    // The vocabulary belongs to the program, not to the user's copy of its folder: an update brings a new one.
    app::setUpSpelling(spelling, spellWords, mainWindow.settings(), platform::systemDictionaryFolders(),
                       QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(app::kVocabularyDic));
    dmDoctor.onDocumentCounterReset = [&mainWindow] { mainWindow.settings().nmb1 = 0; };
    context.showAllDiaryRecords = [&mainWindow] { mainWindow.showAllDiaryRecords(); };
    // Made after mainWindow, whose command table it fills. Being declared later, it is destroyed
    // first.
    LongLivedWindows longLived(context, mainWindow);
    app::DeskLock deskLock(mainWindow.settings());
    mainWindow.windows.lock = [&deskLock] { deskLock.lockNow(); };
    // Runs again because mnLock depends on windows.lock, which was set just above.
    mainWindow.enableWindowCommands();
    mainWindow.show();
    if (!screenshotPath.isEmpty()) {
        // The timer's context is the main window, so the grab happens after half a second of the
        // event loop with the window shown.
        QTimer::singleShot(500, &mainWindow, [&mainWindow, screenshotPath] {
            saveScreenshot(mainWindow, screenshotPath);
            QApplication::quit();
        });
    }
    return app.exec();
}
