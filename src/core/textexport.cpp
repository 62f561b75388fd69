/*
 * Builds the lines of a patient text export and writes lines in Windows-1251 with CR LF ends.
 * patientExportLines gives three strings per patient; writeWindows1251Lines passes each line
 * through windows1251Line, which converts it with toWindows1251 and adds CR LF, then commits the
 * writer only if every write worked.
 */
#include "core/textexport.h"

#include "core/dates.h"
#include "core/safefile.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

namespace core {

QStringList patientExportLines(const QString& fam, const QString& name1, const QString& name2, const QString& age,
                               const QString& dataLast, const QString& dsMain)
{
    return {fam + QLatin1Char(' ') + name1 + QLatin1Char(' ') + name2 + QStringLiteral(", ") + age
                + QStringLiteral(", ") + shownDate(dataLast),
            QStringLiteral("Ds: ") + dsMain, QString()};
}

QByteArray toWindows1251(const QString& text)
{
    // UCS-4 in, so a character the code page lacks is skipped as exactly one unit.
    const QList<uint> ucs4 = text.toUcs4();
    QByteArray out;
    out.reserve(ucs4.size());
    // The input is declared little-endian UCS-4, so on a big-endian host the four bytes of each
    // unit are reversed below before conversion. If iconv cannot be opened, ASCII passes through
    // and every other character becomes "?".
    iconv_t cd = iconv_open("WINDOWS-1251", "UCS-4LE");
    if (cd == iconv_t(-1)) {
        for (uint c : ucs4)
            out.append(c < 0x80 ? char(c) : '?');
        return out;
    }
    QByteArray in(reinterpret_cast<const char*>(ucs4.constData()), ucs4.size() * 4);
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        for (qsizetype i = 0; i + 3 < in.size(); i += 4) {
            std::swap(in[i], in[i + 3]);
            std::swap(in[i + 1], in[i + 2]);
        }
    }
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // iconv converts as much as fits in the 4096-byte buffer. E2BIG only means the buffer is
        // full, so the loop keeps what was written and calls again with the rest.
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, qsizetype(outPtr - buffer));
        if (rc == size_t(-1) && errno != E2BIG) {
            // Not in the code page (or not a character at all): a question mark keeps its place.
            out.append('?');
            // Any other error leaves inPtr at the unit that failed. Moving 4 bytes skips exactly
            // that one character, so the rest of the text is still converted.
            inPtr += 4;
            inLeft -= 4;
        }
    }
    iconv_close(cd);
    return out;
}

bool writeWindows1251Lines(const QString& path, const QStringList& lines, QString* error)
{
    SafeFileWriter file(path);
    bool ok = file.open();
    for (qsizetype i = 0; ok && i < lines.size(); ++i)
        ok = file.write(windows1251Line(lines[i]));
    // Commit runs only if the open and every write succeeded, and `error` is filled only on
    // failure. A failed write ends the loop, so later lines are not tried.
    ok = ok && file.commit();
    if (!ok && error)
        *error = file.error();
    return ok;
}

QByteArray windows1251Line(const QString& line) { return toWindows1251(line) + "\r\n"; }

}  // namespace core
