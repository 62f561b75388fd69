#pragma once
#include <functional>

namespace core {
struct AppSettings;
}
namespace platform {
class Desktop;
}
class TdmDoctor;

namespace widgets {
class MessageService;
class FileDialogService;
}

// What every window is handed at construction: the settings record, the data module and the
// services. Created in main() (or by a test); no window looks these up anywhere else.
struct AppContext {
    core::AppSettings* settings = nullptr;
    TdmDoctor* dm = nullptr;
    widgets::MessageService* messages = nullptr;
    widgets::FileDialogService* files = nullptr;
    platform::Desktop* desktop = nullptr;
    // Small public operations of the main window that other windows call.
    std::function<void()> showAllDiaryRecords;  // its kind filter back to "все записи"
    // Moves the patient list to `patient` and opens the diary on `record` (the patient card
    // when record is 0): a hit of the full-text search.
    std::function<void(qint64 patient, qint64 record)> openSearchHit;
};
