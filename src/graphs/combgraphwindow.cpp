/*
 * Runs the chart window: a Qt chart with a category x axis and a value y axis, shown in a
 * ChartView that shares series_ by reference. A toolbar drives scrolling, zooming, value labels,
 * settings, printing, saving and copying. Each add call appends a PlottedSeries through attach,
 * which rescales both axes and reapplies the labels. Lines and areas split by gaps become several
 * pieces under one legend line, while all bar sets share one QBarSeries. Scrolling and zooming
 * store the pre-zoom ranges once in saved_ for unzoom, and a new series drops them. The x labels
 * are rebuilt whenever the axis range or plot area changes.
 */
#include "graphs/combgraphwindow.h"

#include "core/safefile.h"
#include "graphs/charticons.h"
#include "graphs/combgraphsettings.h"
#include "widgets/filedialogservice.h"
#include "widgets/fileview.h"
#include "widgets/icons.h"
#include "widgets/messageservice.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using core::graph::AxisRange;

namespace {

const QString kChartFont = QStringLiteral("Verdana");
const QColor kAxisLine(64, 64, 64);

// The colours series take in turn: distinct on screen and on a grey-scale printout.
const QList<QColor>& seriesColours()
{
    static const QList<QColor> colours = {
        QColor(31, 119, 180), QColor(214, 39, 40),   QColor(44, 160, 44),  QColor(255, 127, 14),
        QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(127, 127, 127),
        QColor(188, 189, 34), QColor(23, 190, 207),
    };
    return colours;
}

AxisRange rangeOf(const QValueAxis* axis) { return {axis->min(), axis->max()}; }

void styleAxis(QValueAxis* axis)
{
    axis->setLinePenColor(kAxisLine);
    axis->setGridLinePen(QPen(QColor(190, 190, 190), 1, Qt::DashLine));
    axis->setLabelsFont(QFont(kChartFont, 9));
    axis->setTitleFont(QFont(kChartFont, 9));
}

// Restores the cursor however the print job ends.
struct WaitCursor {
    // Whichever way printTo returns, the destructor puts the cursor back.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

TfmCombGraph::TfmCombGraph(widgets::MessageService& messages, widgets::FileDialogService& files, QWidget* parent)
    : QDialog(parent), messages_(messages), files_(files)
{
    setObjectName(QStringLiteral("fmCombGraph"));
    setWindowTitle(QStringLiteral("График"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    Chart1 = new QChart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setLocalizeNumbers(true);
    Chart1->setDropShadowEnabled(false);
    Chart1->setTitleFont(QFont(kChartFont, 11, QFont::Bold));
    Chart1->legend()->setAlignment(Qt::AlignBottom);
    Chart1->legend()->setFont(QFont(kChartFont, 9));
    Chart1->legend()->setBackgroundVisible(false);

    axisX_ = new QCategoryAxis;
    axisX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisY_ = new QValueAxis;
    for (QValueAxis* axis : {static_cast<QValueAxis*>(axisX_), axisY_})
        styleAxis(axis);
    Chart1->addAxis(axisX_, Qt::AlignBottom);
    Chart1->addAxis(axisY_, Qt::AlignLeft);
    // How many category labels fit depends on both the x range and the plot width.
    connect(axisX_, &QValueAxis::rangeChanged, this, &TfmCombGraph::refreshCategoryLabels);
    connect(Chart1, &QChart::plotAreaChanged, this, &TfmCombGraph::refreshCategoryLabels);

    // The view must exist before the first rescale, because setValueRange repaints its viewport.
    view_ = new ChartView(Chart1, series_, this);
    view_->setObjectName(QStringLiteral("ChartView1"));
    rescaleX();
    rescaleY();

    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setIconSize(QSize(24, 24));
    QStyle* s = style();
    addTool("tbtnLeft", QStringLiteral("Сдвиг влево"), s->standardIcon(QStyle::SP_ArrowLeft), &TfmCombGraph::tbtnLeftClick);
    addTool("tbtnRight", QStringLiteral("Сдвиг вправо"), s->standardIcon(QStyle::SP_ArrowRight),
            &TfmCombGraph::tbtnRightClick);
    addTool("tbtnDown", QStringLiteral("Сдвиг вниз"), s->standardIcon(QStyle::SP_ArrowDown), &TfmCombGraph::tbtnDownClick);
    addTool("tbtnUp", QStringLiteral("Сдвиг вверх"), s->standardIcon(QStyle::SP_ArrowUp), &TfmCombGraph::tbtnUpClick);
    ToolBar2->addSeparator();
    addTool("tbtnZoomIn", QStringLiteral("Увеличить"), charticons::icon(charticons::Picture::ZoomIn),
            &TfmCombGraph::tbtnZoomInClick);
    addTool("tbtnZoomOut", QStringLiteral("Уменьшить"), charticons::icon(charticons::Picture::ZoomOut),
            &TfmCombGraph::tbtnZoomOutClick);
    addTool("tbtnUnZoom", QStringLiteral("Исходный масштаб"), charticons::icon(charticons::Picture::UnZoom),
            &TfmCombGraph::tbtnUnZoomClick);
    addTool("tbtnNumbers", QStringLiteral("Значения"), charticons::icon(charticons::Picture::Numbers),
            &TfmCombGraph::tbtnNumbersClick);
    ToolBar2->addSeparator();
    addTool("tbtbGraphSetup", QStringLiteral("Вид графика"), widgets::commandIcon(QStringLiteral("settings")),
            &TfmCombGraph::tbtbGraphSetupClick);
    addTool("tbtnPrint", QStringLiteral("Печать"), charticons::icon(charticons::Picture::Print),
            &TfmCombGraph::tbtnPrintClick);
    addTool("tbtnSaveToFile", QStringLiteral("Сохранить в файл"), charticons::icon(charticons::Picture::Save),
            &TfmCombGraph::tbtnSaveToFileClick);
    addTool("tbtnPicToBuffer", QStringLiteral("Копировать рисунок в буфер обмена"), widgets::commandIcon(QStringLiteral("copy")),
            &TfmCombGraph::tbtnPicToBufferClick);
    ToolBar2->addSeparator();
    // Closing goes through accept, so done() still runs and removes the settings dialog.
    QToolButton* close = addTool("tbtnClose", QStringLiteral("Выход"), widgets::commandIcon(QStringLiteral("exit")), nullptr);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);

    lblStat = new QLabel(QStringLiteral("Среднее:"), this);
    lblStat->setObjectName(QStringLiteral("lblStat"));
    lblStat->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStat->setWordWrap(true);  // many series make a long line; it must not widen or clip
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 2, 8, 4);
    bottom->addWidget(lblStat);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar2);
    layout->addWidget(view_, 1);
    layout->addLayout(bottom);
    resize(900, 600);
}

TfmCombGraph::~TfmCombGraph() = default;

// The hint is set as the tooltip and also as the button text. A null slot leaves the button
// unconnected.
QToolButton* TfmCombGraph::addTool(const char* name, const QString& hint, const QIcon& icon,
                                   void (TfmCombGraph::*slot)())
{
    auto* button = new QToolButton(ToolBar2);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setText(hint);
    button->setIcon(icon);
    button->setAutoRaise(true);
    ToolBar2->addWidget(button);
    if (slot)
        connect(button, &QToolButton::clicked, this, slot);
    return button;
}

// ---------------------------------------------------------------------------------------------
// Filling

QColor TfmCombGraph::paletteColour(int index)
{
    // Cycles through the palette: index 12 takes colour 2 of the 10.
    return seriesColours().at(index % seriesColours().size());
}

void TfmCombGraph::setCategories(const QStringList& labels)
{
    categories_ = labels;
    rescaleX();
    refreshCategoryLabels();
}

// Dropping saved_ keeps unzoom from restoring ranges that predate this series. applyMarks gives
// the new pieces the current label visibility.
void TfmCombGraph::attach(PlottedSeries plotted)
{
    series_.append(std::move(plotted));
    saved_.reset();
    rescaleX();
    rescaleY();
    applyMarks();
}

// Every piece is bound to both axes. Only the first piece of a series keeps its legend marker.
void TfmCombGraph::addPiece(QAbstractSeries* piece, QList<QAbstractSeries*>& pieces)
{
    Chart1->addSeries(piece);
    piece->attachAxis(axisX_);
    piece->attachAxis(axisY_);
    // One legend line per series, however many pieces the gaps cut it into.
    if (!pieces.isEmpty())
        for (QLegendMarker* marker : Chart1->legend()->markers(piece))
            marker->setVisible(false);
    pieces.append(piece);
}

QLineSeries* TfmCombGraph::addLineSeries(const QString& title, const QVector<double>& values, QColor colour,
                                         bool joinGaps)
{
    // Without a valid colour the series takes the palette entry for the number of series already
    // attached, so the third series gets index 2.
    if (!colour.isValid())
        colour = paletteColour(int(series_.size()));
    QList<QAbstractSeries*> pieces;
    QVector<QVector<QPointF>> runs = core::graph::plottedRuns(values, joinGaps);
    if (runs.isEmpty())
        runs.append(QVector<QPointF>());  // still a legend line for a series without values
    for (const QVector<QPointF>& run : runs) {
        auto* line = new QLineSeries;
        line->setName(title);
        line->append(run);
        line->setPen(QPen(colour, 2));
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        line->setPointLabelsClipping(false);
        if (run.size() == 1)
            line->setPointsVisible(true);  // a value between two gaps is still seen
        addPiece(line, pieces);
    }
    // The PlottedSeries keeps the raw values, NaN gaps included, for the 3D faces and the value
    // range.
    attach({PlottedSeries::Kind::Line, pieces.first(), nullptr, colour, values, pieces, joinGaps});
    return static_cast<QLineSeries*>(pieces.first());
}

QBarSet* TfmCombGraph::addBarSeries(const QString& title, const QVector<double>& values, QColor colour)
{
    if (!colour.isValid())
        colour = paletteColour(int(series_.size()));
    // The one bar series is created with the first bar set. Every later set joins it as another
    // slot per category.
    if (!bars_) {
        bars_ = new QBarSeries;
        bars_->setBarWidth(0.8);
        Chart1->addSeries(bars_);
        bars_->attachAxis(axisX_);
        bars_->attachAxis(axisY_);
    }
    auto* set = new QBarSet(title);
    for (double v : values)
        set->append(std::isfinite(v) ? v : 0.0);  // no bar and, drawn by the view, no label
    set->setColor(colour);
    set->setPen(Qt::NoPen);
    set->setLabelColor(QColor(64, 64, 64));
    bars_->append(set);
    // No pieces are listed, so applyMarks and setMarksFont leave bars alone; their labels are
    // painted by the view.
    attach({PlottedSeries::Kind::Bar, bars_, set, colour, values, {}, false});
    return set;
}

QAreaSeries* TfmCombGraph::addAreaSeries(const QString& title, const QVector<double>& values, QColor colour,
                                         bool joinGaps)
{
    if (!colour.isValid())
        colour = paletteColour(int(series_.size()));
    QList<QAbstractSeries*> pieces;
    QVector<QVector<QPointF>> runs = core::graph::plottedRuns(values, joinGaps);
    if (runs.isEmpty())
        runs.append(QVector<QPointF>());
    // Each run's line becomes the upper edge of its own area piece.
    for (const QVector<QPointF>& run : runs) {
        auto* upper = new QLineSeries;
        upper->append(run);
        auto* area = new QAreaSeries(upper);
        // Parented to its area, the line is deleted with it.
        upper->setParent(area);
        area->setName(title);
        area->setPointLabelsFormat(QStringLiteral("@yPoint"));
        area->setPointLabelsClipping(false);
        if (run.size() == 1)
            area->setPointsVisible(true);
        addPiece(area, pieces);
    }
    attach({PlottedSeries::Kind::Area, pieces.first(), nullptr, colour, values, pieces, joinGaps});
    // Called after attach, so the new area takes the current flat or 3D look.
    view_->applyAreaLook();
    // The legend keeps the colour while a 3D view takes the series' own fill away.
    for (QLegendMarker* marker : Chart1->legend()->markers(pieces.first()))
        marker->setBrush(areaFill(colour));
    return static_cast<QAreaSeries*>(pieces.first());
}

void TfmCombGraph::setMarksFont(const QFont& font)
{
    for (const PlottedSeries& s : series_) {
        for (QAbstractSeries* piece : s.pieces) {
            if (auto* xy = qobject_cast<QXYSeries*>(piece))
                xy->setPointLabelsFont(font);
            else if (auto* area = qobject_cast<QAreaSeries*>(piece))
                area->setPointLabelsFont(font);
        }
    }
    view_->setBarLabelsFont(font);
}

void TfmCombGraph::setAxisLabelsFont(const QFont& font)
{
    axisX_->setLabelsFont(font);
    axisY_->setLabelsFont(font);
    refreshCategoryLabels();
}

// Resizes the whole window, toolbar and statistics line included, not only the chart.
void TfmCombGraph::setClientSize(int width, int height)
{
    resize(width, height);
}

// ---------------------------------------------------------------------------------------------
// Axes

void TfmCombGraph::rescaleX()
{
    // Counts the longest of the category list and every value list. With 5 values the range is
    // -0.5..4.5, centring each index in its slot. With none it is -0.5..0.5.
    qsizetype count = categories_.size();
    for (const PlottedSeries& s : series_)
        count = std::max(count, s.values.size());
    axisX_->setRange(-0.5, std::max<double>(0.5, double(count) - 0.5));
}

void TfmCombGraph::rescaleY()
{
    double low = 0;
    double high = 0;
    bool any = false;
    // Only finite values count. With none at all, valueRange gets 0..0.
    for (const PlottedSeries& s : series_) {
        for (double v : s.values) {
            if (!std::isfinite(v))
                continue;  // a missing value does not stretch the axis
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
    }
    if (!any)
        low = high = 0;
    setValueRange(axisY_, core::graph::valueRange(low, high, yFromZero_));
}

void TfmCombGraph::setValueRange(QValueAxis* axis, AxisRange range)
{
    axis->setRange(range.min, range.max);
    // Only the y axis gets dynamic ticks. The x axis keeps its category labels.
    if (axis == axisY_) {
        // Round ticks anchored at 0, whatever the range shows.
        const double step = core::graph::niceStep(range.max - range.min, 8);
        // Decimals follow the step: 0.05 gives ceil(1.301) = 2, and 0.1 gives ceil(1 - 1e-9) = 1.
        // Without the small subtraction, a rounded power of ten could gain a digit. A step of 1 or
        // more shows none.
        const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
        axisY_->setTickType(QValueAxis::TicksDynamic);
        axisY_->setTickAnchor(0);
        axisY_->setTickInterval(step);
        axisY_->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
    }
    view_->viewport()->update();
}

void TfmCombGraph::setAxisYFromZero(bool on)
{
    yFromZero_ = on;
    rescaleY();
    // Unscaling still returns the x axis to where it was before zooming and shifting; the value
    // axis goes back to its new automatic range.
    if (saved_)
        saved_->second = rangeOf(axisY_);
}

// Only the point size changes. The x labels are then refitted, since their count depends on the
// font height.
void TfmCombGraph::setAxisFontSize(Qt::Orientation orientation, int pointSize)
{
    QValueAxis* axis = orientation == Qt::Horizontal ? static_cast<QValueAxis*>(axisX_) : axisY_;
    QFont font = axis->labelsFont();
    font.setPointSize(pointSize);
    axis->setLabelsFont(font);
    if (orientation == Qt::Horizontal)
        refreshCategoryLabels();
}

// Only the first scroll or zoom saves the ranges, so unzoom returns past every later step.
void TfmCombGraph::rememberRanges()
{
    if (!saved_)
        saved_ = std::pair{rangeOf(axisX_), rangeOf(axisY_)};
}

void TfmCombGraph::ScrollAxis(QValueAxis* axis, double percent)
{
    rememberRanges();
    setValueRange(axis, core::graph::scrolled(rangeOf(axis), percent));
}

// Every value axis of that orientation moves, the category axis included.
void TfmCombGraph::HorizScroll(double percent)
{
    for (QAbstractAxis* axis : Chart1->axes(Qt::Horizontal))
        if (auto* value = qobject_cast<QValueAxis*>(axis))
            ScrollAxis(value, percent);
}

void TfmCombGraph::VertScroll(double percent)
{
    for (QAbstractAxis* axis : Chart1->axes(Qt::Vertical))
        if (auto* value = qobject_cast<QValueAxis*>(axis))
            ScrollAxis(value, percent);
}

// Both axes get the same factor: the zoom-in button passes 105, which reaches zoomed as 1.05.
void TfmCombGraph::zoomPercent(double percent)
{
    rememberRanges();
    for (QValueAxis* axis : {static_cast<QValueAxis*>(axisX_), axisY_})
        setValueRange(axis, core::graph::zoomed(rangeOf(axis), percent / 100.0));
}

// Does nothing when there is no earlier scroll or zoom. The store is cleared, so the next zoom
// saves the ranges afresh.
void TfmCombGraph::unzoom()
{
    if (!saved_)
        return;
    setValueRange(axisX_, saved_->first);
    setValueRange(axisY_, saved_->second);
    saved_.reset();
}

void TfmCombGraph::refreshCategoryLabels()
{
    // Only as many date labels as fit side by side when turned upright; the others are skipped
    // evenly so a long diary stays readable.
    const double width = Chart1->plotArea().width() > 20 ? Chart1->plotArea().width() : 0.8 * std::max(200, this->width());
    // The chart gives each label the axis width shared evenly, less a padding on either side.
    const double slot = QFontMetricsF(axisX_->labelsFont()).height() + 14;
    // Before layout the plot width is 20 pixels or less, so 0.8 of the window width, at least 200,
    // is used instead. The slot is the font height plus 14 pixels. With no categories, last is -1,
    // nothing is labelled, and visible is held at 1.
    const int first = std::max(0, int(std::ceil(axisX_->min())));
    const int last = std::min(int(categories_.size()) - 1, int(std::floor(axisX_->max())));
    const int visible = std::max(1, last - first + 1);
    // For example, 300 visible categories, an 800-pixel width and a 29-pixel slot give step
    // ceil(10.875) = 11.
    const int step = std::max(1, int(std::ceil(visible * slot / width)));

    QStringList names;
    QList<double> positions;
    QHash<QString, int> seen;
    // Labels stay on multiples of the step, so they do not jump while scrolling: with first 5 and
    // step 11 the first label is at 11.
    for (int i = (first + step - 1) / step * step; i <= last; i += step) {
        // A label seen twice before gets two zero-width spaces appended.
        const QString& label = categories_.at(i);
        // The axis wants distinct names; repeated dates get invisible zero-width marks.
        names << label + QString(seen[label]++, QChar(0x200B));
        positions << double(i);
    }
    // An unchanged label set is left as it is, instead of being rebuilt on each range or resize
    // signal.
    if (names == axisX_->categoriesLabels())
        return;
    for (const QString& old : axisX_->categoriesLabels())
        axisX_->remove(old);
    // The first category's span starts half a unit before index 0, matching rescaleX.
    axisX_->setStartValue(-0.5);
    for (qsizetype i = 0; i < names.size(); ++i)
        axisX_->append(names.at(i), positions.at(i));
}

// ---------------------------------------------------------------------------------------------
// Value labels, printing, pictures

void TfmCombGraph::applyMarks()
{
    // Line and area pieces toggle their own point labels. Bar labels are shown by the view, and
    // only when a bar series exists.
    for (const PlottedSeries& s : series_) {
        for (QAbstractSeries* piece : s.pieces) {
            if (auto* xy = qobject_cast<QXYSeries*>(piece))
                xy->setPointLabelsVisible(cMarks);
            else if (auto* area = qobject_cast<QAreaSeries*>(piece))
                area->setPointLabelsVisible(cMarks);
        }
    }
    view_->setBarLabelsShown(cMarks && bars_);
}

// Returns false after aborting the job and reporting the error if the painter cannot start or
// finish on the printer.
bool TfmCombGraph::printTo(QPrinter& printer)
{
    WaitCursor wait;
    QPainter painter;
    if (!painter.begin(&printer)) {
        printer.abort();
        messages_.error(QStringLiteral("Не удалось начать печать на принтере \"%1\".").arg(printer.printerName()));
        return false;
    }
    // The whole page but a 10 pixel border.
    const QRect page = painter.viewport();
    // The view is stretched to the page without keeping its aspect ratio.
    view_->render(&painter, QRectF(page).adjusted(10, 10, -10, -10), view_->viewport()->rect(), Qt::IgnoreAspectRatio);
    if (!painter.end()) {
        printer.abort();
        messages_.error(QStringLiteral("Печать не удалась: принтер отказал в выводе страницы."));
        return false;
    }
    return true;
}

// Only the canvas, without toolbar or statistics line.
QImage TfmCombGraph::picture() const
{
    return view_->grab().toImage();
}

// The settings dialog is created on the first show, with this window as parent.
void TfmCombGraph::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!settings_)
        settings_ = new TfmCombGrafCfg(*this, this);
    applyMarks();
}

