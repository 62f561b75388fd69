#pragma once
#include <QChartView>
#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QVector>

class QAbstractSeries;
class QBarSet;

// One series of the chart window with the values it was filled with (the 3D faces and the
// automatic value range are drawn and computed from these). A missing value is NaN: it is a
// gap, so a line or area broken by gaps is drawn as several pieces of one colour.
struct PlottedSeries {
    enum class Kind { Line, Bar, Area };
    Kind kind = Kind::Line;
    QAbstractSeries* series = nullptr;  // for bars: the bar series the set belongs to
    QBarSet* set = nullptr;
    QColor colour;
    QVector<double> values;  // one per x position 0, 1, 2 ...
    QList<QAbstractSeries*> pieces;  // lines and areas: every piece, `series` first
    bool joinGaps = false;           // lines and areas go straight across missing values
};

// The fill of an area's front face: see-through enough that a later area does not hide an
// earlier one completely.
QColor areaFill(const QColor& colour);

struct View3D {
    bool on = false;
    bool orthogonal = true;
    int depthPercent = 10;
    int elevation = 345;
    int rotation = 345;
};

// The chart's canvas. In 3D the series get depth: their top and side faces, the back wall
// with its grid and the floor are drawn behind the chart's own flat drawing, which then
// stands for the front faces.
class ChartView final : public QChartView {
    Q_OBJECT
public:
    ChartView(QChart* chart, const QVector<PlottedSeries>& series, QWidget* parent = nullptr);

    View3D view3D() const { return view3D_; }
    void setView3D(const View3D& view);

    // Margins in percent of the canvas height (top, bottom) and width (left, right).
    QMarginsF marginPercents() const { return margins_; }
    void setMarginPercents(const QMarginsF& margins);

    bool gridX() const { return gridX_; }
    bool gridY() const { return gridY_; }
    void setGrid(bool x, bool y);

    // Bar values are labelled here rather than by the chart, which would label a missing value.
    bool barLabelsShown() const { return barLabels_; }
    void setBarLabelsShown(bool shown);
    void setBarLabelsFont(const QFont& font);

    // The screen shift from a front face to its back face (zero in 2D).
    QPointF depthOffset() const;

    // Flat, the chart draws the areas itself; in 3D they are drawn here and the series keep
    // only their value labels. Called when an area is added and when the view changes.
    void applyAreaLook() const;

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLayout();
    QPointF toScene(const QPointF& value, QAbstractSeries* series) const;
    QRectF plotRect() const;
    void drawWalls(QPainter* painter, const QRectF& plot, QPointF d) const;
    void drawDepth(QPainter* painter, QPointF d) const;
    // The scene points of each unbroken run of a series.
    QVector<QVector<QPointF>> sceneRuns(const PlottedSeries& s) const;
    double baseValue() const;  // where areas and bars stand: 0, or the nearest axis end
    void drawRibbon(QPainter* painter, const PlottedSeries& s, QPointF d) const;
    // An area as a solid between its front and back offsets.
    void drawSolidArea(QPainter* painter, const PlottedSeries& s, QPointF front, QPointF back) const;
    void drawBarBlocks(QPainter* painter, const QVector<const PlottedSeries*>& sets, QPointF d) const;

    const QVector<PlottedSeries>& series_;
    View3D view3D_;
    QMarginsF margins_{3, 3, 3, 6};
    bool gridX_ = true;
    bool gridY_ = true;
    bool barLabels_ = false;
    QFont barLabelsFont_;
};
