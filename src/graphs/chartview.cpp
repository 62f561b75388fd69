/*
 * Paints the chart window's canvas. Beneath the chart's own flat drawing it fills white. With the
 * 3D view on it also draws a floor, a left wall and a back wall with a dashed grid, plus the top
 * and side faces of each visible line, area and bar. Bar value labels go on top. ChartView reads
 * the PlottedSeries list by reference, so its owner must keep that list alive and matching the
 * chart's series. Each setter stores its state and calls applyLayout. All faces are placed through
 * the chart's value-to-scene mapping, so they follow zooming and scrolling.
 */
#include "graphs/chartview.h"

#include "core/graphmath.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Null when there is no axis of that orientation or the first one is not a QValueAxis. A
// QCategoryAxis passes, since it derives from QValueAxis.
QValueAxis* valueAxis(QChart* chart, Qt::Orientation orientation)
{
    const auto axes = chart->axes(orientation);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
}

// Starts at the first multiple of the interval, counted from the anchor, that is not below min,
// and steps up to max. Example: anchor 0, step 2, range -3..5 gives ceil(-1.5) = -1, so the ticks
// are -2, 0, 2 and 4. The tiny fraction of a step keeps a tick lying exactly on max despite
// rounding. A zero, negative or NaN interval gives no ticks.
QList<double> yTicks(const QValueAxis* axis)
{
    QList<double> ticks;
    const double step = axis->tickInterval();
    if (!(step > 0))
        return ticks;
    const double anchor = axis->tickAnchor();
    for (double v = anchor + std::ceil((axis->min() - anchor) / step) * step; v <= axis->max() + step * 1e-9; v += step)
        ticks << v;
    return ticks;
}

// On the category axis the ticks are the end values of its labels. On a plain value axis they are
// the whole numbers in range.
QList<double> xTicks(QValueAxis* axis)
{
    QList<double> ticks;
    if (auto* categories = qobject_cast<QCategoryAxis*>(axis)) {
        for (const QString& label : categories->categoriesLabels())
            ticks << categories->endValue(label);
    } else {
        for (double v = std::ceil(axis->min()); v <= axis->max(); v += 1)
            ticks << v;
    }
    return ticks;
}

// The face swept when edge a–b is pushed back by the depth shift d.
QPolygonF face(QPointF a, QPointF b, QPointF d)
{
    return QPolygonF{a, b, b + d, a + d};
}

}  // namespace

QColor areaFill(const QColor& colour)
{
    QColor fill = colour;
    fill.setAlpha(200);
    return fill;
}

ChartView::ChartView(QChart* chart, const QVector<PlottedSeries>& series, QWidget* parent)
    : QChartView(chart, parent), series_(series)
{
    setRenderHint(QPainter::Antialiasing);
    chart->setBackgroundVisible(false);  // the canvas paints the white and, in 3D, the depth
    chart->setPlotAreaBackgroundVisible(false);
    // The walls and depth faces depend on the plot rectangle, so the viewport is repainted
    // whenever it moves.
    connect(chart, &QChart::plotAreaChanged, viewport(), qOverload<>(&QWidget::update));
}

void ChartView::setView3D(const View3D& view)
{
    view3D_ = view;
    applyAreaLook();
    applyLayout();
}

void ChartView::applyAreaLook() const
{
    for (const PlottedSeries& s : series_) {
        for (QAbstractSeries* piece : s.pieces) {
            if (auto* area = qobject_cast<QAreaSeries*>(piece)) {
                area->setBrush(view3D_.on ? QBrush(Qt::NoBrush) : QBrush(areaFill(s.colour)));
                area->setPen(view3D_.on ? QPen(Qt::NoPen) : QPen(s.colour.darker(130), 1));
            }
        }
    }
}

void ChartView::setMarginPercents(const QMarginsF& margins)
{
    margins_ = margins;
    applyLayout();
}

void ChartView::setGrid(bool x, bool y)
{
    gridX_ = x;
    gridY_ = y;
    applyLayout();
}

