#pragma once
#include <QString>

#include <functional>

namespace core {
struct AppSettings;
}
namespace platform {
class Desktop;
class WordProcessor;
class MidiPlayer;
}
class TdmDoctor;
class QWidget;

namespace widgets {
class MessageService;
class FileDialogService;
class SpellService;
}

// What every window is handed at construction: the settings record, the data module and the
// services. Created in main() (or by a test); no window looks these up anywhere else.
struct AppContext {
    core::AppSettings* settings = nullptr;
    TdmDoctor* dm = nullptr;
    widgets::MessageService* messages = nullptr;
    widgets::FileDialogService* files = nullptr;
    platform::Desktop* desktop = nullptr;
    platform::WordProcessor* word = nullptr;  // may be absent: no word processor then
    platform::MidiPlayer* music = nullptr;  // the About tune; none: silence
    widgets::SpellService* spell = nullptr;  // none: memos are not checked
    // Small public operations of the main window that other windows call.
    std::function<void()> showAllDiaryRecords;  // its kind filter back to "все записи"
    // The ICD-10 browser as a code picker for the patient row being edited (set once it exists).
    std::function<void()> pickIcd10Code;
    // Handbook windows, opened modally over `parent`; set where the program is put together,
    // so the record windows need not know the handbooks.
    std::function<void(QWidget* parent)> showRecommendations;
    std::function<void(QWidget* parent)> showPharmacology;
    std::function<void(QWidget* parent)> showCentres;
    std::function<void(QWidget* parent)> showInternetAddresses;
    // Windows made once at start-up that the diary opens (modal).
    std::function<void()> showBuffer;
    std::function<void()> showDocumentWindow;
    std::function<void()> showPictureViewer;
    // Moves the patient list to `patient` and opens the diary on `record` (the patient card
    // when record is 0): a hit of the full-text search.
    std::function<void(qint64 patient, qint64 record)> openSearchHit;
    // The password of an encrypted backup, asked of the physician (kept for this run only);
    // and the one an encrypted archive is opened with. Empty: the physician gave up.
    std::function<QString(QWidget* parent)> askBackupPassword;
    std::function<QString(QWidget* parent)> askArchivePassword;
};
