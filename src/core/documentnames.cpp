/*
 * Works out names for files attached to records. It tests extensions to tell pictures from
 * documents, builds the systematic generated name, checks that a name stays inside its folder, and
 * searches for a name no file has yet. nextFreeName and freeNumberedName call the caller's
 * NameTaken test once per candidate until one is not taken.
 */
#include "core/documentnames.h"

#include <QStringList>

#include <algorithm>

namespace core {

QString extensionWithDot(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    // A dot before the last separator belongs to a folder name, so "a.b/file" has no extension; a
    // name ending in "." gives ".".
    return dot < 0 || dot < slash ? QString() : fileName.mid(dot);
}

bool isPictureFile(const QString& fileName)
{
    static const QStringList pictures{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                      QStringLiteral(".bmp")};
    return pictures.contains(extensionWithDot(fileName.trimmed()), Qt::CaseInsensitive);
}

bool isDocumentFile(const QString& fileName)
{
    static const QStringList documents{QStringLiteral(".pdf"), QStringLiteral(".doc"), QStringLiteral(".docx"),
                                       QStringLiteral(".txt")};
    return documents.contains(extensionWithDot(fileName.trimmed()), Qt::CaseInsensitive);
}

QString generatedDocumentName(const QString& fam, const QString& date, const QString& kindKey, int counter,
                              const QString& extension)
{
    return fam + QLatin1Char(' ') + date + QLatin1Char(' ') + kindKey + QLatin1Char(' ') + QString::number(counter)
           + extension;
}

bool isBareFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString nextFreeName(int& counter, const std::function<QString(int)>& nameFor, const NameTaken& taken)
{
    QString name;
    do {
        // The counter is raised before the first try, so a counter of 3 tries 4 first; with no
        // test the first candidate is taken.
        name = nameFor(++counter);
    } while (taken && taken(name));
    return name;
}

QString freeNumberedName(const QString& fileName, const NameTaken& taken)
{
    if (!taken || !taken(fileName))
        return fileName;
    const QString extension = extensionWithDot(fileName);
    const QString base = fileName.left(fileName.size() - extension.size());
    // Starting at 1 makes the first candidate "sql (2).txt", and the base keeps any folder part of
    // the name.
    int counter = 1;
    return nextFreeName(counter, [&](int n) { return base + QStringLiteral(" (%1)").arg(n) + extension; }, taken);
}

}  // namespace core
