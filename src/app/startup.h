#pragma once
#include <QString>

namespace widgets {
class MessageService;
}

namespace app {

// Application title and help file the program sets once start-up has passed its checks.
inline constexpr const char* kApplicationTitle = "Quorvale";
inline constexpr const char* kHelpFileName = "nimbrel.pdf";

enum class StartCheck { Run, AlreadyRunning, NoConfiguration, WrongPassword };

// The checks before any window of the program exists: configuration file present, and the
// start password when "Defence" asks for it. `askPassword` shows the password window for the
// stored password (its hash, or an older plain text) and returns whether it was accepted. A
// plain-text password typed right is replaced by its hash in the file; a wrong one ends after a
// second's wait.
StartCheck checkConfigurationAndPassword(const QString& programDir, widgets::MessageService& messages,
                                         bool (*askPassword)(const QString& stored));

// Before the main window opens the database: when `DBCatalog` names a folder that is missing
// (or lacks the database file), says so once, naming it, since the program then works on the
// database of its own folder.
void warnOfDatabaseFallback(const QString& programDir, widgets::MessageService& messages);

// Shows TfmPassword modally.
bool askPasswordInWindow(const QString& stored);

}  // namespace app
