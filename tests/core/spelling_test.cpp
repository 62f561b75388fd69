/*
 * Checks the spelling layer on clinical text. checkableWords picks out the words worth checking.
 * alphabetOf, foldYo and wordKey classify and normalise a single word. SpellChecker asks a
 * per-alphabet Speller and remembers its answers, and treats own and skipped words as known.
 * misspeltWords and replaceWord work across named fields. ListSpeller answers from a fixed
 * lower-case list and counts its lookups, so the checker's caching can be observed from outside.
 */
#include "core/spellchecker.h"
#include "core/spellrules.h"

#include <gtest/gtest.h>

using namespace core::spelling;

namespace {

// Turns each span from checkableWords back into its text, so a case can be compared as a plain
// ordered word list.
QStringList wordsOf(const QString& text)
{
    QStringList words;
    for (const WordSpan& span : checkableWords(text))
        words << text.mid(span.start, span.length);
    return words;
}

// A dictionary of a few words, counting what it was asked.
class ListSpeller : public Speller {
public:
    explicit ListSpeller(QStringList words) : words_(std::move(words)) {}
    bool knows(const QString& word) override
    {
        // Counted on every call, so a test can show that reading the same text a second time
        // reaches no lookup.
        ++asked;
        // The list holds lower-case words and the query is lowered first, so matching ignores
        // case: "Болезнь" is found through "болезнь".
        return words_.contains(word.toLower());
    }
    // Seven suggestions with "а2" repeated; the checker test expects "а1" to "а5", so the checker
    // drops the repeat and keeps at most five.
    QStringList suggest(const QString&) override { return {"а1", "а2", "а2", "а3", "а4", "а5", "а6"}; }
    int asked = 0;

private:
    QStringList words_;
};

}  // namespace

// The cases leave out short all-caps abbreviations such as ХСН and АД, diagnosis codes, units with
// slashes, a word with a Greek letter, mixed-case shorthand such as ЭхоКГ and иАПФ, and mail and
// web addresses. They keep long all-caps words, hyphenated words, Latin words and words with ё.
// The misspelt "гипертоническя" is still listed, since the rules judge a word's shape, not its
// spelling.
TEST(SpellRules, LeavesOutNumbersCodesUnitsAndAbbreviations)
{
    const struct {
        const char* text;
        QStringList words;
    } cases[] = {
        {"гипертоническя болезнь, экстрасистолия, амлодипин 5 мг, ХСН IIА, АД 150/95",
         {"гипертоническя", "болезнь", "экстрасистолия", "амлодипин"}},
        {"I11.9 и E11.65; Т2 SpO2 98%, 2,5 мг/сут", {}},
        {"ЧСС 72 уд/мин, АД 120/80 мм рт. ст.", {}},
        {"ВНИМАНИЕ из-за кое-что", {"ВНИМАНИЕ", "из-за", "кое-что"}},
        {"β-блокатор в дозе", {"дозе"}},
        {"ЭхоКГ, QTc, иАПФ, NT-proBNP; ГИпертоническая Болезнь", {"ГИпертоническая", "Болезнь"}},
        {"почта doc@clinic.ru и www.minzdrav.ru, https://cr.minzdrav.gov.ru/x", {"почта"}},
        {"Helicobacter pylori", {"Helicobacter", "pylori"}},
        {"ещё ёлка - тире", {"ещё", "ёлка", "тире"}},
    };
    // The text is streamed into the failure message so the failing case can be told apart from the
    // others.
    for (const auto& c : cases)
        EXPECT_EQ(wordsOf(QString::fromUtf8(c.text)), c.words) << c.text;
}

TEST(SpellRules, AlphabetsAndYo)
{
    EXPECT_EQ(alphabetOf(u"pylori"), Alphabet::Latin);
    EXPECT_EQ(alphabetOf(u"пилори"), Alphabet::Cyrillic);
    // A word mixing both alphabets is reported apart from either pure one, so a look-alike Latin
    // letter can be caught.
    EXPECT_EQ(alphabetOf(u"прoблема"), Alphabet::Mixed);  // a Latin "o" inside
    // Both the capital and the small ё fold to е, keeping their case.
    EXPECT_EQ(foldYo(QStringLiteral("Ёжик зелёный")), QStringLiteral("Ежик зеленый"));
    // Keys ignore case, which is what lets an own word match in any case in the tests below.
    EXPECT_EQ(wordKey(QStringLiteral("Ковальчукова")), wordKey(QStringLiteral("ковальчукова")));
}

