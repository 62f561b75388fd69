#pragma once
#include <QString>

namespace core {

// Every occurrence of `from` replaced by `to`.
QString ReplaceChar(const QString& text, QChar from, QChar to);

// Removes `piece` again and again from the start until none is left, so pieces that
// form anew after a removal go as well ("aabb" less "ab" is empty).
QString DeleteAll(const QString& text, const QString& piece);

// A memo shows LF only: text edited from a stored one written with CR LF (on Windows, or by
// the diary's own inserts) gets its CR LF back.
QString withLineEndsOf(const QString& edited, const QString& stored);

}  // namespace core
