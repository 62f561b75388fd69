/*
 * Writes a diary record as a minimal RTF document. Its header fixes the code page, a single font,
 * A4 paper and the margins. Every piece of text passes through rtfEscaped, so braces, backslashes
 * and line ends in the record cannot break the document structure.
 */
#include "core/rtfdocument.h"

namespace core {

QByteArray rtfEscaped(const QString& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            // CR LF counts as one paragraph end; a lone CR or LF is one each.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += "\\par\n";
        } else if (c == u'\n') {
            out += "\\par\n";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            // Other control characters are dropped.
            continue;
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // \uN takes a signed 16-bit number; "?" is what a reader without Unicode shows.
            out += "\\u" + QByteArray::number(qint16(c)) + '?';
        }
    }
    return out;
}

QByteArray diaryRtf(const QString& heading, const QString& text, const QString& dateLine)
{
    // A4 in twips with 2 cm margins, so the page is the same whatever the reader's default.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1"
                     "{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}}\n"
                     "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\n"
                     "\\pard\\qc\\f0\\fs28\\b\\par\n";
    // \fs28 is in half-points, 14 points; \b sets this heading bold.
    out += rtfEscaped(QStringLiteral("дневник"));
    out += "\\par\n";
    if (!heading.trimmed().isEmpty()) {
        out += rtfEscaped(heading.trimmed());
        out += "\\par\n";
    }
    // \pard resets the paragraph, so the text is left-aligned and \b0 turns bold off.
    out += "\\par\n\\pard\\ql\\b0\\fs28 ";
    out += rtfEscaped(text);
    out += "\\par\n\\par\n";
    out += rtfEscaped(dateLine);
    out += "\\par\n}\n";
    return out;
}

}  // namespace core
