/*
 * Tests the pure chart functions of core::graph one by one. These split values into drawn runs at
 * NaN gaps, keep diary records that have any positive selected value and label them by date,
 * average the positive values and write the mean as text, and compute scrolled, zoomed and
 * value-axis ranges.
 */
#include "core/graphmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace core::graph;

namespace {

// Parameters are numbered from 1 and stored at index parameter-1; values not given keep the
// default of DiaryValues.
DiaryValues record(const QString& date, std::initializer_list<std::pair<int, double>> values)
{
    DiaryValues r;
    r.date = date;
    for (auto [parameter, value] : values)
        r.values[size_t(parameter - 1)] = value;
    return r;
}

}  // namespace

TEST(PlottedRuns, BreakAtMissingValuesUnlessJoined)
{
    const double gap = std::numeric_limits<double>::quiet_NaN();
    using Runs = QVector<QVector<QPointF>>;
    const struct {
        // A point's x is its index in values, so a gap still uses up an x.
        QVector<double> values;
        bool join;
        Runs runs;
    } cases[] = {
        {{1, gap, 3, 4}, false, {{{0, 1}}, {{2, 3}, {3, 4}}}},
        {{1, gap, 3, 4}, true, {{{0, 1}, {2, 3}, {3, 4}}}},
        {{gap, 5, gap, gap, 7, gap}, false, {{{1, 5}}, {{4, 7}}}},
        {{5, gap, 7}, true, {{{0, 5}, {2, 7}}}},  // joined whatever the number of points
        {{gap, gap}, true, {}},
        {{0, -2, 6}, false, {{{0, 0}, {1, -2}, {2, 6}}}},  // a real 0 of a count is drawn
    };
    for (const auto& c : cases)
        EXPECT_EQ(plottedRuns(c.values, c.join), c.runs)
            << ::testing::PrintToString(std::vector<double>(c.values.begin(), c.values.end())) << " join " << c.join;
}

TEST(KeptRecords, KeepsRecordsWithAnySelectedValueAndLabelsThemByDate)
{
    const QVector<DiaryValues> diary = {
        record("2023-05-17", {{1, 120}}),
        record("2023-05-18", {{2, 5}}),          // only an unselected parameter: skipped
        record("2023-05-18", {{3, 70}}),         // only the second selected one: a gap for the first
        record("2023-05-19", {{1, -1}}),         // a negative value is no value
        record("2023-05-19", {{1, 118}, {3, 72}}),
        record("2024-01-02", {{1, 121}, {3, 0}}),
    };
    // Worked: of six records, 18.05 with only p2 and 19.05 with only −1 are dropped, leaving four
    // labels in dd.MM.yy form.
    const ParameterTable t = keptRecords(diary, {1, 3});
    EXPECT_EQ(t.labels, (QStringList{"17.05.23", "18.05.23", "19.05.23", "02.01.24"}));
    ASSERT_EQ(t.series.size(), 2);
    // A value not greater than 0 is missing: a gap, never a point at 0.
    const auto shown = [](const QVector<float>& v) {
        QStringList texts;
        for (float x : v)
            texts << (std::isnan(x) ? QStringLiteral("-") : QString::number(x));
        return texts;
    };
    EXPECT_EQ(shown(t.series[0]), (QStringList{"120", "-", "118", "121"}));
    EXPECT_EQ(shown(t.series[1]), (QStringList{"-", "70", "72", "-"}));
}

TEST(KeptRecords, RecordsOfOneDayGiveTwoPointsWithOneLabel)
{
    const ParameterTable t = keptRecords({record("2023-05-20", {{2, 1}}), record("2023-05-20", {{2, 2}})}, {2});
    EXPECT_EQ(t.labels, (QStringList{"20.05.23", "20.05.23"}));
    EXPECT_EQ(t.series[0], (QVector<float>{1, 2}));
}

TEST(SeriesMean, IgnoresMissingZeroAndNegativeValues)
{
    const float gap = std::numeric_limits<float>::quiet_NaN();
    // Zero, −3 and the gap are skipped: (4+6)/2 = 5.
    EXPECT_DOUBLE_EQ(meanOfPositive({0, -3, 4, gap, 6}).value(), 5.0);
    // With no positive value there is no mean at all, not 0.
    EXPECT_FALSE(meanOfPositive({0, -1, gap}).has_value());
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
    // Both ends shift by the same amount, 1 here, so the width of 10 is kept.
    EXPECT_EQ(scrolled(r, 10), (AxisRange{0.5, 10.5}));
    const AxisRange z = zoomed(r, 1.05);
    // Zooming divides the width by the factor and keeps the centre at 4.5.
    EXPECT_NEAR(z.max - z.min, 10 / 1.05, 1e-9);
    EXPECT_NEAR((z.max + z.min) / 2, 4.5, 1e-9);
    // From zero, 60..90 gives 0..100; otherwise 60..95.
    EXPECT_EQ(valueRange(60, 90, true), (AxisRange{0, 100}));
    EXPECT_EQ(valueRange(60, 90, false), (AxisRange{60, 95}));
    EXPECT_EQ(valueRange(60, 80, false).max, 82.5);  // a round value above, never the largest itself
    EXPECT_EQ(valueRange(-5, 90, true).min, -5);  // a negative value stays in sight
}
