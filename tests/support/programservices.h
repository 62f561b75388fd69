#pragma once
#include "core/settings.h"
#include "data/datamodule.h"
#include "platform/desktop.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QStringList>

#include <memory>

namespace testsupport {

// The program's services as a test scripts them (messages and file dialogs answered by the
// test, a desktop that only records what it was asked to open), the settings and the data
// module, wired into one AppContext. The fixture makes `dm` over its own database.
struct ProgramServices {
    ProgramServices()
    {
        context.settings = &settings;
        context.messages = &messages;
        context.files = &files;
        context.desktop = &desktop;
        context.showAllDiaryRecords = [] {};
    }
    ~ProgramServices() { dm.reset(); }
    ProgramServices(const ProgramServices&) = delete;
    ProgramServices& operator=(const ProgramServices&) = delete;

    // Makes the data module (again: a restart of the program) and hands it to the context.
    void makeDataModule()
    {
        dm.reset();
        dm = std::make_unique<TdmDoctor>(messages);
        context.dm = dm.get();
    }
    QString messageTexts() const { return messages.texts().join(QStringLiteral(" | ")); }

    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    core::AppSettings settings;
    std::unique_ptr<TdmDoctor> dm;
    AppContext context;
};

}  // namespace testsupport
