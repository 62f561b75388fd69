#pragma once
#include <QString>
#include <QStringView>

namespace core {

// The LIKE pattern of one search field: the typed text anywhere ("%" + text + "%"). The text
// goes in as typed, so "%" and "_" keep their wildcard meaning; an empty field matches all.
QString containsPattern(const QString& typed);

// The title of an ICD-11 entity as it is copied: every "-" gone (the depth dashes and those
// inside words alike), blanks at both ends trimmed.
QString cleanedIcdTitle(const QString& title);

// One character folded for a case-blind comparison, for every alphabet (SQLite's own LIKE
// folds Latin letters only, and the titles are Russian).
inline char16_t foldCase(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    if (c >= 0x430 && c <= 0x44F)  // а..я
        return char16_t(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)  // ѐ..џ, ё among them
        return char16_t(c - 0x50);
    if (c >= 0x400 && c <= 0x42F)
        return c;
    return char16_t(QChar::toUpper(char32_t(c)));
}

// SQLite's LIKE (no ESCAPE): "%" matches any run of characters, "_" exactly one, everything else
// itself with letter case ignored in every alphabet. `pattern` must already be folded
// (foldedPattern), so a search folds it once rather than once per row.
bool likeMatches(QStringView foldedPattern, QStringView text);
QString foldedPattern(QStringView pattern);

}  // namespace core
