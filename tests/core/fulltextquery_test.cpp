/*
 * Checks how typed words become a full-text index expression and how the highlighted HTML snippet
 * for a hit is built.
 */
#include "core/fulltextquery.h"

#include <gtest/gtest.h>

using namespace core;

// Whatever is typed becomes quoted words: nothing reaches the index as query syntax.
TEST(FullTextQuery, EveryTypedWordIsQuotedAndMatchedByItsStart)
{
    // Words split at any non-letter, non-digit character; words of two or more characters get a
    // prefix star, single characters match exactly, ё becomes е, and pieces of one blank-separated
    // token or one quoted phrase are joined with +.
    const struct {
        const char* typed;
        const char* expression;
    } cases[] = {
        {"гипертроф", "\"гипертроф\"*"},
        {"  Гипертрофия   левого ", "\"Гипертрофия\"* \"левого\"*"},
        {"ёлка Ёж", "\"елка\"* \"Еж\"*"},
        {"\"левого желудочка\" стеноз", "\"левого\"* + \"желудочка\"* \"стеноз\"*"},
        {"ST-сегмент", "\"ST\"* + \"сегмент\"*"},
        {"a* NEAR(b c) AND d:e", "\"a\" \"NEAR\"* + \"b\" \"c\" \"AND\"* \"d\" + \"e\""},
        {"\"незакрытая фраза", "\"незакрытая\"* + \"фраза\"*"},
        {"\"\"\"", ""},
        {"- * ( ) : ^ +", ""},
        {"", ""},
        {"д 5", "\"д\" \"5\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fullTextExpression(QString::fromUtf8(c.typed)), QString::fromUtf8(c.expression)) << c.typed;
}

// The piece of text shown with a hit: around the first match, the typed words in bold, the
// record's own characters escaped.
TEST(FullTextQuery, SnippetShowsTheMatchedWordsInBold)
{
    const QString longText = QStringLiteral("начало ") + QStringLiteral("слово ").repeated(40) +
                             QStringLiteral("Гипертрофия левого желудочка ") + QStringLiteral("хвост ").repeated(40);
    // Matching ignores case and accents, a line break becomes a blank, and record text is
    // HTML-escaped so its own tags show as text; the snippet comes from the first text with a
    // match.
    const struct {
        QStringList texts;
        const char* typed;
        const char* html;
    } cases[] = {
        {{QStringLiteral("Признаки гипертрофии ЛЖ.")}, "гипертроф", "Признаки <b>гипертрофии</b> ЛЖ."},
        {{QString(), QStringLiteral("ЁМКОСТЬ <b>&\nлевого")}, "емк лев", "<b>ЁМКОСТЬ</b> &lt;b&gt;&amp; <b>левого</b>"},
        {{QStringLiteral("нет совпадений"), QStringLiteral("Д 5 дней")}, "д", "<b>Д</b> 5 дней"},
        {{QStringLiteral("café crème")}, "cafe", "<b>café</b> crème"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fullTextSnippet(c.texts, QString::fromUtf8(c.typed)), QString::fromUtf8(c.html)) << c.typed;
    // A limit of 10 keeps ten words around the match and marks each cut end with an ellipsis.
    const QString cut = fullTextSnippet({longText}, QStringLiteral("\"левого желудочка\""), 10);
    EXPECT_EQ(cut, QStringLiteral("…слово Гипертрофия <b>левого</b> <b>желудочка</b> хвост хвост хвост хвост хвост хвост…"));
}
