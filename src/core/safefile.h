#pragma once
#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace core {

// A file written piece by piece that takes the place of `path` only when committed: a temporary
// file in the same folder, every write checked, the data synced to the disk, then a rename. On
// any failure, or without commit(), the old file stays as it was, byte for byte, no temporary
// file is left, and error() says why in Russian (the system's own text in brackets).
class SafeFileWriter {
public:
    explicit SafeFileWriter(const QString& path) : file_(path) {}
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool commit();
    QString error() const { return error_; }

private:
    bool fail(int errorNumber, const QString& systemText);

    QSaveFile file_;
    QString error_;
};

// Replaces the file at `path` by `bytes` through a SafeFileWriter.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Makes the names in `folder` (a file just renamed or linked there) reach the disk; a folder
// that cannot be synced (some file systems refuse) still holds them, this only narrows the window.
void syncFolder(const QString& folder);

// Makes `folder` with its parents when it is missing (a reports folder deleted by hand, say);
// `error` says why it could not.
bool ensureFolder(const QString& folder, QString* error = nullptr);

// The Russian reason for a system error number, with the system's own text in brackets.
QString fileErrorReason(int errorNumber, const QString& systemText);

}  // namespace core
