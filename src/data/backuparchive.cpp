/*
 * Packs one file into a zip archive and reads it back to check it, using libzip for the archive
 * and zlib's crc32 for checksums. packFile builds the archive, with optional AES-256 encryption
 * and a progress callback that can stop the write. readEntry, shared by verifyArchive and
 * checkArchiveEntry, streams an entry out and checks its size and CRC. fileCrc32 gives a source
 * file's checksum to compare against, and syncFile forces a file to disk. Every failure is thrown
 * as DbError with a Russian reason.
 */
#include "data/backuparchive.h"

#include "data/backupprogress.h"
#include "data/dberror.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace data {

namespace {

// The zip library speaks English: the faults a physician meets, in Russian; the system's own
// words for a failed read or write.
QString zipReason(zip_error_t* error)
{
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("это не zip-архив");
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
        return QStringLiteral("архив обрезан или его структура нарушена");
    case ZIP_ER_CRC:
        return QStringLiteral("контрольная сумма данных не совпадает");
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_ZLIB:
        return QStringLiteral("сжатые данные повреждены");
    case ZIP_ER_NOENT:
        return QStringLiteral("файл не найден");
    case ZIP_ER_MEMORY:
        return QStringLiteral("недостаточно памяти");
    case ZIP_ER_NOPASSWD:
        return QStringLiteral("архив зашифрован, нужен пароль");
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("неверный пароль архива");
    case ZIP_ER_ENCRNOTSUPP:
        return QStringLiteral("такое шифрование архива не поддерживается");
    default:
        break;
    }
    // For codes not listed, the system error is used when libzip reports one; otherwise libzip's
    // own English text is used.
    const int system = zip_error_code_system(error);
    if (zip_error_system_type(error) == ZIP_ET_SYS && system != 0)
        return QString::fromLocal8Bit(strerror(system));
    return QString::fromUtf8(zip_error_strerror(error));
}

// Opens an archive or throws `what` with the reason.
zip_t* openZip(const QString& path, int flags, const QString& what)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (za)
        return za;
    // zip_open reports only an int code, so a zip_error_t is built from it to reuse zipReason and
    // then released.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = zipReason(&error);
    zip_error_fini(&error);
    throw DbError(what + QStringLiteral(": ") + reason);
}

// State shared between packFile and libzip's two callbacks: the progress callback records that the
// caller asked to stop, and the cancel callback reads that.
struct ZipCallbacks {
    const std::function<bool(double)>* progress;
    bool stopped = false;
};

}  // namespace

