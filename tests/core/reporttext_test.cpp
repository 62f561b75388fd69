/*
 * Tests the text helpers behind reports: safe file-name parts and report base names, body mass
 * index text, address lines, and the RTF diary export. Each case compares exact output. The RTF
 * check also walks the bytes to prove the braces balance.
 */
#include "core/reporttext.h"
#include "core/rtfdocument.h"

#include <gtest/gtest.h>

TEST(ReportText, FileNamePartsHoldNoPathOrForbiddenCharacters)
{
    // Each path separator, colon, wildcard, quote, angle bracket, pipe and control character such
    // as a tab or newline becomes one underscore. Dots are kept, so "../../etc/passwd" becomes
    // ".._.._etc_passwd" with no separator left.
    const std::pair<QString, QString> cases[] = {
        {"Иванов", "Иванов"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"Ив\\ан:ов*?\"<>|", "Ив_ан_ов______"},
        {QString("таб\tи\nперевод"), "таб_и_перевод"},
        {"", ""},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(core::safeFileNamePart(typed), expected) << typed.toStdString();
    // The base name joins the cleaned name part, the date in the locale's day.month.year form, the
    // time with "-" in place of ":", and the number.
    const QString base = core::reportBaseName("Сидоров/Петров", QDate(2026, 12, 12), QTime(9, 5), 3,
                                              QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(base, "Сидоров_Петров 12.12.2026 09-05 3");
}

TEST(ReportText, BodyMassIndexIsLeftOutWhenItIsNoNumber)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    struct Case {
        QString weight, height;
        std::optional<QString> expected;
    } cases[] = {
        {"80", "180", "24,69"},  // 80 / 3.24 = 24.691...
        {"81", "180", "25"},     // 25.0 without trailing zeros
        {"72,5", "170", "25,09"},
        {"80", "0", std::nullopt},
        {"80", "-170", std::nullopt},
        {"восемьдесят", "180", std::nullopt},
        {"80", "", std::nullopt},
        {"inf", "180", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::bmiText(c.weight, c.height, ru), c.expected) << c.weight.toStdString() << "/" << c.height.toStdString();
}

TEST(ReportText, AddressLeavesOutABlankPartAndItsComma)
{
    // A blank or all-space part is dropped together with its ", " separator. A comma inside a part
    // stays.
    EXPECT_EQ(core::addressLine("Тверь", "ул. Советская, 5"), "Тверь, ул. Советская, 5");
    EXPECT_EQ(core::addressLine("Тверь", "  "), "Тверь");
    EXPECT_EQ(core::addressLine("", "ул. Советская, 5"), "ул. Советская, 5");
    EXPECT_EQ(core::addressLine(" ", ""), "");
}

TEST(RtfDocument, DiaryExportEscapesTheTextAndKeepsItsParagraphs)
{
    const QByteArray rtf = core::diaryRtf("Петров {И}", "{a}\\b\r\nЯ", "12.12.2026  10:00");
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.endsWith("}\n"));
    EXPECT_TRUE(rtf.contains("\\{a\\}\\\\b\\par\n\\u1071?"));
    // The heading is expected centred, at font size 28 and in bold.
    EXPECT_TRUE(rtf.contains("\\qc") && rtf.contains("\\fs28\\b"));
    EXPECT_TRUE(rtf.contains("\\{\\u1048?\\}"));  // the heading escaped as well
    EXPECT_TRUE(rtf.contains("\\paperw11906\\paperh16838"));  // A4
    // Braces stay balanced whatever the text held.
    int depth = 0;
    // A backslash and the byte after it are skipped, so escaped braces and escaped backslashes do
    // not count. Depth must never drop below zero and must end at zero.
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}