// Deleting the settings dialog on close means its fields start from their defaults the next time
// it is created.
void TfmCombGraph::done(int result)
{
    delete settings_;
    settings_ = nullptr;
    QDialog::done(result);
}

void TfmCombGraph::tbtnLeftClick() { HorizScroll(10); }
void TfmCombGraph::tbtnRightClick() { HorizScroll(-10); }
void TfmCombGraph::tbtnDownClick() { VertScroll(10); }
void TfmCombGraph::tbtnUpClick() { VertScroll(-10); }
// 105 and 95 are the percentages handed to zoomPercent.
void TfmCombGraph::tbtnZoomInClick() { zoomPercent(105); }
void TfmCombGraph::tbtnZoomOutClick() { zoomPercent(95); }
void TfmCombGraph::tbtnUnZoomClick() { unzoom(); }

void TfmCombGraph::tbtnNumbersClick()
{
    cMarks = !cMarks;
    applyMarks();
}

void TfmCombGraph::tbtbGraphSetupClick()
{
    if (!settings_)
        settings_ = new TfmCombGrafCfg(*this, this);
    settings_->exec();
}

void TfmCombGraph::tbtnPrintClick()
{
    // Printing happens only when the dialog is accepted.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);  // proposed; the dialog may change it
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}

void TfmCombGraph::tbtnSaveToFileClick()
{
    const QImage image = picture();  // before the dialog covers anything
    // A picture saved earlier under the proposed name is not offered for replacing.
    const QFileInfo proposed(st);
    // An empty st proposes no name. Otherwise the name is passed through core::freeNumberedName
    // together with the names widgets::takenIn finds in its folder.
    const QString free = st.isEmpty() ? st
                                      : proposed.dir().filePath(core::freeNumberedName(
                                            proposed.fileName(), widgets::takenIn(proposed.path())));
    QString path = files_.saveFile(QStringLiteral("Сохранить рисунок"), free, QStringLiteral("Рисунок JPEG|*.jpg"));
    if (path.isEmpty())
        return;
    // A name typed without an extension gets .jpg.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".jpg");
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    QString error = QStringLiteral("не удалось подготовить рисунок");
    // The JPEG is encoded in memory first. error keeps its preset text when encoding fails, and
    // writeFileAtomically gets its address for its own report.
    if (!image.save(&jpeg, "JPG") || !core::writeFileAtomically(path, jpeg.data(), &error))
        messages_.error(QStringLiteral("Не удалось сохранить рисунок в файл \"%1\": %2").arg(path, error));
}

// The same canvas picture as saving, placed on the clipboard.
void TfmCombGraph::tbtnPicToBufferClick()
{
    QGuiApplication::clipboard()->setImage(picture());
}
