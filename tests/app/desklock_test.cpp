// The lock when the desk is left: every window covered and retitled, nothing typed lost.
#include "runningprogram.h"
#include "app/desklock.h"
#include "app/lockwindow.h"
#include "app/longlivedwindows.h"
#include "app/mainwindow.h"
#include "core/passwordhash.h"
#include "data/datamodule.h"
#include "platform/desktop.h"
#include "platform/wordprocessor.h"
#include "record/diarywindow.h"
#include "support/sqlfile.h"
#include "support/tempappdir.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Wraps RunningProgram with a real DeskLock built from the main window's settings. The main
// window's windows.lock hook is pointed at lockNow, so the mnLock command reaches this lock.
// Window commands are then enabled and the program is shown.
struct LockedProgram : RunningProgram {
    std::unique_ptr<app::DeskLock> lock;

    explicit LockedProgram(const QString& dir) : RunningProgram(dir)
    {
        lock = std::make_unique<app::DeskLock>(main->settings());
        main->windows.lock = [this] { lock->lockNow(); };
        main->enableWindowCommands();
        show();
    }
    // Drops the DeskLock at the start of the destructor, before the RunningProgram base and its
    // main window are torn down.
    ~LockedProgram() override { lock.reset(); }
};

// Builds a practice folder whose ini stores the hash of "Пароль" and a Defence flag taken from the
// argument. It also holds one patient, Громова, whom the diary test opens and expects in the diary
// title.
testsupport::TempAppDir practiceWithPassword(bool defence)
{
    testsupport::TempAppDir dir;
    dir.write("Nimbrel.ini", "[System]\nDataBase=main.sqlite\nDefence=" + QByteArray(defence ? "1" : "0")
                                 + "\nPass=" + core::hashPassword(QStringLiteral("Пароль")).toUtf8() + "\n");
    testsupport::execSql(dir.dbPath(), "insert into fmain (fam, name1, name2, birthday, data_last) "
                                       "values ('Громова', 'Вера', 'Ильинична', '1950-05-06', '2999-01-01')");
    return dir;
}

// Lists the visible top-level windows that a lock must cover. Tool tips and popups are left out of
// the list.
QList<QWidget*> shownWindows()
{
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            shown << w;
    }
    return shown;
}

}  // namespace

// Ctrl+L with the diary open and a record half typed: while locked every window shows the
// program's name and a cover, and typing reaches nothing; the password returns to the same
// field with the same unstored text, which the physician then stores as usual.
TEST(DeskLock, CoversEveryWindowAndReturnsToTheHalfTypedRecord)
{
    testsupport::TempAppDir dir = practiceWithPassword(true);
    ASSERT_TRUE(dir.hasDatabase());
    LockedProgram program(dir.path());
    ASSERT_TRUE(program.main->action("mnLock")->isEnabled());
    EXPECT_EQ(program.main->action("mnLock")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));

    int asked = 0;
    QString storedGiven;
    QStringList titlesWhileLocked;
    bool everyWindowCovered = true;
    QString textWhileLocked;
    TfmPntData1& diary = program.windows->diary();
    // Stands in for the real password prompt. It runs while the program is locked and receives the
    // stored hash. It records every shown window's title and whether that window has a direct
    // child named lockCover, visible and filling its whole rect. It then types "zzz" into the
    // diary's text, which must not get through.
    program.lock->waitForPassword = [&](const QString& stored) {
        ++asked;
        storedGiven = stored;
        for (QWidget* w : shownWindows()) {
            titlesWhileLocked << w->windowTitle();
            const auto* cover = w->findChild<QWidget*>(QStringLiteral("lockCover"), Qt::FindDirectChildrenOnly);
            everyWindowCovered = everyWindowCovered && cover && cover->isVisible() && cover->geometry() == w->rect();
        }
        auto* text = diary.findChild<QPlainTextEdit*>(QStringLiteral("dbmDiary2"));
        QTest::keyClicks(text, "zzz");
        textWhileLocked = text->toPlainText();
    };

    QString diaryTitle, textAfter;
    bool focusBefore = false, focusBack = false;
    // The queued call runs once the diary opened by mnEditData (below) is showing and spinning
    // events. Its last step clicks tbtnExit, which closes the diary so the trigger returns.
    QTimer::singleShot(0, &diary, [&] {
        // Starts a new diary record so that the typed text belongs to an unstored record.
        diary.findChild<QToolButton*>(QStringLiteral("tbtnAddRec21"))->click();
        auto* text = diary.findChild<QPlainTextEdit*>(QStringLiteral("dbmDiary2"));
        text->setFocus();
        QTest::keyClicks(text, "half typed");
        focusBefore = diary.focusWidget() == text;
        diaryTitle = diary.windowTitle();
        // Ctrl+L sent to the text field itself: the lock, the password hook and the unlock all
        // complete before the next line reads the text and focus back.
        QTest::keySequence(text, QKeySequence(Qt::CTRL | Qt::Key_L));
        textAfter = text->toPlainText();
        focusBack = diary.focusWidget() == text;
        // Nothing containing "half" may be in fdata yet. The record is only stored later by
        // tbtnExit, which the count check after the trigger confirms.
        EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "select count(*) from fdata where text1 like '%half%'").toInt(), 0)
            << "the lock stored the half-typed text";
        EXPECT_EQ(diary.windowTitle(), diaryTitle);
        EXPECT_EQ(diary.findChildren<QWidget*>(QStringLiteral("lockCover")).size(), 0);
        diary.findChild<QToolButton*>(QStringLiteral("tbtnExit"))->click();
    });
    program.main->action("mnEditData")->trigger();

    EXPECT_EQ(asked, 1);
    // The hook gets the stored hash, not the password, so it is checked with passwordMatches.
    EXPECT_TRUE(core::passwordMatches(QStringLiteral("Пароль"), storedGiven));
    EXPECT_TRUE(diaryTitle.contains("Громова")) << diaryTitle.toStdString();
    EXPECT_GE(titlesWhileLocked.size(), 2);  // the main window and the diary
    for (const QString& title : titlesWhileLocked)
        EXPECT_EQ(title, "Тарволен");
    EXPECT_TRUE(everyWindowCovered);
    EXPECT_EQ(textWhileLocked, "half typed") << "typing reached the diary while locked";
    EXPECT_EQ(textAfter, "half typed");
    EXPECT_TRUE(focusBefore);
    EXPECT_TRUE(focusBack);
    EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "select count(*) from fdata where text1 = 'half typed'").toInt(), 1);
    EXPECT_FALSE(program.lock->isLocked());
}

