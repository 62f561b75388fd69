#include "core/fulltextquery.h"

#include <algorithm>

namespace core {

namespace {

// Splits the typed text into phrases: quoted parts stay together, the rest goes word by word.
// An unclosed quote runs to the end of the text.
QList<QStringList> phrases(const QString& typed)
{
    QList<QStringList> result;
    const QString text = foldYo(typed);
    QStringList quoted;
    QString word;
    bool inQuotes = false;
    auto endWord = [&] {
        // Only letters and digits make words for the index; the rest splits them the same way
        // the index does, so "ST-сегмент" searches for "st" followed by "сегмент".
        QStringList pieces;
        QString piece;
        for (const QChar c : word) {
            if (c.isLetterOrNumber()) {
                piece += c;
            } else if (!piece.isEmpty()) {
                pieces << piece;
                piece.clear();
            }
        }
        if (!piece.isEmpty())
            pieces << piece;
        word.clear();
        if (inQuotes)
            quoted << pieces;
        else if (pieces.size() > 1)
            result << pieces;  // joined by punctuation: one phrase
        else if (!pieces.isEmpty())
            result << QStringList{pieces.first()};
    };
    for (const QChar c : text) {
        if (c == u'"') {
            endWord();
            if (inQuotes && !quoted.isEmpty())
                result << quoted;
            quoted.clear();
            inQuotes = !inQuotes;
        } else if (c.isSpace()) {
            endWord();
        } else {
            word += c;
        }
    }
    endWord();
    if (!quoted.isEmpty())
        result << quoted;
    return result;
}

QString term(const QString& word)
{
    // Letters and digits only reach here, so no quote needs doubling.
    QString quoted = u'"' + word + u'"';
    if (word.size() >= 2)
        quoted += u'*';
    return quoted;
}

}  // namespace

QString foldYo(const QString& text)
{
    QString folded = text;
    folded.replace(u'ё', u'е');
    folded.replace(u'Ё', u'Е');
    return folded;
}

QString fullTextExpression(const QString& typed)
{
    QStringList parts;
    for (const QStringList& phrase : phrases(typed)) {
        QStringList terms;
        std::transform(phrase.begin(), phrase.end(), std::back_inserter(terms), term);
        parts << terms.join(QStringLiteral(" + "));
    }
    return parts.join(u' ');
}

}  // namespace core
