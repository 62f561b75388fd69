/*
 * Does the arithmetic behind the parameter graph. It turns diary records into labelled series with
 * NaN gaps, splits a series into drawable runs, and takes the mean of the present values. It also
 * works out the axes: scrolling, zooming, the automatic value range, round tick steps and the 3D
 * depth offset. The functions keep no state and can be called in any order.
 */
#include "core/graphmath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace core::graph {

namespace {

// Intervals the value axis is divided into, roughly.
constexpr int kValueTicks = 8;

}  // namespace

QString shortDateLabel(const QString& isoDate)
{
    // Characters are taken by position, so the text must be "yyyy-mm-dd"; any other form gives
    // garbled pieces.
    return isoDate.mid(8, 2) + u'.' + isoDate.mid(5, 2) + u'.' + isoDate.mid(2, 2);
}

QString parameterEntryText(const QString& name, int valueCount)
{
    return valueCount > 0 ? name + QStringLiteral(" [%1]").arg(valueCount) : name;
}

ParameterTable keptRecords(const QVector<DiaryValues>& ascending, const QVector<int>& parameters)
{
    ParameterTable table;
    table.series.resize(parameters.size());
    for (const DiaryValues& record : ascending) {
        // Parameter numbers are 1-based and the array is 0-based; a number outside 1..10 makes
        // std::array::at throw std::out_of_range.
        const auto valueOf = [&record](int parameter) { return record.values.at(size_t(parameter - 1)); };
        const bool kept = std::any_of(parameters.begin(), parameters.end(),
                                      [&](int parameter) { return valueOf(parameter) > 0; });
        if (!kept)
            continue;
        table.labels << shortDateLabel(record.date);
        for (qsizetype r = 0; r < parameters.size(); ++r) {
            const double value = valueOf(parameters.at(r));
            // Example: with parameters {2, 5}, a record with p2 = 120 and p5 = 0 is kept; series 0
            // gets 120 and series 1 gets NaN.
            table.series[r] << (value > 0 ? float(value) : std::numeric_limits<float>::quiet_NaN());
        }
    }
    return table;
}

QVector<QVector<QPointF>> plottedRuns(const QVector<double>& values, bool joinGaps)
{
    QVector<QVector<QPointF>> runs;
    // Starting as broken makes the first present value open a run.
    bool broken = true;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values.at(i))) {
            // Example: {1, NaN, 3} gives runs [(0,1)] and [(2,3)], or with joinGaps one run
            // [(0,1),(2,3)]; x stays the index, so the gap keeps its width.
            broken = !joinGaps;
            continue;
        }
        if (broken || runs.isEmpty())
            runs.append(QVector<QPointF>());
        runs.last().append(QPointF(double(i), values.at(i)));
        broken = false;
    }
    return runs;
}

std::optional<double> meanOfPositive(const QVector<float>& values)
{
    double sum = 0;
    int count = 0;
    for (float v : values) {
        if (v > 0) {
            sum += v;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

QString meanText(double mean, QLocale locale)
{
    // Without the group separator, 1080 prints "1080,0" in a Russian locale and gets no thousands
    // blank.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(mean, 'f', 1);
}

AxisRange scrolled(AxisRange r, double percent)
{
    // The width is kept: {0, 100} scrolled by 10 gives {10, 110}, and a negative percent moves
    // back.
    const double shift = (r.max - r.min) * percent / 100.0;
    return {r.min + shift, r.max + shift};
}

AxisRange zoomed(AxisRange r, double factor)
{
    const double middle = (r.min + r.max) / 2.0;
    // A factor above 1 narrows the range: {0, 100} at factor 2 gives {25, 75}.
    const double half = (r.max - r.min) / 2.0 / factor;
    return {middle - half, middle + half};
}

AxisRange valueRange(double dataMin, double dataMax, bool fromZero)
{
    // Negative values stay in sight even when the axis should start at 0.
    double low = fromZero ? std::min(0.0, dataMin) : dataMin;
    double high = dataMax;
    // Written as a negated comparison, so equal values and NaN both get a span of 1.
    if (!(high > low))
        high = low + 1.0;
    // Up to the next round tick above the largest value, so its value label stays inside.
    const double step = niceStep(high - low, kValueTicks);
    // Example: 0..37 gives step 5 and top floor(7.4 + 1) * 5 = 40; a top of exactly 40 gives 45,
    // and the 1e-9 keeps rounding from pulling an exact multiple down.
    return {low, std::floor(high / step + 1.0 + 1e-9) * step};
}

double niceStep(double span, int ticks)
{
    if (!(span > 0) || ticks < 1)
        return 1.0;
    const double raw = span / ticks;
    // power is the largest power of ten not above raw; the tiny factor lets a raw value equal to a
    // candidate pick it despite rounding.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (raw <= m * power * 1.0000001)
            return m * power;
    // Reached when raw is above five times the power, e.g. a raw of 7 gives 10.
    return 10.0 * power;
}

QPointF depthOffset(double depth, bool orthogonal, int elevation, int rotation)
{
    constexpr double kDegree = std::numbers::pi / 180.0;
    if (orthogonal)
        return {depth * std::cos(45 * kDegree), -depth * std::sin(45 * kDegree)};
    // Both angles count back from 360, and each degree turns the depth direction by three, so
    // the default 345/345 looks like the orthogonal view and small changes are plainly seen.
    const double turn = (360 - rotation) * 3 * kDegree;
    // With the default 345/345, both angles come to (360 - 345) * 3 = 45 degrees, the same
    // direction as the orthogonal view.
    const double climb = (360 - elevation) * 3 * kDegree;
    const double dx = depth * std::cos(turn);
    const double dy = -depth * std::sin(climb);
    return {dx, dy};
}

}  // namespace core::graph
