#pragma once
#include <QString>

namespace app {

// A file the package puts beside the installed program: that folder is shared by every user
// of the machine, so each keeps settings and database in a program folder of their own.
inline constexpr const char* kInstalledMarker = "installed-for-all-users";

// The folder the program keeps its settings, database and documents in (`Dir`). Beside the
// executable when that folder is writable, as a program folder built or unpacked by hand is;
// otherwise (or when the marker is there) the per-user folder `dataHome`/quorvale, filled on
// the first start with the files shipped beside the executable. Files already there are
// never replaced. Empty with `error` set when the per-user folder cannot be made.
QString programFolder(const QString& executableDir, const QString& dataHome, QString* error);

// The per-user data home: $XDG_DATA_HOME, normally ~/.local/share.
QString userDataHome();

}  // namespace app
