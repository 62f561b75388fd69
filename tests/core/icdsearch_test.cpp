#include "core/icdsearch.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

bool like(const QString& pattern, const QString& text) { return likeMatches(foldedPattern(pattern), text); }

}  // namespace

TEST(IcdSearch, PatternsHoldTheTypedTextAnywhere)
{
    EXPECT_EQ(containsPattern(QStringLiteral("стенокардия")), QStringLiteral("%стенокардия%"));
    EXPECT_EQ(containsPattern(QString()), QStringLiteral("%%"));
    EXPECT_EQ(containsPattern(QStringLiteral("Крона'с")), QStringLiteral("%Крона'с%"));
}

TEST(IcdSearch, LikeFoldsCaseInEveryAlphabetAndKeepsItsWildcards)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"%стенокардия%", "Нестабильная СТЕНОКАРДИЯ", true},
        {"%Стенокардия%", "- - стенокардия напряжения", true},
        {"%ЁЖ%", "ёжик", true},
        {"%ё%", "ЕЛЬ", false},  // е and ё stay different letters
        {"%ba00%", "BA00.1", true},
        {"%a0%", "1A00", true},  // a code part anywhere, not only at the start
        {"%%", "", true},
        {"%%", "любой", true},
        {"%x%", "", false},
        {"%Крона'с%", "болезнь крона'с", true},
        {"%бол_знь%", "Болезнь", true},   // "_" is one character
        {"%бол_знь%", "Болзнь", false},
        {"%а%б%в%", "АxxБyyВ", true},
        {"%а%б%в%", "АxxВyyБ", false},
        {"сер%", "Сердце", true},        // no leading "%": anchored at the start
        {"сер%", "Несердце", false},
        {"%це", "Сердце", true},
        {"%це", "Сердцем", false},
        {"%ü%", "MÜLLER", true},
        {"_", "𝔸", true},  // one character beyond the first plane, as SQLite counts it
        {"%𝔸б%", "x𝔸Б", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(like(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.matches)
            << c.pattern << " ~ " << c.text;
    }
}

TEST(IcdSearch, CopiedTitleLosesEveryDashAndOuterBlanks)
{
    EXPECT_EQ(cleanedIcdTitle(QStringLiteral("- - Стенокардия Принцметала-Гиллера ")),
              QStringLiteral("Стенокардия ПринцметалаГиллера"));
    EXPECT_EQ(cleanedIcdTitle(QString()), QString());
}

TEST(IcdSearch, EntityListFindsByTitleAndCodeInTableOrder)
{
    EntityList list;
    list.add(7, QStringLiteral("BA40"), QStringLiteral("- - Стенокардия"));
    list.add(3, QStringLiteral("BA40.0"), QStringLiteral("Нестабильная СТЕНОКАРДИЯ"));
    list.add(9, QStringLiteral("1A01"), QStringLiteral("Болезнь д'Эрелля"));
    list.add(4, QString(), QStringLiteral("Стенокардия без кода"));  // NULL never matches
    list.add(5, QStringLiteral("8A00"), QString());
    struct Case {
        const char* title;
        const char* code;
        QList<qint64> ids;
    };
    const Case cases[] = {
        {"%стенокардия%", "%%", {7, 3}},
        {"%СТЕНОКАРДИЯ%", "%a40.%", {3}},
        {"%д'э%", "%%", {9}},
        {"%бол_знь%", "%%", {9}},          // "_" and "%" inside keep their meaning
        {"%с%н%я%", "%%", {7, 3}},
        {"%%", "%%", {7, 3, 9}},
        {"%нет%", "%%", {}},
        {"%а%", "%%", {7, 3}},    // a title found once however often it holds the piece
        {"%яне%", "%%", {}},      // never across the end of one title and the start of the next
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.find(QString::fromUtf8(c.title), QString::fromUtf8(c.code)), c.ids) << c.title << " " << c.code;
}
