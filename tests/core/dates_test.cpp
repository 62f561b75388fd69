/*
 * Checks the core date helpers: completed-year ages, ISO stored text against day.month.year
 * printed text, the blank date mask, display and input conversion, and day distances.
 */
#include "core/dates.h"

#include <gtest/gtest.h>

using namespace core;

TEST(AgeInYears, CompletedYearsAcrossBirthdaysLeapDaysAndTheFuture)
{
    // A 29 February birthday is completed only on 1 March in a common year, and a birth after the
    // reference day gives a negative age, as 2030-05-01 on 2024-06-01 gives -6.
    struct Case {
        QDate birth, on;
        int age;
    } cases[] = {
        {{2000, 5, 20}, {2024, 5, 19}, 23},
        {{2000, 5, 20}, {2024, 5, 20}, 24},  // the birthday itself counts as completed
        {{2000, 2, 29}, {2023, 2, 28}, 22},
        {{2000, 2, 29}, {2023, 3, 1}, 23},
        {{2000, 2, 29}, {2024, 2, 29}, 24},
        {{2024, 6, 1}, {2024, 6, 1}, 0},
        {{2030, 5, 1}, {2024, 6, 1}, -6},
        {{1950, 12, 31}, {2025, 1, 1}, 74},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgeInYears(c.birth, c.on), c.age) << c.birth.toString(Qt::ISODate).toStdString();
}

TEST(DateTexts, StoredAndPrintedFormsParseOnlyRealDates)
{
    EXPECT_EQ(toStoredDate({2024, 4, 21}), "2024-04-21");
    EXPECT_EQ(toPrintedDate({2024, 4, 21}), "21.04.2024");
    EXPECT_EQ(fromStoredDate("2024-04-21"), QDate(2024, 4, 21));
    EXPECT_EQ(fromPrintedDate("01.02.2023"), QDate(2023, 2, 1));
    EXPECT_EQ(fromPrintedDate(" 1.2.2023"), QDate(2023, 2, 1));
    // Stored text must be zero-padded year-month-day of a real day; 2023-02-29 fails because 2023
    // is not a leap year.
    for (const char* bad : {"2024-13-45", "2023-02-29", "2024-4-21", "____-__-__", "2024-04-2_", "", "abc"})
        EXPECT_FALSE(fromStoredDate(bad).isValid()) << bad;
    // Printed text needs a four-digit year and a real calendar day.
    for (const char* bad : {"31.02.2024", "1.2.23", "2024-04-21", ""})
        EXPECT_FALSE(fromPrintedDate(bad).isValid()) << bad;
    EXPECT_TRUE(isBlankDate("____-__-__"));
    EXPECT_TRUE(isBlankDate("  "));
    EXPECT_FALSE(isBlankDate("2024-__-__"));
}

TEST(DateTexts, ShownAndTypedDatesReadDayMonthYear)
{
    const struct {
        const char* stored;
        const char* shown;
    } shown[] = {
        {"2024-04-21", "21.04.2024"},
        {"", ""},
        {"____-__-__", ""},
        {"2024-4-21", "2024-4-21"},  // no stored date: shown as the file holds it
        {" вчера ", "вчера"},
    };
    // Text that is not a date is shown trimmed but otherwise as stored, while the blank mask shows
    // as empty.
    for (const auto& c : shown)
        EXPECT_EQ(shownDate(c.stored), c.shown) << c.stored;

    // nullopt means the typed text is refused; an empty string means the date was cleared.
    const struct {
        const char* typed;
        std::optional<QString> stored;
    } typed[] = {
        {"21.04.2024", "2024-04-21"},
        {"29.02.2024", "2024-02-29"},
        {"..", ""},  // the empty mask
        {"", ""},
        {"29.02.2023", std::nullopt},
        {"21.04.24", std::nullopt},
        {"2024-04-21", std::nullopt},
        {"21.0_.2024", std::nullopt},
    };
    for (const auto& c : typed)
        EXPECT_EQ(storedFromShown(c.typed), c.stored) << c.typed;
}

TEST(DateTexts, DaysBetweenIgnoresOrder)
{
    // The count is absolute, so swapping the dates still gives 14.
    EXPECT_EQ(daysBetween({2024, 1, 1}, {2024, 1, 15}), 14);
    EXPECT_EQ(daysBetween({2024, 1, 15}, {2024, 1, 1}), 14);
    EXPECT_EQ(daysBetween({2024, 1, 1}, {2024, 1, 1}), 0);
}
