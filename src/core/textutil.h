#pragma once
#include <QString>

#include <optional>

namespace core {

// Every occurrence of `from` replaced by `to`.
QString ReplaceChar(const QString& text, QChar from, QChar to);

// Removes `piece` again and again from the start until none is left, so pieces that
// form anew after a removal go as well ("aabb" less "ab" is empty).
QString DeleteAll(const QString& text, const QString& piece);

// A memo shows LF only: text edited from a stored one written with CR LF (on Windows, or by
// the diary's own inserts) gets its CR LF back.
QString withLineEndsOf(const QString& edited, const QString& stored);

// A number typed or kept as text, in the default locale's form ("36,6") or the C form ("36.6");
// nothing for text that is no number, nor for "inf" or "nan" in any spelling: no value is endless.
std::optional<double> readNumber(const QString& text);

}  // namespace core
