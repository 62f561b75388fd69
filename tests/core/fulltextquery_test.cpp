#include "core/fulltextquery.h"

#include <gtest/gtest.h>

using namespace core;

// Whatever is typed becomes quoted words: nothing reaches the index as query syntax.
TEST(FullTextQuery, EveryTypedWordIsQuotedAndMatchedByItsStart)
{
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