// The depth is depthPercent of half the smaller chart side. For a 900×600 chart at 10 percent that
// is 600 × 0.5 × 0.1 = 30 pixels, which core::graph::depthOffset turns into a screen shift.
QPointF ChartView::depthOffset() const
{
    if (!view3D_.on)
        return {};
    const QSizeF size = chart()->size();
    const double depth = std::min(size.width(), size.height()) * 0.5 * view3D_.depthPercent / 100.0;
    return core::graph::depthOffset(depth, view3D_.orthogonal, view3D_.elevation, view3D_.rotation);
}

void ChartView::setBarLabelsShown(bool shown)
{
    barLabels_ = shown;
    viewport()->update();
}

void ChartView::setBarLabelsFont(const QFont& font)
{
    barLabelsFont_ = font;
    viewport()->update();
}

void ChartView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    if (!barLabels_)
        return;
    painter->save();
    painter->setFont(barLabelsFont_);
    painter->setPen(QColor(64, 64, 64));
    const QFontMetricsF metrics(barLabelsFont_);
    const QPointF d = depthOffset();
    for (const PlottedSeries& s : series_) {
        auto* bars = qobject_cast<QAbstractBarSeries*>(s.series);
        if (!bars || !s.set || !bars->isVisible())
            continue;
        // At least 1, so an empty bar series cannot divide by zero.
        const qsizetype count = std::max<qsizetype>(1, bars->count());
        const double width = bars->barWidth() / double(count);
        // The bar's centre in value units, relative to its category index. With barWidth 0.8 and
        // two sets each bar is 0.4 wide, and set 1 centres at -0.4 + 0.4 + 0.2 = 0.2 past the
        // index.
        const double offset = -bars->barWidth() / 2 + double(bars->barSets().indexOf(s.set)) * width + width / 2;
        for (qsizetype i = 0; i < s.values.size(); ++i) {
            const double value = s.values.at(i);
            if (!std::isfinite(value))
                continue;  // nothing stands there, so nothing is labelled
            const QString text = chart()->locale().toString(value, 'g', 6);
            // Centred horizontally on the block's top face and raised to the height of its back
            // edge, so the text clears the face.
            const QPointF top = toScene({double(i) + offset, value}, bars) + QPointF(d.x() / 2, d.y());
            const QRectF box(top.x() - metrics.horizontalAdvance(text) / 2, top.y() - metrics.height() - 2,
                             metrics.horizontalAdvance(text), metrics.height());
            painter->drawText(box, Qt::AlignCenter, text);
        }
    }
    painter->restore();
}

// The margins are percentages of the chart size, so they are worked out again after every resize.
void ChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    applyLayout();
}

void ChartView::applyLayout()
{
    // In 3D the grid belongs to the back wall, drawn here; the flat grid would cross the faces.
    for (auto [orientation, visible] : {std::pair{Qt::Horizontal, gridX_}, std::pair{Qt::Vertical, gridY_}})
        if (QValueAxis* axis = valueAxis(chart(), orientation))
            axis->setGridLineVisible(visible && !view3D_.on);

    // Each margin is its percentage of the chart size plus the part of the depth shift pointing
    // that way. At 900×600 with left 3 and top 3 percent and d = (30, -20), left is 27, right is
    // 27 + 30 = 57, and top is 18 + 20 = 38.
    const QSizeF size = chart()->size();
    const QPointF d = depthOffset();
    chart()->setMargins(QMargins(int(size.width() * margins_.left() / 100 + std::max(0.0, -d.x())),
                                 int(size.height() * margins_.top() / 100 + std::max(0.0, -d.y())),
                                 int(size.width() * margins_.right() / 100 + std::max(0.0, d.x())),
                                 int(size.height() * margins_.bottom() / 100 + std::max(0.0, d.y()))));
    viewport()->update();
}

QPointF ChartView::toScene(const QPointF& value, QAbstractSeries* series) const
{
    return chart()->mapToScene(chart()->mapToPosition(value, series));
}

QRectF ChartView::plotRect() const
{
    return chart()->mapRectToScene(chart()->plotArea());
}

// Only white unless 3D is on and the chart has series. The walls are drawn unclipped. The depth
// faces are then clipped to the plot and its back-shifted copy, so scrolled-off values stay out of
// the margins.
void ChartView::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, Qt::white);
    if (!view3D_.on || chart()->series().isEmpty())
        return;
    const QRectF plot = plotRect();
    const QPointF d = depthOffset();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    drawWalls(painter, plot, d);
    painter->setClipRect(plot.united(plot.translated(d)));
    drawDepth(painter, d);
    painter->restore();
}

