#pragma once
#include <QByteArray>
#include <QString>

namespace core {

// The diary text export as Rich Text Format, which every word processor opens also under a
// ".doc" name on an A4 page: a centred bold heading "дневник" over `heading` (whose record it
// is), the record's text and the date line, all in Times New Roman 14. Line ends of the text
// start paragraphs.
QByteArray diaryRtf(const QString& heading, const QString& text, const QString& dateLine);

// Text escaped for RTF: control characters of RTF, line ends as paragraphs, everything
// outside ASCII as \uN.
QByteArray rtfEscaped(const QString& text);

}  // namespace core
