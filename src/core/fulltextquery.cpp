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

namespace {

// One character as the index keeps it: lower case, "ё" as "е", Latin letters without accents.
QChar indexChar(QChar c)
{
    if (c == u'ё' || c == u'Ё')
        return u'е';
    const QChar lower = c.toLower();
    if (lower.unicode() < 0x250 && lower.decompositionTag() == QChar::Canonical)
        return lower.decomposition().at(0);
    return lower;
}

// A word as the index keeps it.
QString indexForm(const QString& word)
{
    QString form;
    form.reserve(word.size());
    for (const QChar c : word)
        form += indexChar(c);
    return form;
}

// Whether the word's index form starts with the term (a term of two letters or more) or is it,
// compared a character at a time: a page of hits compares every word of every text shown.
bool matchesTerm(QStringView word, const QString& term)
{
    if (word.size() < term.size() || (term.size() < 2 && word.size() != term.size()))
        return false;
    for (qsizetype k = 0; k < term.size(); ++k) {
        if (indexChar(word[k]) != term[k])
            return false;
    }
    return true;
}

struct Word {
    qsizetype start, length;
    bool match;
};

QList<Word> wordsOf(const QString& text, const QStringList& terms)
{
    QList<Word> words;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!text.at(i).isLetterOrNumber()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && text.at(i).isLetterOrNumber())
            ++i;
        const QStringView word = QStringView(text).mid(start, i - start);
        const bool match = std::any_of(terms.begin(), terms.end(), [&](const QString& t) { return matchesTerm(word, t); });
        words.append({start, i - start, match});
    }
    return words;
}

}  // namespace

QString fullTextSnippet(const QStringList& texts, const QString& typed, int words)
{
    QStringList terms;
    for (const QStringList& phrase : phrases(typed)) {
        for (const QString& w : phrase)
            terms << indexForm(w);
    }
    QString text;
    QList<Word> found;
    qsizetype first = -1;
    for (const QString& candidate : texts) {
        const QList<Word> all = wordsOf(candidate, terms);
        const auto hit = std::find_if(all.begin(), all.end(), [](const Word& w) { return w.match; });
        if (hit != all.end() || (text.isEmpty() && !candidate.trimmed().isEmpty() && first < 0)) {
            text = candidate;
            found = all;
            first = hit != all.end() ? qsizetype(hit - all.begin()) : 0;
            if (hit != all.end())
                break;
        }
    }
    if (found.isEmpty())
        return text.simplified().left(200).toHtmlEscaped();
    // A few words of context before the first match, the rest after it.
    const qsizetype from = std::max<qsizetype>(0, first - words / 4);
    const qsizetype to = std::min<qsizetype>(found.size(), from + words);
    QString html = from > 0 ? QStringLiteral("…") : QString();
    qsizetype at = from > 0 ? found.at(from).start : 0;
    for (qsizetype w = from; w < to; ++w) {
        const Word& word = found.at(w);
        html += text.mid(at, word.start - at).toHtmlEscaped();
        const QString piece = text.mid(word.start, word.length).toHtmlEscaped();
        html += word.match ? QStringLiteral("<b>") + piece + QStringLiteral("</b>") : piece;
        at = word.start + word.length;
    }
    if (to < found.size())
        html += text.mid(at, found.at(to).start - at).toHtmlEscaped().trimmed() + QStringLiteral("…");
    else
        html += text.mid(at).toHtmlEscaped();
    return html.simplified();
}

}  // namespace core