// For each grid tick it draws one segment from the front edge back along the left wall or floor,
// and one across the back wall.
void ChartView::drawWalls(QPainter* painter, const QRectF& plot, QPointF d) const
{
    const QRectF back = plot.translated(d);
    painter->setPen(QPen(QColor(64, 64, 64), 1));
    painter->setBrush(QColor(248, 248, 248));
    painter->drawPolygon(face(plot.bottomLeft(), plot.bottomRight(), d));  // floor
    painter->drawPolygon(face(plot.bottomLeft(), plot.topLeft(), d));      // left wall
    painter->setBrush(Qt::white);
    painter->drawRect(back);

    QPen grid(QColor(160, 160, 160), 1, Qt::DashLine);
    painter->setPen(grid);
    if (QValueAxis* y = valueAxis(chart(), Qt::Vertical); y && gridY_) {
        for (double v : yTicks(y)) {
            const double py = toScene({0, v}, nullptr).y();
            // Ticks more than half a pixel outside the plot are skipped.
            if (py < plot.top() - 0.5 || py > plot.bottom() + 0.5)
                continue;
            painter->drawLine(QPointF(plot.left(), py), QPointF(plot.left(), py) + d);
            painter->drawLine(QPointF(back.left(), py + d.y()), QPointF(back.right(), py + d.y()));
        }
    }
    if (QValueAxis* x = valueAxis(chart(), Qt::Horizontal); x && gridX_) {
        for (double v : xTicks(x)) {
            const double px = toScene({v, 0}, nullptr).x();
            if (px < plot.left() - 0.5 || px > plot.right() + 0.5)
                continue;
            painter->drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom()) + d);
            painter->drawLine(QPointF(px + d.x(), back.top()), QPointF(px + d.x(), back.bottom()));
        }
    }
}

void ChartView::drawDepth(QPainter* painter, QPointF d) const
{
    // Lines share the whole depth, the first series in front, so it is drawn last. Areas stand
    // one behind the other, each in a slice of the depth, the first series at the back as in the
    // flat chart, so a later one is never hidden behind an earlier one; they are drawn back to
    // front and each keeps its top and side. Bars go in one pass, from the far side inwards, so
    // that a nearer block covers the side of the one behind it.
    const auto shown = [](const PlottedSeries& s) { return s.series && s.series->isVisible(); };
    QVector<const PlottedSeries*> bars;
    QVector<const PlottedSeries*> areas;
    // Walking backwards draws the first line last, so it ends up in front. Prepending keeps bars
    // and areas in list order.
    for (auto it = series_.crbegin(); it != series_.crend(); ++it) {
        if (!shown(*it))
            continue;
        switch (it->kind) {
        case PlottedSeries::Kind::Bar:
            bars.prepend(&*it);
            break;
        case PlottedSeries::Kind::Line:
            drawRibbon(painter, *it, d);
            break;
        case PlottedSeries::Kind::Area:
            areas.prepend(&*it);
            break;
        }
    }
    const double slices = double(areas.size());
    for (qsizetype i = 0; i < areas.size(); ++i) {
        // With three areas, area 0 gets slot 2, the back third from 2d/3 to d, and area 2 gets
        // slot 0, the front third from 0 to d/3.
        const double slot = slices - 1 - double(i);
        drawSolidArea(painter, *areas.at(i), d * slot / slices, d * (slot + 1) / slices);
    }
    drawBarBlocks(painter, bars, d);
}

// The runs come in value coordinates, and each point is mapped to the scene through the series'
// axes.
QVector<QVector<QPointF>> ChartView::sceneRuns(const PlottedSeries& s) const
{
    QVector<QVector<QPointF>> runs = core::graph::plottedRuns(s.values, s.joinGaps);
    for (QVector<QPointF>& run : runs)
        for (QPointF& point : run)
            point = toScene(point, s.series);
    return runs;
}

// Zero clamped into the value axis range: with range 5..20 the base is 5, with -10..-2 it is -2.
double ChartView::baseValue() const
{
    const QValueAxis* y = valueAxis(chart(), Qt::Vertical);
    return y ? std::clamp(0.0, y->min(), y->max()) : 0.0;
}

