#pragma once
// The program put together as main() does, over a test's program folder, with scripted
// messages and file dialogs and a desktop that only records what it was asked to open.
#include "app/longlivedwindows.h"
#include "app/mainwindow.h"
#include "data/datamodule.h"
#include "platform/desktop.h"
#include "platform/wordprocessor.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QApplication>

#include <memory>

struct RunningProgram {
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    platform::RecordingWordProcessor word;
    TdmDoctor dm{messages};
    AppContext context;
    std::unique_ptr<TfmMain> main;
    std::unique_ptr<LongLivedWindows> windows;

    explicit RunningProgram(const QString& dir)
    {
        context.messages = &messages;
        context.files = &files;
        context.desktop = &desktop;
        context.word = &word;
        context.dm = &dm;
        main = std::make_unique<TfmMain>(context, dir);
        context.showAllDiaryRecords = [this] { main->showAllDiaryRecords(); };
        windows = std::make_unique<LongLivedWindows>(context, *main);
    }
    virtual ~RunningProgram()
    {
        windows.reset();
        main.reset();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void show()
    {
        main->show();
        QApplication::processEvents();
    }
};
