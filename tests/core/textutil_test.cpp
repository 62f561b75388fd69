#include "core/textutil.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(DeleteAll("aabb", "ab"), "");
    EXPECT_EQ(DeleteAll("нет", "x"), "нет");
    // An empty piece would never be used up.
    EXPECT_EQ(DeleteAll("текст", ""), "текст");
}