void packFile(const QString& file, const QString& entryName, const QString& archive, int level,
              const std::function<bool(double)>& progress, const QByteArray& password)
{
    // Support for the cipher is checked before the archive is opened, so an unsupported encryption
    // request fails before any archive work starts.
    if (!password.isEmpty() && !zip_encryption_method_supported(ZIP_EM_AES_256, 1))
        throw DbError(QStringLiteral("Библиотека zip этой системы не умеет шифровать архивы (AES-256)."));
    zip_t* za = openZip(archive, ZIP_CREATE | ZIP_TRUNCATE, QStringLiteral("Не удалось создать архив ") + archive);
    // discard reads the reason from the archive's error before zip_discard frees it, then throws.
    // zip_discard releases the handle without writing the archive.
    auto discard = [za](const QString& what) {
        const QString reason = zipReason(zip_get_error(za));
        zip_discard(za);
        throw DbError(what + QStringLiteral(": ") + reason);
    };
    // Start 0 and length -1 take the whole file. libzip reads it only when zip_close writes the
    // archive, so read errors can surface there.
    zip_source_t* source = zip_source_file(za, QFile::encodeName(file).constData(), 0, -1);
    if (!source)
        discard(QStringLiteral("Не удалось прочитать ") + file);
    const zip_int64_t index = zip_file_add(za, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive did not take the source, so it is freed here. After a successful add the
        // archive owns it.
        zip_source_free(source);
        discard(QStringLiteral("Не удалось добавить файл в архив"));
    }
    if (zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level)) < 0)
        discard(QStringLiteral("Не удалось задать сжатие"));
    if (!password.isEmpty()
        && zip_file_set_encryption(za, zip_uint64_t(index), ZIP_EM_AES_256, password.constData()) < 0)
        discard(QStringLiteral("Не удалось задать шифрование"));
    // The callbacks point at this local struct, which lives until zip_close returns; libzip
    // reports progress during that call.
    ZipCallbacks callbacks{&progress};
    if (progress) {
        // Progress comes in steps of 0.001 of the whole. When the caller's function returns false,
        // the cancel callback makes zip_close give up.
        zip_register_progress_callback_with_state(
            za, 0.001, [](zip_t*, double done, void* state) {
                auto* c = static_cast<ZipCallbacks*>(state);
                if (!(*c->progress)(done))
                    c->stopped = true;
            },
            nullptr, &callbacks);
        zip_register_cancel_callback_with_state(
            za, [](zip_t*, void* state) { return static_cast<ZipCallbacks*>(state)->stopped ? 1 : 0; }, nullptr,
            &callbacks);
    }
    // A failed close after a stop counts as a cancellation and is reported with stoppedText. Any
    // other failure reports the archive's reason. In both cases zip_discard releases the handle
    // that the failed close left open.
    if (zip_close(za) < 0) {
        if (callbacks.stopped) {
            zip_discard(za);
            throw DbError(stoppedText());
        }
        discard(QStringLiteral("Не удалось записать архив ") + archive);
    }
}

namespace {

struct EntryData {
    zip_stat_t stat;
    qint64 size = 0;
    quint32 crc = 0;
};

// Reads the entry to its end; libzip itself checks the stored CRC when it reaches the end.
EntryData readEntry(const QString& archive, const QString& entryName, const std::function<bool(double)>& progress,
                    const QByteArray& password)
{
    // ZIP_CHECKCONS has libzip check the archive's structure when opening. The closer closes the
    // handle on every return or throw.
    zip_t* za = openZip(archive, ZIP_RDONLY | ZIP_CHECKCONS, QStringLiteral("Архив не читается ") + archive);
    std::unique_ptr<zip_t, int (*)(zip_t*)> closer(za, zip_close);
    const QString broken = QStringLiteral("Архив повреждён: ") + archive + QStringLiteral(": ");
    EntryData data;
    zip_stat_init(&data.stat);
    if (zip_stat(za, entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8, &data.stat) < 0)
        throw DbError(broken + QStringLiteral("нет файла ") + entryName);
    // Without a known size and CRC there is nothing to check the unpacked data against.
    if (!(data.stat.valid & ZIP_STAT_SIZE) || !(data.stat.valid & ZIP_STAT_CRC))
        throw DbError(broken + QStringLiteral("не указаны размер и контрольная сумма файла ") + entryName);
    zip_file_t* entry = password.isEmpty() ? zip_fopen_index(za, data.stat.index, 0)
                                           : zip_fopen_index_encrypted(za, data.stat.index, 0, password.constData());
    if (!entry)
        throw DbError(broken + zipReason(zip_get_error(za)));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entryCloser(entry, zip_fclose);
    std::vector<char> buffer(1 << 20);
    // crc32(0, Z_NULL, 0) gives the starting value, and each chunk of up to 1 MiB is folded in.
    // Progress is the share of unpacked bytes: 3 MiB of a 12 MiB entry gives 0.25. An entry of
    // size 0 reports no progress.
    uLong crc = crc32(0L, Z_NULL, 0);
    const qint64 expected = qint64(data.stat.size);
    zip_int64_t n;
    while ((n = zip_fread(entry, buffer.data(), buffer.size())) > 0) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), uInt(n));
        data.size += n;
        if (progress && expected > 0 && !progress(double(data.size) / double(expected)))
            throw DbError(stoppedText());
    }
    // A negative read is an error, such as libzip's own CRC check failing at the end. Zero ends
    // the loop normally.
    if (n < 0)
        throw DbError(broken + zipReason(zip_file_get_error(entry)));
    data.crc = quint32(crc);
    // The bytes counted and the CRC computed here must match what the archive's directory states
    // for the entry.
    if (data.size != expected || data.crc != data.stat.crc)
        throw DbError(broken + QStringLiteral("распакованные данные не совпадают с контрольной суммой"));
    return data;
}

}  // namespace

