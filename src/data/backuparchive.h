#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

namespace data {

// Packs one file into a new zip archive under `entryName` with Deflate (level 1..9). The
// archive appears under `archive` only when complete (libzip writes a temporary file first).
// `progress` gets 0..1 and returns false to stop. Throws DbError with a readable text.
// With a `password` the entry is AES-256 encrypted (WinZip AES, which 7-Zip reads).
void packFile(const QString& file, const QString& entryName, const QString& archive, int level,
              const std::function<bool(double)>& progress = {}, const QByteArray& password = {});

// Re-opens the archive with the zip library and reads `entryName` to its end: the archive's
// structure, the entry's CRC and size against what was stored, and both against `expectedSize`
// and `expectedCrc` (the CRC-32 of the packed file). Throws DbError naming the fault.
void verifyArchive(const QString& archive, const QString& entryName, qint64 expectedSize, quint32 expectedCrc,
                   const std::function<bool(double)>& progress = {}, const QByteArray& password = {});

// Re-opens an archive received from elsewhere and reads `entryName` to its end against the CRC
// and size the archive itself stores for it. Throws DbError naming the fault when the file is
// no zip archive, is cut short or damaged, or lacks the entry.
void checkArchiveEntry(const QString& archive, const QString& entryName,
                       const std::function<bool(double)>& progress = {}, const QByteArray& password = {});

// Whether the entry is encrypted (false when the archive cannot be read: the check says why).
bool isEntryEncrypted(const QString& archive, const QString& entryName);
// Whether `password` opens the encrypted entry; quick, the entry is not read.
bool passwordOpensEntry(const QString& archive, const QString& entryName, const QByteArray& password);

// CRC-32 (as zip stores it) of a whole file.
quint32 fileCrc32(const QString& path, const std::function<bool()>& keepGoing = {});

// Writes the file's data to the disk (fsync) so that a rename after it is durable.
void syncFile(const QString& path);

}  // namespace data
