#pragma once
#include "core/graphmath.h"
#include "graphs/chartview.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QAreaSeries;
class QBarSeries;
class QBarSet;
class QCategoryAxis;
class QChart;
class QLabel;
class QLineSeries;
class QPrinter;
class QToolBar;
class QToolButton;
class QValueAxis;
class TfmCombGrafCfg;

namespace widgets {
class MessageService;
class FileDialogService;
}

// The program's one window that shows a chart. A caller fills it (x labels, series, the
// statistics line, the default picture name `st`), sizes it and shows it modally; the tool bar
// shifts, zooms, shows values, adjusts the look, prints, saves and copies the picture.
class TfmCombGraph : public QDialog {
    Q_OBJECT
public:
    TfmCombGraph(widgets::MessageService& messages, widgets::FileDialogService& files, QWidget* parent = nullptr);
    ~TfmCombGraph() override;

    QChart* Chart1 = nullptr;
    QLabel* lblStat = nullptr;
    QString st;           // full path proposed when saving the picture
    bool cMarks = false;  // value labels of all series shown

    ChartView* chartView() const { return view_; }
    QCategoryAxis* axisX() const { return axisX_; }
    QValueAxis* axisY() const { return axisY_; }
    const QVector<PlottedSeries>& plotted() const { return series_; }
    TfmCombGrafCfg* settingsDialog() const { return settings_; }

    // --- filling ---------------------------------------------------------------------------
    // The labels of the x positions 0, 1, 2 ... (repeated labels are allowed).
    void setCategories(const QStringList& labels);
    // A colour of the window's palette, by series number.
    static QColor paletteColour(int index);
    // Series over the x positions; the colour defaults to the palette's next one. A NaN value is
    // missing: no point, no bar, no label; lines and areas break there unless `joinGaps`.
    QLineSeries* addLineSeries(const QString& title, const QVector<double>& values, QColor colour = {},
                               bool joinGaps = false);
    QBarSet* addBarSeries(const QString& title, const QVector<double>& values, QColor colour = {});
    QAreaSeries* addAreaSeries(const QString& title, const QVector<double>& values, QColor colour = {},
                               bool joinGaps = false);
    void setMarksFont(const QFont& font);
    void setAxisLabelsFont(const QFont& font);
    void setClientSize(int width, int height);

    // --- the tool bar's operations ---------------------------------------------------------
    void ScrollAxis(QValueAxis* axis, double percent);
    void HorizScroll(double percent);
    void VertScroll(double percent);
    void zoomPercent(double percent);
    void unzoom();
    void applyMarks();
    bool axisYFromZero() const { return yFromZero_; }
    void setAxisYFromZero(bool on);
    void setAxisFontSize(Qt::Orientation orientation, int pointSize);
    // Draws the chart over the page as the printer is set up; false (the error shown) when the
    // job failed.
    bool printTo(QPrinter& printer);
    // What is on the screen, pixel for pixel.
    QImage picture() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private slots:
    void tbtnLeftClick();
    void tbtnRightClick();
    void tbtnDownClick();
    void tbtnUpClick();
    void tbtnZoomInClick();
    void tbtnZoomOutClick();
    void tbtnUnZoomClick();
    void tbtnNumbersClick();
    void tbtbGraphSetupClick();
    void tbtnPrintClick();
    void tbtnSaveToFileClick();
    void tbtnPicToBufferClick();

private:
    QToolButton* addTool(const char* name, const QString& hint, const QIcon& icon, void (TfmCombGraph::*slot)());
    void attach(PlottedSeries plotted);
    // Puts one piece of a series on the chart; only a series' first piece has a legend line.
    void addPiece(QAbstractSeries* piece, QList<QAbstractSeries*>& pieces);
    void rescaleX();
    void rescaleY();
    void setValueRange(QValueAxis* axis, core::graph::AxisRange range);
    void rememberRanges();
    void refreshCategoryLabels();

    widgets::MessageService& messages_;
    widgets::FileDialogService& files_;
    ChartView* view_ = nullptr;
    QToolBar* ToolBar2 = nullptr;
    QCategoryAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    QBarSeries* bars_ = nullptr;
    QVector<PlottedSeries> series_;
    QStringList categories_;
    bool yFromZero_ = true;
    // Axis ranges before the first zoom or shift, for "Unscaling".
    std::optional<std::pair<core::graph::AxisRange, core::graph::AxisRange>> saved_;
    TfmCombGrafCfg* settings_ = nullptr;
};
