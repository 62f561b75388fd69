#include "core/comorbidity.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace core;

namespace {

QList<ListedDisease> diseases(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    QList<ListedDisease> list;
    for (const auto& [text, code] : rows)
        list.append({QString::fromUtf8(text), QString::fromUtf8(code), false});
    return list;
}

class ComorbidityText : public ::testing::Test {
protected:
    ComorbidityText() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~ComorbidityText() override { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

TEST(MultiPatternMatcher, FindsEveryPatternOnceIncludingOverlapsAndSuffixes)
{
    const MultiPatternMatcher m({"HE", "SHE", "HIS", "HERS", "", "HE", "S"});
    QVector<int> found;
    m.find(u"USHERS", found);
    EXPECT_EQ(found, (QVector<int>{0, 1, 3, 5, 6}));  // the empty pattern never occurs
    m.find(u"", found);
    EXPECT_TRUE(found.isEmpty());
    m.find(u"XYZ", found);
    EXPECT_TRUE(found.isEmpty());
    m.find(u"AHISA", found);
    EXPECT_EQ(found, (QVector<int>{2, 6}));
}

TEST(MultiPatternMatcher, AgreesWithSubstringSearchOnRandomTexts)
{
    // A small alphabet makes overlaps and failure paths frequent.
    QStringList patterns;
    quint32 seed = 7;
    auto rnd = [&seed](int n) { seed = seed * 1103515245u + 12345u; return int((seed >> 16) % quint32(n)); };
    const QString alphabet = QStringLiteral("абвБ.");
    for (int i = 0; i < 40; ++i) {
        QString p;
        for (int k = 1 + rnd(4); k > 0; --k)
            p += alphabet[rnd(int(alphabet.size()))];
        patterns << p;
    }
    const MultiPatternMatcher m(patterns);
    QVector<int> found;
    for (int t = 0; t < 300; ++t) {
        QString text;
        for (int k = rnd(30); k > 0; --k)
            text += alphabet[rnd(int(alphabet.size()))];
        QVector<int> expected;
        for (int i = 0; i < patterns.size(); ++i) {
            if (text.contains(patterns[i]))
                expected << i;
        }
        m.find(text, found);
        ASSERT_EQ(found, expected) << text.toStdString();
    }
}

TEST(Comorbidity, DiagnosisNamesListedDiseasesWhateverTheirCase)
{
    const ComorbidityMatcher m(diseases({{"гипертоническая болезнь", "I10"},
                                         {"ИБС", "I25.1"},
                                         {"сахарный диабет", "E11"},
                                         {"...", "R69"},
                                         {"", "Z00"}}));
    const QVector<int> found = m.present(QStringLiteral("Гипертоническая болезнь II стадии. ибс"));
    EXPECT_EQ(found, (QVector<int>{0, 1}));
    EXPECT_EQ(m.codeList(found), QStringLiteral("I10, I25.1,"));
    EXPECT_EQ(withoutTrailingComma(m.codeList(found)), QStringLiteral("I10, I25.1"));
    // Three dots of a freshly added row match any diagnosis holding them.
    EXPECT_EQ(m.present(QStringLiteral("Состояние после... операции")), (QVector<int>{3}));
    EXPECT_TRUE(m.present(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(m.codeList({}).isEmpty());
}

TEST(Comorbidity, CountsNonOverlappingPiecesCaseSensitive)
{
    EXPECT_EQ(countOccurrences(QStringLiteral("I10, I10.0, E11,"), QStringLiteral("I10")), 2);
    EXPECT_EQ(countOccurrences(QStringLiteral("AAA"), QStringLiteral("AA")), 1);
    EXPECT_EQ(countOccurrences(QStringLiteral("i10"), QStringLiteral("I10")), 0);
    EXPECT_EQ(countOccurrences(QString(), QStringLiteral("I")), 0);
    EXPECT_EQ(countOccurrences(QStringLiteral("I10"), QString()), 0);
}

TEST_F(ComorbidityText, StatisticsOfTwoPatientsInEitherOrder)
{
    const QString expected = QStringLiteral(
        "Болезни: 5\r\nСреднее: 1,00\r\nСО:      1,41\r\nМин.:    0\r\nМакс.:   2\r\n≥2:      1(50,0%)\r\n≥3:      0(0,0%)\r\n"
        "≥4:      0(0,0%)\r\n≥5:      0(0,0%)\r\n≥10:     0(0,0%)\r\n");
    EXPECT_EQ(comorbidityStatistics({2, 0}, 5), expected);
    EXPECT_EQ(comorbidityStatistics({0, 2}, 5), expected);
}

TEST_F(ComorbidityText, StatisticsOfOnePatientAndOfNone)
{
    // One patient: no spread, but his own count is the minimum, the maximum and the share.
    EXPECT_EQ(comorbidityStatistics({3}, 4),
              QStringLiteral("Болезни: 4\r\nСреднее: 3,00\r\nСО:      0,00\r\nМин.:    3\r\nМакс.:   3\r\n≥2:      1(100,0%)\r\n"
                             "≥3:      1(100,0%)\r\n≥4:      0(0,0%)\r\n≥5:      0(0,0%)\r\n≥10:     0(0,0%)\r\n"));
    const QString none = comorbidityStatistics({}, 4);
    EXPECT_EQ(none.count(QStringLiteral("\r\n")), 1);
    EXPECT_FALSE(none.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    // Twelve of a hundred and three: the percentage keeps three significant digits.
    QVector<int> many(103, 0);
    std::fill_n(many.begin(), 12, 10);
    EXPECT_TRUE(comorbidityStatistics(many, 4).contains(QStringLiteral("≥10:     12(11,7%)")));
}

TEST(Comorbidity, ChapterLettersAndTheTypedCode)
{
    const QString lists = QStringLiteral("I10, I20.8, I10.0, E11,\r\nI10, F41.1,\r\nI25, I48, I50,\r\n");
    const QStringList lines = chapterLetterCounts(lists, QStringLiteral("i10")).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[0], QStringLiteral("B: 0     (инфекции)"));
    EXPECT_EQ(lines[3], QStringLiteral("E: 1     (эндокринная система)"));
    EXPECT_EQ(lines[7], QStringLiteral("I: 7     (кровообращение)"));
    EXPECT_EQ(lines[12], QStringLiteral("U: 0     (COVID-19)"));
    EXPECT_EQ(lines[13], QStringLiteral("i10: 3"));
    EXPECT_TRUE(lines[14].isEmpty());
    // Five digits fill the column; six widen it instead of being cut.
    EXPECT_TRUE(chapterLetterCounts(QString(12345, QLatin1Char('I')), {}).contains(QStringLiteral("I: 12345 (кр")));
    EXPECT_TRUE(chapterLetterCounts(QString(123456, QLatin1Char('I')), {}).contains(QStringLiteral("I: 123456 (кр")));
}
