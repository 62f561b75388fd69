/*
 * Tests the tool that collects words from the shipped text sources and writes a hunspell word list
 * of those the Russian dictionary lacks. The first test feeds one small sample of each source kind
 * through kindOf and collectWords and compares the resulting word set. The second runs
 * unknownWords and dicText against the system Russian dictionary, then loads the medical.dic built
 * beside the program. It checks that the dictionary now knows the medical words, that the count
 * line is right and that known words are left out.
 */
#include "platform/hunspellspeller.h"
#include "vocabulary.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Decodes each literal as UTF-8 into a set, so an expected word list reads as a plain brace list;
// a repeated word collapses into one entry.
QSet<QString> set(std::initializer_list<const char*> words)
{
    QSet<QString> s;
    for (const char* w : words)
        s.insert(QString::fromUtf8(w));
    return s;
}

}  // namespace

TEST(Vocabulary, TakesTheTextsOfEachKindOfSourceAndNothingElse)
{
    // Each case gives a source file's name, its raw bytes and the exact lowercase words it must
    // yield. For fpharm2.tsv, "Амлодипин" becomes "амлодипин" and the dose "по 5 мг\nутром" (a
    // literal backslash-n) yields "по" and "утром", but neither "5" nor "мг".
    const struct {
        const char* path;
        const char* content;
        QSet<QString> words;
    } cases[] = {
        {"fpharm2.tsv", "number\tdrug_name\tDOSE\n1\tАмлодипин\tпо 5 мг\\nутром\n", set({"амлодипин", "по", "утром"})},
        {"icd.tsv", "# comment Ignored\ndstext\ticdcode\nгипертоническая болезнь\tI11.9\n",
         set({"гипертоническая", "болезнь"})},
        {"reg.csv", "ID;REC_CODE;MKB_CODE;MKB_NAME;ID_PARENT\n3;\"0101A00\";\"A00\";\"Холера, вызванная вибрионом cholerae\";2\n",
         set({"холера", "вызванная", "вибрионом", "cholerae"})},
        {"icd11.txt", "Foundation URI\tLinearization URI\tCode\tBlockId\tTitle\tClassKind\n"
                      "http://id.who.int/x\t\t1A00\t\t- - Холера\tcategory\n",
         set({"холера"})},
        {"title1.txt", "# Title page\nmargins 36 36\np Медицинская документация\n", set({"медицинская", "документация"})},
    };
    for (const auto& c : cases) {
        const QByteArray content(c.content);
        const QString path = QString::fromUtf8(c.path);
        // kindOf sees the name and only the first line, the text before the first '\n'; for
        // icd.tsv that line is "# comment Ignored", not the column header.
        EXPECT_EQ(vocab::collectWords(content, vocab::kindOf(path, content.left(content.indexOf('\n')))), c.words)
            << c.path;
    }
}

TEST(Vocabulary, KeepsOnlyWhatTheRussianDictionaryLacksAndTheBuiltOneLoads)
{
    platform::SpellDictionaries system = platform::loadSpellDictionaries(platform::systemDictionaryFolders(), {});
    ASSERT_TRUE(system.russian) << "hunspell-ru is installed by scripts/setup";
    // The result is expected in alphabetical order, so the set's own order must not show through.
    // "болезнь" and "зелёный" are dropped because the Russian dictionary knows them.
    EXPECT_EQ(vocab::unknownWords(set({"болезнь", "зелёный", "экстрасистолия", "амлодипин"}), system.russian.get()),
              (QStringList{"амлодипин", "экстрасистолия"}));
    // The hunspell .dic layout: the word count on the first line, then one word per line, ending
    // with a newline.
    EXPECT_EQ(vocab::dicText({"амлодипин", "экстрасистолия"}), QByteArray("2\nамлодипин\nэкстрасистолия\n"));

    // The vocabulary the build made from the shipped texts makes the Russian dictionary know them.
    platform::SpellDictionaries withVocabulary = platform::loadSpellDictionaries(
        platform::systemDictionaryFolders(), QStringLiteral(QUORVALE_APP_DIR "/medical.dic"));
    ASSERT_TRUE(withVocabulary.russian);
    // The capitalised "Амлодипин" checks that a lowercase entry also accepts the word at the start
    // of a sentence.
    for (const char* word : {"экстрасистолия", "амлодипин", "Амлодипин", "бисопролол", "ангиотензинконвертирующих"})
        EXPECT_TRUE(withVocabulary.russian->knows(QString::fromUtf8(word))) << word;
    // A misspelling next to a real word stays unknown, so the added vocabulary does not make the
    // dictionary accept everything.
    EXPECT_FALSE(withVocabulary.russian->knows(QStringLiteral("гипертоническя")));
    QFile dic(QStringLiteral(QUORVALE_APP_DIR "/medical.dic"));
    ASSERT_TRUE(dic.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = dic.readAll().split('\n');
    // The file ends with '\n', so split gives the count line, the words and an empty last part.
    // For "2\nа\nб\n" that is 4 parts, and 4 - 2 = 2.
    EXPECT_EQ(lines.first().toInt(), lines.size() - 2) << "the count line matches the words";
    EXPECT_FALSE(lines.contains("болезнь")) << "words the Russian dictionary knows are not repeated";
}
