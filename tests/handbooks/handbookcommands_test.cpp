/*
 * Tests that the main window's menu commands and toolbar buttons, and the diary window's buttons,
 * open the handbooks through callbacks held in the shared context. connectHandbooks fills that
 * context and must run before the windows are built. Each command is triggered, and the object
 * name of the modal window it shows tells which handbook opened.
 */
#include "app/handbookcommands.h"
#include "app/mainwindow.h"
#include "practicebooksfixture.h"
#include "record/diarywindow.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>

using namespace practicebooks;

namespace {

class HandbookCommandsTest : public PracticeBooksTest {};

TEST_F(HandbookCommandsTest, MainWindowCommandsOpenTheirHandbooks)
{
    app::connectHandbooks(context);
    // The ini file names the database the main window opens, and databaseReady must hold before
    // the commands are checked.
    dir.write("Nimbrel.ini", "[System]\nDataBase=main.sqlite\n");
    TfmMain window(context, dir.path());
    ASSERT_TRUE(window.databaseReady());
    // Each row gives a menu action, its toolbar button (nullptr when it has none), and the
    // objectName of the modal window it opens.
    const struct {
        const char* item;
        const char* button;
        const char* opened;
    } commands[] = {
        {"mnCureSyndroms", "tbtnCureSyndrom", "fmCureSyndrom"},
        {"mnPharm", "tbtnPharm", "fmDrugs"},
        {"N5", "tbtnCenter", "fmCenter1"},
        {"mnTherapy", nullptr, "fmInternetAdress1"},
    };
    for (const auto& c : commands) {
        QAction* item = window.action(QString::fromLatin1(c.item));
        ASSERT_NE(item, nullptr) << c.item;
        EXPECT_TRUE(item->isEnabled()) << c.item;
        if (c.button)
            EXPECT_TRUE(window.toolButton(QString::fromLatin1(c.button))->isEnabled()) << c.button;
        QString opened;
        // The modal is closed as soon as it is shown, so trigger() returns.
        whenModalShown([&](QWidget& modal) {
            opened = modal.objectName();
            modal.close();
        });
        item->trigger();
        EXPECT_EQ(opened, QString::fromLatin1(c.opened)) << c.item;
    }
    EXPECT_EQ(window.action("mnCureSyndroms")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(window.action("N5")->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(messages.texts(), QStringList());
}

TEST_F(HandbookCommandsTest, DiaryButtonsOpenTheHandbooksOverTheDiary)
{
    {
        // Without connectHandbooks the context holds no callbacks, so a diary built from it shows
        // the three buttons disabled.
        TfmPntData1 unwired(context);
        for (const char* name : {"tbtnCureSyndrom1", "tbtnPharm2", "tbtnCenters"})
            EXPECT_FALSE(child<QToolButton>(unwired, name)->isEnabled()) << name;
    }
    QStringList calls;
    // Each recorder logs its name with the parent it is given, "-" for none.
    auto recorder = [&calls](const char* what) {
        return [&calls, what](QWidget* parent) {
            calls << QString::fromLatin1(what) + "@" + (parent ? parent->objectName() : QStringLiteral("-"));
        };
    };
    context.showRecommendations = recorder("cure");
    context.showPharmacology = recorder("pharm");
    context.showCentres = recorder("centres");
    TfmPntData1 diary(context);
    for (const char* name : {"tbtnCureSyndrom1", "tbtnPharm2", "tbtnCenters"})
        click(diary, name);
    // Each button calls its own callback with the diary as parent, in click order.
    EXPECT_EQ(calls, QStringList({"cure@" + diary.objectName(), "pharm@" + diary.objectName(),
                                  "centres@" + diary.objectName()}));
}

}  // namespace
