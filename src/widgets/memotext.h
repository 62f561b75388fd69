#pragma once
#include <QString>

class QTextDocument;

namespace widgets {

// A memo's text exactly as typed: toPlainText() would turn no-break spaces into blanks, which
// a diagnosis pasted from a word processor is full of.
QString memoText(const QTextDocument& document);

}  // namespace widgets
