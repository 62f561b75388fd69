#pragma once
#include <QString>

namespace core {

// Every file and folder the process creates from now on is for its owner alone (files 0600,
// folders 0700), whatever umask the desktop gave it. Files that exist keep their modes: the
// physician may share a folder on purpose. Called first thing by the program and the tools.
void keepNewFilesPrivate();

// Whether another account of the computer can read the file: a read bit for group or others
// on the file, and the matching search bit on every folder above it.
bool readableByOtherAccounts(const QString& path);

}  // namespace core
