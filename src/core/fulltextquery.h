#pragma once
#include <QString>
#include <QStringList>

namespace core {

// "ё" searches as "е" (and "Ё" as "Е"): the index stores texts folded this way, so a record
// written with either letter is found by both.
QString foldYo(const QString& text);

// The physician's search text as an FTS5 expression. Words are separated by blanks; a part in
// double quotes is one phrase. Every word is quoted, so nothing typed is ever read as query
// syntax ("*", ":", "(", "-", NEAR, AND...). Words of two letters or more match by their start;
// a single letter matches only itself. All words must occur. Parts without a letter or digit
// are dropped; an empty result means there is nothing to search for.
QString fullTextExpression(const QString& typed);

// A short piece of the first of `texts` that holds a searched word, HTML-escaped, with every
// word that matches a typed one (by its start, as the search does) in <b>..</b>; "…" marks
// text left out. About `words` words long.
QString fullTextSnippet(const QStringList& texts, const QString& typed, int words = 24);

}  // namespace core