void verifyArchive(const QString& archive, const QString& entryName, qint64 expectedSize, quint32 expectedCrc,
                   const std::function<bool(double)>& progress, const QByteArray& password)
{
    // On top of the archive's own consistency, the entry must match the size and CRC taken from
    // the database copy, so an archive of a different file fails as well.
    const EntryData data = readEntry(archive, entryName, progress, password);
    if (data.size != expectedSize || data.crc != expectedCrc)
        throw DbError(QStringLiteral("Архив повреждён: ") + archive +
                      QStringLiteral(": размер или контрольная сумма не совпадают с копией базы"));
}

void checkArchiveEntry(const QString& archive, const QString& entryName, const std::function<bool(double)>& progress,
                       const QByteArray& password)
{
    // Only checks the entry against the archive's own size and CRC; the result itself is not used.
    readEntry(archive, entryName, progress, password);
}

bool isEntryEncrypted(const QString& archive, const QString& entryName)
{
    int code = 0;
    // An archive that cannot be opened, or an entry that is not found, counts as not encrypted.
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!za)
        return false;
    std::unique_ptr<zip_t, int (*)(zip_t*)> closer(za, zip_close);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The method counts only when libzip marks it valid in the stat.
    return zip_stat(za, entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8, &stat) == 0
           && (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
}

bool passwordOpensEntry(const QString& archive, const QString& entryName, const QByteArray& password)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!za)
        return false;
    std::unique_ptr<zip_t, int (*)(zip_t*)> closer(za, zip_close);
    const zip_int64_t index = zip_name_locate(za, entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        return false;
    // Only opening is tried and no data is read. A false result also covers a missing archive or
    // entry.
    zip_file_t* entry = zip_fopen_index_encrypted(za, zip_uint64_t(index), 0, password.constData());
    if (!entry)
        return false;
    zip_fclose(entry);
    return true;
}

// Reads the file in 1 MiB chunks and returns the same CRC-32 that zip stores, for comparison with
// an entry's CRC. keepGoing is asked after each chunk, and a false answer throws stoppedText.
quint32 fileCrc32(const QString& path, const std::function<bool()>& keepGoing)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Не удалось прочитать ") + path + QStringLiteral(": ") + file.errorString());
    std::vector<char> buffer(1 << 20);
    uLong crc = crc32(0L, Z_NULL, 0);
    qint64 n;
    while ((n = file.read(buffer.data(), qint64(buffer.size()))) > 0) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), uInt(n));
        if (keepGoing && !keepGoing())
            throw DbError(stoppedText());
    }
    // QFile::read gives -1 on an error and 0 at the end, so only a negative result is a failure.
    if (n < 0)
        throw DbError(QStringLiteral("Не удалось прочитать ") + path + QStringLiteral(": ") + file.errorString());
    return quint32(crc);
}

void syncFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw DbError(QStringLiteral("Не удалось записать ") + path + QStringLiteral(": ") + file.errorString());
#ifdef Q_OS_UNIX
    // On Unix, fsync returns only after the file's data has reached the disk. Elsewhere the
    // function only checks that the file opens.
    if (::fsync(file.handle()) != 0)
        throw DbError(QStringLiteral("Не удалось записать на диск ") + path + QStringLiteral(": ") +
                      QString::fromLocal8Bit(strerror(errno)));
#endif
}

}  // namespace data
