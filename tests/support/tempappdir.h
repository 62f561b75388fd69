#pragma once
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A private program folder for one test: a fresh copy of the shipped Nimbrel.ini and (when the
// build made one) main.sqlite, so no test ever touches the build's own or a user's files.
class TempAppDir {
public:
    TempAppDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;
    QString iniPath() const { return file(QStringLiteral("Nimbrel.ini")); }
    QString dbPath() const { return file(QStringLiteral("main.sqlite")); }
    bool hasDatabase() const;
    // Writes a file with the given bytes (creating folders), returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

QString shippedAppDir();
QByteArray readAll(const QString& path);

}  // namespace testsupport
