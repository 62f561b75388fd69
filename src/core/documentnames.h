#pragma once
#include <QString>

#include <functional>

namespace core {

// The extension of a file name with its dot (".jpg"), empty when there is none.
QString extensionWithDot(const QString& fileName);

// Pictures drawn inside the viewer and documents opened by the system; letter case does not
// matter ("SCAN.JPG" is a picture).
bool isPictureFile(const QString& fileName);
bool isDocumentFile(const QString& fileName);

// The systematic name of an attached document: surname, date, kind key and the run's counter,
// separated by single blanks, then the source's extension, e.g. "Петров 2024-05-20 ecg 3.jpg".
QString generatedDocumentName(const QString& fam, const QString& date, const QString& kindKey, int counter,
                              const QString& extension);

// A bare file name that stays inside its folder: not empty, no path separator, not "." or "..".
bool isBareFileName(const QString& name);

// Whether a file of that name is there already (a folder's test, or a test's own list).
using NameTaken = std::function<bool(const QString&)>;

// The first of nameFor(counter + 1), nameFor(counter + 2), ... that is not taken, with
// `counter` left at its number: a proposed name never points at an existing file.
QString nextFreeName(int& counter, const std::function<QString(int)>& nameFor, const NameTaken& taken);

// `fileName` itself when free, else the first free of "sql (2).txt", "sql (3).txt", ...
QString freeNumberedName(const QString& fileName, const NameTaken& taken);

}  // namespace core