TEST(SpellChecker, MarksOnlyUnknownWordsAndRemembersAnswers)
{
    SpellChecker checker;
    auto russian = std::make_unique<ListSpeller>(QStringList{"болезнь", "зеленый"});
    ListSpeller* dictionary = russian.get();
    // Only the Russian slot is filled; the second is null, so Latin words have no dictionary to
    // fail against.
    checker.setDictionaries(std::move(russian), nullptr);

    // Of the five words, Болезнь matches after lowering, зелёный matches "зеленый" after folding
    // ё, ХСН is never checked and Helicobacter has no dictionary, so only болезня is reported.
    const QString text = QStringLiteral("Болезнь зелёный болезня Helicobacter ХСН");
    const QList<WordSpan> wrong = checker.misspelt(text);
    ASSERT_EQ(wrong.size(), 1);
    EXPECT_EQ(text.mid(wrong[0].start, wrong[0].length), QStringLiteral("болезня"));
    // This count after the first pass is the baseline; it must not grow on the second read,
    // because every answer is remembered.
    const int asked = dictionary->asked;
    checker.misspelt(text);
    EXPECT_EQ(dictionary->asked, asked) << "a text read again asks the dictionary nothing";
    EXPECT_EQ(checker.suggestions(QStringLiteral("болезня")), (QStringList{"а1", "а2", "а3", "а4", "а5"}));
}

TEST(SpellChecker, OwnAndSkippedWordsAreKnownInEveryCase)
{
    SpellChecker checker;
    // Both dictionaries are empty, so every word is unknown until it is added.
    checker.setDictionaries(std::make_unique<ListSpeller>(QStringList{}), std::make_unique<ListSpeller>(QStringList{}));
    EXPECT_FALSE(checker.isKnown(QStringLiteral("Ковальчукова")));
    EXPECT_FALSE(checker.isKnown(QStringLiteral("cito")));
    // generation must grow after addOwnWords or skipWord, so anything tied to the old value can be
    // seen to be out of date.
    const int before = checker.generation();
    checker.addOwnWords({QStringLiteral("ковальчукова")});
    checker.skipWord(QStringLiteral("cito"));
    EXPECT_GT(checker.generation(), before);
    EXPECT_TRUE(checker.isKnown(QStringLiteral("Ковальчукова")));
    EXPECT_TRUE(checker.isKnown(QStringLiteral("CITO")));
    // An added own word is known and counted as own in any case; a skipped word is only known,
    // never own.
    EXPECT_TRUE(checker.isOwnWord(QStringLiteral("КОВАЛЬЧУКОВА")));
    EXPECT_FALSE(checker.isOwnWord(QStringLiteral("cito")));
}

TEST(SpellChecker, WithoutDictionariesNothingIsMisspelt)
{
    SpellChecker none;
    // With no dictionaries set, nothing is reported and no suggestions come back.
    EXPECT_TRUE(none.misspelt(QStringLiteral("гипертоническя")).isEmpty());
    EXPECT_TRUE(none.suggestions(QStringLiteral("гипертоническя")).isEmpty());

    SpellChecker russianOnly;
    russianOnly.setDictionaries(std::make_unique<ListSpeller>(QStringList{}), nullptr);
    EXPECT_TRUE(russianOnly.isKnown(QStringLiteral("Helicobacter"))) << "Latin words are left alone";
    EXPECT_FALSE(russianOnly.isKnown(QStringLiteral("прoблема"))) << "a Latin letter inside a Russian word is a fault";
}

TEST(SpellReview, ListsEachUnknownWordOncePerTextAndReplacesWholeWordsOnly)
{
    SpellChecker checker;
    // Ковальчука is unknown, стенокардия is known, and "150/95" is not a checkable word.
    checker.setDictionaries(std::make_unique<ListSpeller>(QStringList{"болезнь", "стенокардия"}), nullptr);
    const QList<FieldText> texts{
        {"DS_MAIN", "Диагноз", "Болезнь Ковальчука, болезнь Ковальчука; стенокардия"},
        {"CONCLUSION", "Заключение", ""},
        {"CURE", "Лечение", "Ковальчука 150/95"},
    };
    // Within one field an unknown word is listed once even though it occurs twice, but the same
    // word in another field is listed again; the empty field gives nothing.
    EXPECT_EQ(misspeltWords(checker, texts), (QList<FieldWord>{{"DS_MAIN", "Диагноз", "Ковальчука"},
                                                               {"CURE", "Лечение", "Ковальчука"}}));
    // Only whole words are replaced: "гипертоническяя" has the word as a prefix and stays as it
    // is.
    EXPECT_EQ(replaceWord(QStringLiteral("гипертоническя болезнь; гипертоническяя, гипертоническя."),
                          QStringLiteral("гипертоническя"), QStringLiteral("гипертоническая")),
              QStringLiteral("гипертоническая болезнь; гипертоническяя, гипертоническая."));
}
