/*
 * Checks three text helpers: ReplaceChar swaps every copy of one character, DeleteAll removes a
 * piece again and again until no new copy forms, and readNumber parses a finite number written
 * with either a comma or a point as the decimal separator.
 */
#include "core/textutil.h"

#include <gtest/gtest.h>

#include <utility>

using namespace core;

TEST(TextRoutines, ReplaceCharReplacesEveryOccurrence)
{
    EXPECT_EQ(ReplaceChar("1.5", '.', ','), "1,5");
    EXPECT_EQ(ReplaceChar("5,550 ммоль/л", ',', '.'), "5.550 ммоль/л");
    EXPECT_EQ(ReplaceChar("", '.', ','), "");
}

TEST(TextRoutines, DeleteAllRemovesPiecesThatFormAfterARemoval)
{
    EXPECT_EQ(DeleteAll("- - Ишемическая болезнь сердца", "-"), "  Ишемическая болезнь сердца");
    EXPECT_EQ(DeleteAll("аа-бб", "-"), "аабб");
    // Removing "ab" from "aabb" leaves a new "ab", which is removed in turn, so nothing is left.
    EXPECT_EQ(DeleteAll("aabb", "ab"), "");
    EXPECT_EQ(DeleteAll("нет", "x"), "нет");
    // An empty piece would never be used up.
    EXPECT_EQ(DeleteAll("текст", ""), "текст");
}

TEST(TextRoutines, ReadNumberTakesBothSeparatorsAndRefusesEndlessValues)
{
    const std::pair<const char*, double> numbers[] = {{"36,6", 36.6}, {"36.6", 36.6}, {" 120 ", 120}, {"-4,5", -4.5}, {"1e3", 1000}};
    for (const auto& [text, value] : numbers) {
        ASSERT_TRUE(readNumber(QString::fromUtf8(text)).has_value()) << text;
        EXPECT_DOUBLE_EQ(*readNumber(QString::fromUtf8(text)), value) << text;
    }
    // Infinities, NaN, an exponent too large for a double, an empty string, a number in words and
    // a number with trailing units all give no value.
    for (const char* text : {"inf", "INF", "+inf", "-Inf", "infinity", "Infinity", "nan", "NaN", "-nan", "1e999", "",
                             "шестьдесят", "12 мм"})
        EXPECT_FALSE(readNumber(QString::fromUtf8(text)).has_value()) << text;
}
