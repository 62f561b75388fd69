#pragma once
#include <QString>

class QTextDocument;

namespace widgets {

// A memo's text exactly as typed: toPlainText() would turn no-break spaces into blanks, which
// a diagnosis pasted from a word processor is full of.
QString memoText(const QTextDocument& document);

// Brings a memo to `text` (line ends LF) when only a part of it changed (a key typed in another
// memo on the same field): only that part is replaced, since laying out a long text anew on
// every key is slow, and the reader's place stays. False when the text is a different one, to
// be set whole by the caller.
bool updateChangedPart(QTextDocument& document, const QString& text);

}  // namespace widgets