TEST(DeskLock, LocksAfterTheIdleTimeOnlyWithAPassword)
{
    // Runs once with Defence on and once with it off. With it off, neither the idle timer nor
    // lockNow may ask for the password, and mnLock stays disabled.
    for (const bool defence : {true, false}) {
        testsupport::TempAppDir dir = practiceWithPassword(defence);
        LockedProgram program(dir.path());
        int asked = 0;
        program.lock->waitForPassword = [&](const QString&) {
            ++asked;
            // Raises the idle time once the lock has fired, so that only the first idle lock is
            // counted.
            program.lock->setIdleTime(std::chrono::hours(1));  // once is enough to see
        };
        program.lock->setIdleTime(std::chrono::milliseconds(100));
        // Polls for up to 50 × 20 ms = 1 s for the first idle lock. The extra 200 ms that follows
        // would reveal an unwanted second one.
        for (int i = 0; i < 50 && asked == 0; ++i)
            QTest::qWait(20);
        QTest::qWait(200);
        EXPECT_EQ(asked, defence ? 1 : 0) << "Defence " << defence;
        EXPECT_EQ(program.main->action("mnLock")->isEnabled(), defence);
        // A manual lock still asks when Defence is on, giving 2. With Defence off it asks nothing
        // and the count stays 0.
        program.lock->lockNow();
        EXPECT_EQ(asked, defence ? 2 : 0);
    }
}

TEST(LockWindow, OnlyTheRightPasswordOpensIt)
{
    TfmLock window(core::hashPassword(QStringLiteral("Пароль")));
    window.show();
    EXPECT_EQ(window.windowTitle(), "Тарволен");
    EXPECT_EQ(window.btnContinue->text(), "Продолжить");
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Программа заблокирована"));

    // Differs from the stored password only in the case of its first letter, yet it is refused.
    // The window stays open and Continue is disabled for a while.
    window.edPassword->setText(QStringLiteral("пароль"));
    window.btnContinue->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.lblWrong->text(), "Неверный пароль");
    EXPECT_FALSE(window.btnContinue->isEnabled()) << "one try a second";
    QTest::keyClick(&window, Qt::Key_Escape);
    window.close();
    EXPECT_TRUE(window.isVisible()) << "neither Esc nor the window manager unlocks";

    // Waits up to 30 × 100 ms for Continue to be enabled again after the wrong try.
    for (int i = 0; i < 30 && !window.btnContinue->isEnabled(); ++i)
        QTest::qWait(100);
    ASSERT_TRUE(window.btnContinue->isEnabled());
    window.edPassword->setText(QStringLiteral("Пароль"));
    window.btnContinue->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
}
