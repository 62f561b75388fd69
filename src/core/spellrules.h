#pragma once
#include <QList>
#include <QString>
#include <QStringView>

namespace core::spelling {

// A word of a text: where it starts and how long it is, in UTF-16 units.
struct WordSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const WordSpan&, const WordSpan&) = default;
};

enum class Alphabet { Cyrillic, Latin, Mixed, Other };

// The words of `text` worth a dictionary look-up. Numbers, codes ("I11.9", "150/95"), words
// with digits, units and short abbreviations ("мг", "мм рт. ст."), words in capitals of up to
// five letters ("ХСН", "IIА") or short ones with two capitals or more ("ЭхоКГ", "NT-proBNP"),
// single letters, words in other alphabets (Greek "β") and e-mail or web addresses are left
// out: underlining them would only teach the physician to ignore the underline. Words joined
// by a hyphen ("из-за") stay one word.
QList<WordSpan> checkableWords(QStringView text);

Alphabet alphabetOf(QStringView word);

// "ё" read as "е": the dictionaries and the physician spell the same word both ways.
QString foldYo(QString word);

// The form the physician's own and skipped words are kept and compared in.
QString wordKey(const QString& word);

}  // namespace core::spelling
