/*
 * Gives each test its own temporary program folder. The constructor copies the shipped ini and
 * database files into a fresh QTemporaryDir. The other methods build paths inside that folder or
 * write files there. readAll returns a file's bytes, or empty bytes when the file cannot be
 * opened.
 */
#include "support/tempappdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QString shippedAppDir() { return QStringLiteral(QUORVALE_APP_DIR); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TempAppDir::TempAppDir()
{
    for (const char* name : {"Nimbrel.ini", "main.sqlite"}) {
        const QString source = QDir(shippedAppDir()).filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(source))
            QFile::copy(source, file(QString::fromLatin1(name)));
        // Runs whether or not the copy happened, leaving each present copy readable and writable
        // by its owner so tests can change it.
        QFile(file(QString::fromLatin1(name))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

QString TempAppDir::file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

bool TempAppDir::hasDatabase() const { return QFileInfo::exists(dbPath()); }

QString TempAppDir::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = file(name);
    // Creates any missing parent folders first, so a name with a subfolder works; the path is
    // returned even if the open fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

}  // namespace testsupport
