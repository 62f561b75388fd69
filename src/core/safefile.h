#pragma once
#include <QByteArray>
#include <QString>

namespace core {

// Replaces the file at `path` by `bytes`: a temporary file in the same folder, every write
// checked, the data synced to the disk, then renamed over the old file. On any failure the old
// file stays as it was, byte for byte, no temporary file is left, and `error` says why in
// Russian (the system's own text in brackets).
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Makes the names in `folder` (a file just renamed or linked there) reach the disk; a folder
// that cannot be synced (some file systems refuse) still holds them, this only narrows the window.
void syncFolder(const QString& folder);

// The Russian reason for a system error number, with the system's own text in brackets.
QString fileErrorReason(int errorNumber, const QString& systemText);

}  // namespace core
