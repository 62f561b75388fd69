#pragma once
#include <QByteArray>
#include <QString>

namespace core {

// Classification files come in UTF-8 or, saved by a Russian Windows program, in Windows-1251.
enum class TextEncoding { Utf8, Windows1251 };

struct ImportedText {
    QString text;  // without a byte-order mark
    TextEncoding encoding = TextEncoding::Utf8;
};

// The text of a classification file: UTF-8 (with or without a byte-order mark), or Windows-1251
// when the bytes are clearly Russian text in it. Anything else (another code page, UTF-16, a
// binary file) and text holding U+FFFD, the mark of an earlier broken conversion, throw
// std::runtime_error with a Russian message that starts with `what`.
ImportedText decodeImportText(const QByteArray& bytes, const QString& what);

// "UTF-8" or "Windows-1251", for the import report.
QString encodingName(TextEncoding encoding);

}  // namespace core
