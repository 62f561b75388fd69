#pragma once
#include <QLocale>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

namespace core::graph {

inline constexpr int kParameterCount = 10;

// One diary record as the parameter graph sees it: its date text and the values p1..p10
// (an empty column reads as 0).
struct DiaryValues {
    QString date;  // "yyyy-mm-dd"
    std::array<double, kParameterCount> values{};
};

// The points of a graph: one label per kept record and, per selected parameter, one value per
// kept record (single precision, as the values are drawn).
struct ParameterTable {
    QStringList labels;
    QVector<QVector<float>> series;
};

// "2023-05-17" -> "17.05.23".
QString shortDateLabel(const QString& isoDate);

// The list entry of a parameter: its name, and " [n]" when n records hold a value of it.
QString parameterEntryText(const QString& name, int valueCount);

// Keeps the records (already in ascending date order) in which at least one of `parameters`
// (numbers 1..10) has a value greater than 0, and takes every selected value of those records.
// Only a value greater than 0 is present; any other is missing and kept as NaN, so it is drawn
// as a gap and never as a point.
ParameterTable keptRecords(const QVector<DiaryValues>& ascending, const QVector<int>& parameters);

// The points (x = position, y = value) a series is drawn through, one run per unbroken stretch:
// a missing (non-finite) value ends a run, unless `joinGaps`, when every present value is in
// one run and the line goes straight across the gaps.
QVector<QVector<QPointF>> plottedRuns(const QVector<double>& values, bool joinGaps);

// The mean of the values greater than 0; none when there is no such value.
std::optional<double> meanOfPositive(const QVector<float>& values);
// A mean as the statistics lines show it: one decimal, the locale's decimal separator and no
// thousands separator ("1080,0").
QString meanText(double mean, QLocale locale = QLocale());

// --- axis arithmetic of the chart window ------------------------------------------------------

struct AxisRange {
    double min = 0;
    double max = 0;
    bool operator==(const AxisRange&) const = default;
};

// The visible range moved by `percent` of its width.
AxisRange scrolled(AxisRange r, double percent);
// The range shown at `factor` magnification around its middle (1.05 zooms in by 5 %).
AxisRange zoomed(AxisRange r, double factor);
// Automatic range of the value axis over the data: from 0 (or the smallest value) to a round
// value above the largest.
AxisRange valueRange(double dataMin, double dataMax, bool fromZero);
// A round tick step (1, 2, 2.5 or 5 times a power of ten) giving about `ticks` intervals.
double niceStep(double span, int ticks);

// Screen offset of the back face of a 3D chart, `depth` pixels deep: orthogonal projection
// looks at 45 degrees; otherwise elevation and rotation (degrees) turn the depth direction.
QPointF depthOffset(double depth, bool orthogonal, int elevation, int rotation);

}  // namespace core::graph