void ChartView::drawRibbon(QPainter* painter, const PlottedSeries& s, QPointF d) const
{
    painter->setPen(QPen(s.colour.darker(160), 1));
    painter->setBrush(s.colour.lighter(125));
    for (const QVector<QPointF>& points : sceneRuns(s))
        for (qsizetype i = 0; i + 1 < points.size(); ++i)
            painter->drawPolygon(face(points.at(i), points.at(i + 1), d));
}

void ChartView::drawSolidArea(QPainter* painter, const PlottedSeries& s, QPointF front, QPointF back) const
{
    const double base = baseValue();
    const QPointF depth = back - front;
    for (const QVector<QPointF>& top : sceneRuns(s)) {
        // The outline runs from the base under the first point, through the run, to the base under
        // the last point.
        const QPointF firstBase(top.first().x(), toScene({0, base}, s.series).y());
        const QPointF lastBase(top.last().x(), firstBase.y());
        QPolygonF outline;
        outline << firstBase << top << lastBase;

        // A solid: the back face, the end turned to the viewer, the top and the front face last.
        painter->setPen(QPen(s.colour.darker(160), 1));
        painter->setBrush(s.colour.darker(115));
        painter->drawPolygon(outline.translated(back));
        painter->setBrush(s.colour.darker(130));
        // Only the end facing the viewer is drawn: the right end when the depth goes right, the
        // left end otherwise.
        if (depth.x() >= 0)
            painter->drawPolygon(face(top.last() + front, lastBase + front, depth));
        else
            painter->drawPolygon(face(top.first() + front, firstBase + front, depth));
        painter->setBrush(s.colour.lighter(125));
        for (qsizetype i = 0; i + 1 < top.size(); ++i)
            painter->drawPolygon(face(top.at(i) + front, top.at(i + 1) + front, depth));
        painter->setBrush(s.colour);
        painter->drawPolygon(outline.translated(front));
    }
}

// Widths and slots come from the first entry's bar series, so every entry is taken to belong to
// that series.
void ChartView::drawBarBlocks(QPainter* painter, const QVector<const PlottedSeries*>& sets, QPointF d) const
{
    if (sets.isEmpty())
        return;
    auto* bars = qobject_cast<QAbstractBarSeries*>(sets.first()->series);
    if (!bars)
        return;
    const qsizetype count = std::max<qsizetype>(1, bars->count());
    const double width = bars->barWidth() / double(count);
    const double base = baseValue();
    qsizetype categories = 0;
    for (const PlottedSeries* s : sets)
        categories = std::max(categories, s->values.size());

    // Left to right when the depth goes to the right, the other way round otherwise.
    QVector<QPair<int, const PlottedSeries*>> blocks;
    // Blocks are ordered category by category. Missing values make no block.
    for (int i = 0; i < categories; ++i)
        for (const PlottedSeries* s : sets)
            if (i < s->values.size() && std::isfinite(s->values.at(i)))
                blocks.append({i, s});
    if (d.x() < 0)
        std::reverse(blocks.begin(), blocks.end());

    for (const auto& [i, s] : blocks) {
        // For category 1 with barWidth 0.8 and two sets, set 0 spans 0.6 to 1.0 and set 1 spans
        // 1.0 to 1.4.
        const double left = i - bars->barWidth() / 2 + double(bars->barSets().indexOf(s->set)) * width;
        const double value = s->values.at(i);
        const QPointF topLeft = toScene({left, value}, bars);
        const QPointF topRight = toScene({left + width, value}, bars);
        const QPointF bottomRight = toScene({left + width, base}, bars);
        const QPointF bottomLeft = toScene({left, base}, bars);
        painter->setPen(QPen(s->colour.darker(160), 1));
        painter->setBrush(s->colour.lighter(120));
        // Only the top face and one side are drawn. The chart's own bars stand for the front
        // faces.
        painter->drawPolygon(face(topLeft, topRight, d));
        painter->setBrush(s->colour.darker(130));
        if (d.x() >= 0)
            painter->drawPolygon(face(topRight, bottomRight, d));
        else
            painter->drawPolygon(face(topLeft, bottomLeft, d));
    }
}
