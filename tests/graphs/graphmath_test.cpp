#include "core/graphmath.h"

#include <gtest/gtest.h>

using namespace core::graph;

namespace {

DiaryValues record(const QString& date, std::initializer_list<std::pair<int, double>> values)
{
    DiaryValues r;
    r.date = date;
    for (auto [parameter, value] : values)
        r.values[size_t(parameter - 1)] = value;
    return r;
}

}  // namespace

TEST(ZeroFilling, FillsFromNeighboursOnlyExactZeros)
{
    const struct {
        QVector<float> in;
        QVector<float> out;
    } cases[] = {
        {{0, 5, 0, 0, 7, 0}, {5, 5, 6, 6, 7, 7}},
        {{4, 0, 0, 0, 0}, {4, 4, 4, 4, 4}},             // a trailing run takes the last value
        {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},             // nothing to fill from
        {{3, -2, 0, 6, 0, 1}, {3, -2, 2, 6, 3.5f, 1}},  // negatives stay and count as neighbours
    };
    for (const auto& c : cases) {
        QVector<QVector<float>> series{c.in};
        EXPECT_TRUE(fillZeroValues(series));
        EXPECT_EQ(series.first(), c.out) << "from " << ::testing::PrintToString(std::vector<float>(c.in.begin(), c.in.end()));
    }
}

TEST(ZeroFilling, LeavesFewerThanFivePointsAlone)
{
    QVector<QVector<float>> series{{0, 5, 0, 7}, {1, 0, 0, 2}};
    const auto before = series;
    EXPECT_FALSE(fillZeroValues(series));
    EXPECT_EQ(series, before);
}

TEST(KeptRecords, KeepsRecordsWithAnySelectedValueAndLabelsThemByDate)
{
    const QVector<DiaryValues> diary = {
        record("2023-05-17", {{1, 120}}),
        record("2023-05-18", {{2, 5}}),          // only an unselected parameter: skipped
        record("2023-05-18", {{3, 70}}),         // only the second selected one: 0 for the first
        record("2023-05-19", {{1, -1}}),         // a negative value is no value
        record("2023-05-19", {{1, 118}, {3, 72}}),
        record("2024-01-02", {{1, 121}, {3, 0}}),
    };
    const ParameterTable t = keptRecords(diary, {1, 3});
    EXPECT_EQ(t.labels, (QStringList{"17.05.23", "18.05.23", "19.05.23", "02.01.24"}));
    ASSERT_EQ(t.series.size(), 2);
    EXPECT_EQ(t.series[0], (QVector<float>{120, 0, 118, 121}));
    EXPECT_EQ(t.series[1], (QVector<float>{0, 70, 72, 0}));
}

TEST(KeptRecords, RecordsOfOneDayGiveTwoPointsWithOneLabel)
{
    const ParameterTable t = keptRecords({record("2023-05-20", {{2, 1}}), record("2023-05-20", {{2, 2}})}, {2});
    EXPECT_EQ(t.labels, (QStringList{"20.05.23", "20.05.23"}));
    EXPECT_EQ(t.series[0], (QVector<float>{1, 2}));
}

TEST(SeriesMean, IgnoresZeroAndNegativeValues)
{
    EXPECT_DOUBLE_EQ(meanOfPositive({0, -3, 4, 6}).value(), 5.0);
    EXPECT_FALSE(meanOfPositive({0, -1}).has_value());

    QVector<QVector<float>> filled{{0, 5, 0, 0, 7, 0}};
    fillZeroValues(filled);
    EXPECT_DOUBLE_EQ(meanOfPositive(filled.first()).value(), 36.0 / 6);
}

TEST(SeriesMean, IsWrittenWithOneDecimalAndNoThousandsSeparator)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const struct {
        double mean;
        QLocale locale;
        QString text;
    } cases[] = {
        {1080, russian, "1080,0"},
        {1234567.89, russian, "1234567,9"},
        {72.44, russian, "72,4"},
        {0, russian, "0,0"},
        {1080, QLocale(QLocale::English, QLocale::UnitedStates), "1080.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meanText(c.mean, c.locale), c.text) << c.mean;
}

TEST(ChartAxes, ScrollingAndZoomingAreReversible)
{
    const AxisRange r{-0.5, 9.5};
    EXPECT_EQ(scrolled(r, 10), (AxisRange{0.5, 10.5}));
    const AxisRange z = zoomed(r, 1.05);
    EXPECT_NEAR(z.max - z.min, 10 / 1.05, 1e-9);
    EXPECT_NEAR((z.max + z.min) / 2, 4.5, 1e-9);
    EXPECT_EQ(valueRange(60, 90, true), (AxisRange{0, 100}));
    EXPECT_EQ(valueRange(60, 90, false), (AxisRange{60, 95}));
    EXPECT_EQ(valueRange(60, 80, false).max, 82.5);  // a round value above, never the largest itself
    EXPECT_EQ(valueRange(-5, 90, true).min, -5);  // a negative value stays in sight
}
