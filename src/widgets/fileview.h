#pragma once
#include "core/documentnames.h"

#include <QString>

struct AppContext;

namespace widgets {

// Opens a record's document: pictures (".jpg", ".gif", ".png", ".bmp" in any letter case, taken
// from the record's file name) with the configured viewer when that is switched on, everything
// else with the desktop's default program. A failure says so, naming the file.
void FileView(AppContext& context, const QString& path, const QString& recordFileName);

// Opens a file with the desktop's default program; when none takes it, says so naming the file.
bool openWithDesktop(AppContext& context, const QString& path);

// The documents folder with a trailing separator + the record's file name.
QString documentPath(const QString& folder, const QString& fileName);

// Whether a name is taken in `folder`, for proposing names that never replace a file.
core::NameTaken takenIn(const QString& folder);

}  // namespace widgets
