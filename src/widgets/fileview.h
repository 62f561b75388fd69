#pragma once
#include <QString>

struct AppContext;

namespace widgets {

// Opens a record's document: pictures (".jpg", ".gif", ".png", ".bmp" in any letter case, taken
// from the record's file name) with the configured viewer when that is switched on, everything
// else with the desktop's default program.
void FileView(AppContext& context, const QString& path, const QString& recordFileName);

// The documents folder with a trailing separator + the record's file name.
QString documentPath(const QString& folder, const QString& fileName);

}  // namespace widgets
