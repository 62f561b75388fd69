/*
 * Moves a zip package between a file or memory buffer and a name-to-bytes map using libzip.
 * readDocxParts loads the whole file into memory, opens it read-only with consistency checks,
 * copies each entry under its UTF-8 name, and then refuses packages that lack word/document.xml.
 * writeZip goes the other way: it adds each map entry to an archive backed by a growing memory
 * buffer, closes it, and reads the finished bytes back out of that buffer. Both report failures
 * through an optional error string and release their libzip objects before returning.
 */
#include "reports/docxpackage.h"

#include <QFile>
#include <zip.h>

namespace reports {

namespace {

// Turns the libzip error record filled by a failed create or open call into text in the local
// 8-bit encoding.
QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

}  // namespace

bool readDocxParts(const QString& path, QMap<QString, QByteArray>& parts, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    zip_error_t zerr;
    zip_error_init(&zerr);
    // With freep 0, libzip reads straight from bytes and never takes ownership; bytes outlives the
    // archive because zip_discard runs before the function returns.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zerr);
    // Once zip_open_from_source succeeds the archive owns the source, which is why the source is
    // freed by hand only on the failure branch.
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerr) : nullptr;
    if (!archive) {
        if (error)
            *error = zipErrorText(&zerr);
        if (source)
            zip_source_free(source);
        zip_error_fini(&zerr);
        return false;
    }
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // Entries go into the caller's map without clearing it first, so if a later entry fails, the
    // entries read before it stay in the map.
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t st;
        // An entry whose uncompressed size is unknown cannot be given a buffer in advance, so it
        // fails the whole read.
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            ok = false;
            break;
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* entry = zip_fopen_index(archive, zip_uint64_t(i), 0);
        // A short read counts as failure, so a truncated or corrupt entry never lands in the map.
        ok = entry && zip_fread(entry, data.data(), st.size) == zip_int64_t(st.size);
        if (entry)
            zip_fclose(entry);
        if (ok)
            parts.insert(QString::fromUtf8(st.name), data);
    }
    // Entry-level errors are recorded on the archive, not in zerr, hence zip_strerror here.
    if (!ok && error)
        *error = QString::fromLocal8Bit(zip_strerror(archive));
    zip_discard(archive);
    zip_error_fini(&zerr);
    // A readable zip without the main document part is still refused, with a message that names
    // the path.
    if (ok && !parts.contains(QStringLiteral("word/document.xml"))) {
        if (error)
            *error = QStringLiteral("%1: не документ Word (.docx)").arg(path);
        return false;
    }
    return ok;
}

QByteArray writeZip(const QMap<QString, QByteArray>& parts, QString* error)
{
    zip_error_t zerr;
    zip_error_init(&zerr);
    // An empty buffer source grows as libzip writes into it; ZIP_TRUNCATE starts a fresh archive
    // inside it.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &zerr) : nullptr;
    if (!archive) {
        if (error)
            *error = zipErrorText(&zerr);
        if (target)
            zip_source_free(target);
        zip_error_fini(&zerr);
        return {};
    }
    // The buffer source must outlive zip_close so that the written bytes can be read back.
    zip_source_keep(target);
    // QMap keys come sorted by name, so after the prepend every other entry keeps alphabetical
    // order.
    QStringList order = parts.keys();
    const QString contentTypes = QStringLiteral("[Content_Types].xml");
    if (order.removeOne(contentTypes))
        order.prepend(contentTypes);
    bool ok = true;
    for (const QString& name : order) {
        // freep 0 makes each entry source point at the map's bytes without copying them, so parts
        // must stay unchanged until zip_close has compressed them.
        const QByteArray& data = parts[name];
        zip_source_t* src = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const QByteArray utf8 = name.toUtf8();
        const zip_int64_t index = src ? zip_file_add(archive, utf8.constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        // If zip_file_add fails, the new source still belongs to this code and must be freed here;
        // once added, the archive owns it.
        if (index < 0) {
            if (src)
                zip_source_free(src);
            ok = false;
            break;
        }
        // Compression flags 0 selects libzip's default Deflate level.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    // zip_close is where the entries are actually compressed and written, so its failure takes the
    // same path as an add failure; freeing target afterwards drops the reference taken by
    // zip_source_keep.
    if (!ok || zip_close(archive) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(target);
        zip_error_fini(&zerr);
        return {};
    }
    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    // After close the buffer source holds the finished archive; it is opened and read in one call,
    // and an incomplete read empties the result.
    if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
        out.resize(qsizetype(st.size));
        if (zip_source_read(target, out.data(), st.size) != zip_int64_t(st.size))
            out.clear();
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&zerr);
    if (out.isEmpty() && error)
        *error = QStringLiteral("zip");
    return out;
}

}  // namespace reports
