/*
 * Splits text into the words worth a dictionary look-up. checkableWords scans characters into
 * spans, letting hyphens and apostrophes join letters. It then drops a span when a number
 * continues after it, when worthChecking rejects it (short, digits, foreign alphabet,
 * abbreviation, unit) or when it lies in an address. alphabetOf and wordKey also serve the checker
 * for picking a dictionary and matching own words.
 */
#include "core/spellrules.h"

#include <QSet>

namespace core::spelling {

namespace {

constexpr qsizetype kLongestAbbreviation = 5;
// "ЭхоКГ", "QTc", "иАПФ": short words with two capitals or more are abbreviations too.
constexpr qsizetype kLongestMixedAbbreviation = 6;

// Units and the shortenings written after numbers; most are in the Russian dictionary too,
// the rest ("уд/мин", "ед") are not, and none of them is worth an underline.
const QSet<QString>& units()
{
    // Built once on first use; compared with the lowercased word, so "МГ" counts as a unit too.
    static const QSet<QString> list = [] {
        QSet<QString> s;
        for (const char* u : {"мг", "мкг", "нг", "пг", "г", "кг", "мл", "мкл", "дл", "л", "моль", "ммоль", "мкмоль",
                              "нмоль", "пмоль", "мэкв", "мосм", "ед", "мм", "см", "км", "рт", "ст", "вод", "уд",
                              "мин", "сут", "ч", "час", "сек", "мс", "мв", "мкв", "гц", "кгц", "ккал", "кал", "атм",
                              "табл", "капс", "амп", "фл", "пак", "пор", "мес", "нед", "гг", "тыс", "млн", "млрд",
                              "руб", "коп", "др", "пр", "см", "ph", "hb", "mmhg", "bpm"})
            s.insert(QString::fromUtf8(u));
        return s;
    }();
    return list;
}

bool isCyrillic(QChar c) { return (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF); }
// Below U+0250 covers Basic Latin, Latin-1 and Latin Extended-A and B; isLetter keeps digits and
// signs out.
bool isLatin(QChar c) { return c.unicode() < 0x0250 && c.isLetter(); }

// Combining marks count, so an accented letter stays inside its word.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark(); }
bool isJoiner(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QChar(0x2019) || c == QChar(0x2011); }

// The run of non-blank characters around a word: an address is judged as a whole.
bool insideAddress(QStringView text, qsizetype start, qsizetype end)
{
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    const QStringView chunk = text.mid(start, end - start);
    return chunk.contains(QLatin1Char('@')) || chunk.contains(QLatin1String("://"))
           || chunk.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

bool isAbbreviationPart(QStringView part)
{
    qsizetype letters = 0;
    qsizetype capitals = 0;
    for (QChar c : part) {
        if (!c.isLetter())
            continue;
        ++letters;
        if (c.isUpper())
            ++capitals;
    }
    // A part without letters also passes (0 of 0). "ХСН": 3 letters, all capitals, an
    // abbreviation; "ЭхоКГ": 5 letters, 3 capitals, within the mixed limit of 6; "Москва", one
    // capital, is not.
    if (capitals == letters)
        return letters <= kLongestAbbreviation;
    return capitals >= 2 && letters <= kLongestMixedAbbreviation;
}

// Every part of "NT-proBNP" is one.
bool isAbbreviation(QStringView word)
{
    for (QStringView part : word.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (!isAbbreviationPart(part))
            return false;
    }
    return true;
}

bool worthChecking(QStringView word)
{
    if (word.size() < 2)
        return false;
    for (QChar c : word) {
        if (c.isNumber())
            return false;
    }
    const Alphabet alphabet = alphabetOf(word);
    if (alphabet == Alphabet::Other)
        return false;
    // Mixed-alphabet words are still checked.
    return !isAbbreviation(word) && !units().contains(word.toString().toLower());
}

}  // namespace

Alphabet alphabetOf(QStringView word)
{
    bool cyrillic = false;
    bool latin = false;
    for (QChar c : word) {
        if (!c.isLetter())
            continue;
        if (isCyrillic(c))
            cyrillic = true;
        else if (isLatin(c))
            latin = true;
        else
            return Alphabet::Other;
    }
    // A word without letters falls through and reads as Cyrillic.
    if (cyrillic && latin)
        return Alphabet::Mixed;
    return latin ? Alphabet::Latin : Alphabet::Cyrillic;
}

QList<WordSpan> checkableWords(QStringView text)
{
    QList<WordSpan> words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        if (!isWordChar(text.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        // Looking back at i - 1 is valid because a word character was already taken at start; a
        // joiner at the end of a word ends it.
        while (i < n && (isWordChar(text.at(i)) || (isJoiner(text.at(i)) && i + 1 < n && isWordChar(text.at(i + 1))
                                                    && isWordChar(text.at(i - 1)))))
            ++i;
        // "I11.9", "150/95", "2.5": a code or number continues past the dot or slash.
        const bool codeGoesOn = i + 1 < n && (text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char('/')
                                              || text.at(i) == QLatin1Char(',')) && text.at(i + 1).isNumber();
        const QStringView word = text.mid(start, i - start);
        // A word followed by '.', '/' or ',' and a digit is dropped; scanning resumes at that
        // separator, so in "150/95" the "95" is a new span that the digit rule drops, and
        // "слева,2" loses "слева".
        if (!codeGoesOn && worthChecking(word) && !insideAddress(text, start, i))
            words.append({start, i - start});
    }
    return words;
}

QString foldYo(QString word)
{
    // Lower- and upper-case ё become е and Е.
    word.replace(QChar(0x0451), QChar(0x0435));
    word.replace(QChar(0x0401), QChar(0x0415));
    return word;
}

QString wordKey(const QString& word) { return foldYo(word.toLower()); }

}  // namespace core::spelling
