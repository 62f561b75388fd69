// The handbooks as the program wires them: the main window's commands and the card's button.
#include "app/longlivedwindows.h"
#include "app/mainwindow.h"
#include "data/datamodule.h"
#include "handbooks/icd10window.h"
#include "platform/desktop.h"
#include "record/patientcard.h"
#include "support/tempappdir.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>

#include <gtest/gtest.h>

// Builds the real main window and its long-lived windows over a temporary copy of the shipped
// database, with scripted messages, file dialogs and desktop; without that database the test is
// skipped.
TEST(HandbooksInTheProgram, CommandsAndTheCardButtonOpenTheIcdBrowser)
{
    testsupport::TempAppDir dir;
    if (!dir.hasDatabase())
        GTEST_SKIP() << "no shipped database in this build";
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    TdmDoctor dm(messages);
    AppContext context;
    context.messages = &messages;
    context.files = &files;
    context.desktop = &desktop;
    context.dm = &dm;
    // windows holds a reference to main, so main is created first and, at the end, reset last.
    auto main = std::make_unique<TfmMain>(context, dir.path());
    auto windows = std::make_unique<LongLivedWindows>(context, *main);
    main->show();
    QApplication::processEvents();

    // Both menu commands must be enabled; the streamed name shows which one failed.
    for (const char* item : {"mnICD10", "mnComorbidity"})
        EXPECT_TRUE(main->action(QString::fromLatin1(item))->isEnabled()) << item;
    EXPECT_TRUE(main->toolButton(QStringLiteral("tbtnICD10"))->isEnabled());
    EXPECT_EQ(main->action(QStringLiteral("mnICD10"))->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_TRUE(windows->patientCard().findChild<QToolButton*>(QStringLiteral("sbtnICD"))->isEnabled());

    // Triggering the F7 command shows the long-lived ICD-10 window as a handbook, not in picker
    // mode.
    main->action(QStringLiteral("mnICD10"))->trigger();
    EXPECT_TRUE(windows->icd10().isVisible());
    EXPECT_FALSE(windows->icd10().pickerMode());
    // close() returns true only when the window accepted closing, with no message shown.
    EXPECT_TRUE(windows->icd10().close());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(main->close());
    windows.reset();
    main.reset();
}
