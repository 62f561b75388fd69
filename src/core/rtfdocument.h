#pragma once
#include <QByteArray>
#include <QString>

namespace core {

// The diary text export as Rich Text Format, which every word processor opens also under a
// ".doc" name: a centred bold heading "дневник", the record's text and the date line, all in
// Times New Roman 14. Line ends of the text start paragraphs.
QByteArray diaryRtf(const QString& text, const QString& dateLine);

// Text escaped for RTF: control characters of RTF, line ends as paragraphs, everything
// outside ASCII as \uN.
QByteArray rtfEscaped(const QString& text);

}  // namespace core
