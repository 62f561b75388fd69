/*
 * Small text helpers: replacing a character, removing a substring until none is left, restoring CR
 * LF line ends, and reading a number in either locale's form.
 */
#include "core/textutil.h"

#include <QLocale>

#include <cmath>

namespace core {

QString ReplaceChar(const QString& text, QChar from, QChar to)
{
    QString result = text;
    result.replace(from, to);
    return result;
}

QString DeleteAll(const QString& text, const QString& piece)
{
    // An empty piece would never be used up; there is nothing to remove.
    if (piece.isEmpty())
        return text;
    QString result = text;
    qsizetype at = result.indexOf(piece);
    while (at >= 0) {
        result.remove(at, piece.size());
        // The search starts again from the beginning, not from `at`, so a piece formed by a
        // removal is found too: "aabb" less "ab" leaves "ab", which the next pass removes.
        at = result.indexOf(piece);
    }
    return result;
}

QString withLineEndsOf(const QString& edited, const QString& stored)
{
    if (!stored.contains(QStringLiteral("\r\n")))
        return edited;
    QString text = edited;
    // Dropping every CR first keeps an existing CR LF from becoming CR CR LF.
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

std::optional<double> readNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace core
