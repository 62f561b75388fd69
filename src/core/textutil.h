#pragma once
#include <QString>

namespace core {

// Every occurrence of `from` replaced by `to`.
QString ReplaceChar(const QString& text, QChar from, QChar to);

// Removes `piece` again and again from the start until none is left, so pieces that
// form anew after a removal go as well ("aabb" less "ab" is empty).
QString DeleteAll(const QString& text, const QString& piece);

}  // namespace core
