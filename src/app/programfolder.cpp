#include "app/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace app {

namespace {

// Copies through a temporary name, so an interrupted first start never leaves half a database
// that a later start would take for the whole one.
bool copyWhole(const QString& from, const QString& to)
{
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part))
        return false;
    // The shipped files are readable by all; the physician's copies are not.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    if (!QFile::rename(part, to)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

}  // namespace

QString userDataHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

QString programFolder(const QString& executableDir, const QString& dataHome, QString* error)
{
    const QDir shipped(executableDir);
    if (QFileInfo(executableDir).isWritable() && !shipped.exists(QString::fromLatin1(kInstalledMarker)))
        return executableDir;

    const QString own = QDir(dataHome).filePath(QStringLiteral("quorvale"));
    auto failed = [&](const QString& what) {
        if (error)
            *error = what;
        return QString();
    };
    if (!QDir().mkpath(own))
        return failed(QStringLiteral("Не удалось создать папку программы ") + QDir::toNativeSeparators(own));
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    for (const QFileInfo& file : shipped.entryInfoList(QDir::Files | QDir::Readable)) {
        if (file.fileName() == QLatin1String(kInstalledMarker) || file.isExecutable()
            || file.canonicalFilePath() == executable)
            continue;  // the program itself stays where it is installed
        const QString target = QDir(own).filePath(file.fileName());
        if (QFileInfo::exists(target))
            continue;
        if (!copyWhole(file.filePath(), target))
            return failed(QStringLiteral("Не удалось скопировать %1 в папку программы %2")
                              .arg(file.fileName(), QDir::toNativeSeparators(own)));
    }
    // The documents, reports and backup folders the shipped settings name.
    for (const char* folder : {"docs", "reports", "backup"}) {
        if (!QDir(own).mkpath(QString::fromLatin1(folder)))
            return failed(QStringLiteral("Не удалось создать папку ") + QDir(own).filePath(QString::fromLatin1(folder)));
    }
    return own;
}

}  // namespace app
