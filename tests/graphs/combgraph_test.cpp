/*
 * Tests the combined chart window TfmCombGraph and its settings dialog TfmCombGrafCfg by finding
 * their named child widgets and clicking or setting them. Covered are toolbar shifts and zooms
 * undone by unscaling, the values button and its mirror in the dialog, dialog changes applied only
 * on OK, the zero-based value axis and grid switches, the depth of the 3D view, JPEG saving with
 * its proposed names, printing, and that all texts are Russian. ChartFixture builds a two-line
 * chart at 900×600, and scripted message and file-dialog services record what the window asks and
 * shows.
 */
#include "graphsfixture.h"

#include "graphs/combgraphsettings.h"
#include "graphs/combgraphwindow.h"

#include <QCategoryAxis>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineSeries>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cmath>

using graphstest::child;

namespace {

// A chart window as the parameter graph fills it: two lines over five dates.
struct ChartFixture {
    // Records every message shown, so tests can count them.
    widgets::ScriptedMessageService messages;
    // Records each file request and returns queued answers; with no answer queued, the save is
    // cancelled.
    widgets::ScriptedFileDialogService files;
    // Declared after both services because the window takes them by reference, and members are
    // constructed in declaration order.
    TfmCombGraph window{messages, files};

    ChartFixture()
    {
        // Two equal labels, as two records of one day give.
        window.setCategories({"01.02.24", "02.02.24", "03.02.24", "03.02.24", "05.02.24"});
        window.addLineSeries("АДс ", {120, 135, 128, 140, 131});
        window.addLineSeries("АДд ", {80, 85, std::nan(""), 90, 82});  // a date without it: two pieces
        window.setClientSize(900, 600);
        window.show();
        // Lets layout and axis setup finish before any test reads the ranges.
        QApplication::processEvents();
    }
    void click(const char* name) { child<QToolButton>(window, name)->click(); }
    // Snapshots an axis range as an AxisRange, so whole ranges compare with EXPECT_EQ.
    core::graph::AxisRange x() const { return {window.axisX()->min(), window.axisX()->max()}; }
    core::graph::AxisRange y() const { return {window.axisY()->min(), window.axisY()->max()}; }
};

// True only when every piece of every plotted series shows its point labels; a window with nothing
// plotted also gives true.
bool marksShown(const TfmCombGraph& w)
{
    for (const PlottedSeries& s : w.plotted())
        for (QAbstractSeries* piece : s.pieces)
            if (!static_cast<QXYSeries*>(piece)->pointLabelsVisible())
                return false;
    return true;
}

}  // namespace

TEST(CombGraph, ShiftsAndZoomsAreUndoneByUnscaling)
{
    ChartFixture f;
    const auto x0 = f.x();
    const auto y0 = f.y();
    // The value axis starts at zero even though every value lies well above it.
    EXPECT_EQ(y0.min, 0);  // the value axis starts at 0
    f.click("tbtnLeft");
    f.click("tbtnLeft");
    // Each left click moves the range by a tenth of its width: with a width of 5, two clicks raise
    // min by 1.
    EXPECT_NEAR(f.x().min, x0.min + 2 * 0.1 * (x0.max - x0.min), 1e-9);
    f.click("tbtnUp");
    f.click("tbtnZoomIn");
    EXPECT_LT(f.x().max - f.x().min, x0.max - x0.min);
    // One unscale has to undo shifts on both axes and the zoom together.
    f.click("tbtnUnZoom");
    EXPECT_EQ(f.x(), x0);
    EXPECT_EQ(f.y(), y0);
}

TEST(CombGraph, ValuesButtonShowsLabelsAndTheSetupDialogSeesIt)
{
    ChartFixture f;
    EXPECT_FALSE(marksShown(f.window));
    f.click("tbtnNumbers");
    // The button sets the public cMarks flag as well as the labels.
    EXPECT_TRUE(f.window.cMarks);
    EXPECT_TRUE(marksShown(f.window));

    bool checked = false;
    // Opens the dialog modally and reads its marks box while it is up; whileModal must report that
    // the dialog was shown.
    EXPECT_TRUE(graphstest::whileModal<TfmCombGrafCfg>([&] { f.click("tbtbGraphSetup"); },
                                                       [&](TfmCombGrafCfg& cfg) {
                                                           checked = child<QCheckBox>(cfg, "cbxMarks")->isChecked();
                                                       }));
    EXPECT_TRUE(checked);
}

TEST(CombGraph, SetupAppliesValuesAndCanvasOnlyOnFurther)
{
    ChartFixture f;
    f.window.show();
    TfmCombGrafCfg* cfg = f.window.settingsDialog();
    ASSERT_NE(cfg, nullptr);
    cfg->show();
    child<QCheckBox>(*cfg, "cbxMarks")->setChecked(true);
    child<QSpinBox>(*cfg, "seCanvasWidth")->setValue(700);
    child<QSpinBox>(*cfg, "seCanvasHeight")->setValue(500);
    // Before OK nothing reaches the chart: no labels, and the width is still 900.
    EXPECT_FALSE(marksShown(f.window));
    EXPECT_EQ(f.window.width(), 900);

    child<QPushButton>(*cfg, "btnOK")->click();
    EXPECT_TRUE(marksShown(f.window));
    // OK applies the marks and resizes the canvas to 700×500 together.
    EXPECT_EQ(f.window.size(), QSize(700, 500));
}

TEST(CombGraph, YAxisFromZeroAndGridSwitches)
{
    widgets::ScriptedMessageService m;
    widgets::ScriptedFileDialogService d;
    // Built without categories, to see the value axis on a single series.
    TfmCombGraph w(m, d);
    w.addLineSeries("Т ", {36.6, 37.2, 36.9});
    w.show();
    EXPECT_EQ(w.axisY()->min(), 0);
    const double x0min = w.axisX()->min();
    const double x0max = w.axisX()->max();
    child<QToolButton>(w, "tbtnLeft")->click();
    child<QToolButton>(w, "tbtnLeft")->click();
    TfmCombGrafCfg* cfg = w.settingsDialog();
    cfg->show();
    child<QCheckBox>(*cfg, "cbxAxYzero")->setChecked(false);
    // With the zero start off, min becomes the smallest value, 36.6, and max a rounded value above
    // 37.2 but below 37.5.
    EXPECT_DOUBLE_EQ(w.axisY()->min(), 36.6);
    EXPECT_GT(w.axisY()->max(), 37.2);
    EXPECT_LT(w.axisY()->max(), 37.5);

    // Unscaling still undoes the shifts; the value axis keeps its new automatic range.
    child<QToolButton>(w, "tbtnUnZoom")->click();
    // Exact equality: unscaling restores the very numbers from before the shifts.
    EXPECT_EQ(w.axisX()->min(), x0min);
    EXPECT_EQ(w.axisX()->max(), x0max);
    EXPECT_DOUBLE_EQ(w.axisY()->min(), 36.6);

    // Turning off the X grid leaves the Y grid visible.
    child<QCheckBox>(*cfg, "cbxGridX")->setChecked(false);
    EXPECT_FALSE(w.axisX()->isGridLineVisible());
    EXPECT_TRUE(w.axisY()->isGridLineVisible());
}

TEST(CombGraph, ThreeDimensionalViewDrawsDepthAndPerpendicularLocksTheAngles)
{
    ChartFixture f;
    // The flat picture is taken before 3D is switched on, for comparison.
    const QImage flat = f.window.picture();
    TfmCombGrafCfg* cfg = f.window.settingsDialog();
    cfg->show();
    auto* view3D = child<QCheckBox>(*cfg, "cbx3D");
    auto* perpendicular = child<QCheckBox>(*cfg, "cbxOrtogonal");
    auto* climb = child<QSpinBox>(*cfg, "sedAngle");
    auto* turn = child<QSpinBox>(*cfg, "sedRotation");
    auto* depth = child<QSpinBox>(*cfg, "sedChart3DPercent");
    // With 3D off, both the perpendicular and depth controls are disabled.
    EXPECT_FALSE(perpendicular->isEnabled());
    EXPECT_FALSE(depth->isEnabled());

    // Perpendicular starts checked, so turning on 3D must keep the two angle boxes disabled.
    ASSERT_TRUE(perpendicular->isChecked());
    view3D->setChecked(true);
    EXPECT_TRUE(depth->isEnabled());
    EXPECT_TRUE(perpendicular->isEnabled());
    EXPECT_FALSE(climb->isEnabled());
    EXPECT_FALSE(turn->isEnabled());
    QApplication::processEvents();
    const QPointF orthogonal = f.window.chartView()->depthOffset();
    // A perpendicular depth points right and up, with negative y in screen coordinates.
    EXPECT_GT(orthogonal.x(), 0);
    EXPECT_LT(orthogonal.y(), 0);
    EXPECT_NE(f.window.picture(), flat);

    perpendicular->setChecked(false);
    EXPECT_TRUE(climb->isEnabled());
    EXPECT_TRUE(turn->isEnabled());
    // Once unlocked, a climb of 330 must change the offset.
    climb->setValue(330);
    EXPECT_NE(f.window.chartView()->depthOffset(), orthogonal);

    view3D->setChecked(false);
    // Turning 3D off resets the offset to zero and locks the angles again.
    EXPECT_EQ(f.window.chartView()->depthOffset(), QPointF());
    EXPECT_FALSE(climb->isEnabled());
}

TEST(CombGraph, EveryAreaOfThreeDimensionalViewShowsItsTop)
{
    widgets::ScriptedMessageService m;
    widgets::ScriptedFileDialogService d;
    TfmCombGraph w(m, d);
    // Of one height, so that only their depths keep the tops apart.
    for (const char* title : {"АДс ", "АДд "})
        w.addAreaSeries(title, {50, 60, 55, 58});
    w.setClientSize(900, 600);
    w.show();
    View3D view = w.chartView()->view3D();
    view.on = true;
    w.chartView()->setView3D(view);
    QApplication::processEvents();

    // Converted to RGB32 so each pixel compares directly with a QRgb.
    const QImage picture = w.picture().convertToFormat(QImage::Format_RGB32);
    for (const PlottedSeries& s : w.plotted()) {
        const QRgb top = s.colour.lighter(125).rgb();  // the shade of a top face
        int pixels = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                pixels += picture.pixel(x, y) == top;
        // More than 500 pixels of its own top shade must show for each series.
        EXPECT_GT(pixels, 500) << s.series->name().toStdString();
    }
}

TEST(CombGraph, SavesWhatIsVisibleAsJpeg)
{
    QTemporaryDir dir;
    ChartFixture f;
    // No default name: the dialog starts empty; a cancel writes nothing.
    f.click("tbtnSaveToFile");
    // Exactly one request was made, and the cancel left the folder empty.
    ASSERT_EQ(f.files.requests.size(), 1);
    EXPECT_TRUE(f.files.requests.first().dir.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // st holds the name to propose; the answer has no extension, and the file appears as
    // "график.jpg".
    f.window.st = dir.filePath("Иванов 3.jpg");
    f.files.answers << dir.filePath("график");
    f.click("tbtnSaveToFile");
    EXPECT_EQ(f.files.requests.last().dir, f.window.st);
    QImageReader reader(dir.filePath("график.jpg"));
    EXPECT_EQ(reader.format(), "jpeg");
    // The saved image is in device pixels: the view size times its pixel ratio.
    EXPECT_EQ(reader.size(), f.window.chartView()->size() * f.window.chartView()->devicePixelRatio());
    EXPECT_TRUE(f.messages.shown.isEmpty());

    // A picture already under the proposed name is not proposed for replacing.
    QFile(dir.filePath("график.jpg")).copy(f.window.st);
    f.click("tbtnSaveToFile");
    // "Иванов 3.jpg" already exists, so "Иванов 3 (2).jpg" is proposed instead.
    EXPECT_EQ(f.files.requests.last().dir, dir.filePath("Иванов 3 (2).jpg"));
}

TEST(CombGraph, PrintsOnThePageAsTheDialogLeftIt)
{
    QTemporaryDir dir;
    ChartFixture f;
    // Landscape is proposed in the dialog.
    QPageLayout::Orientation proposed = QPageLayout::Portrait;
    // Reads the orientation while the print dialog is still open.
    EXPECT_TRUE(graphstest::whileModal<QPrintDialog>(
        [&] { f.click("tbtnPrint"); },
        [&](QPrintDialog& dialog) { proposed = dialog.printer()->pageLayout().orientation(); }));
    EXPECT_EQ(proposed, QPageLayout::Landscape);

    // What the user chose there stays.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("chart.pdf"));
    // Portrait stands for the user's choice; printTo must not switch it back to landscape.
    printer.setPageOrientation(QPageLayout::Portrait);
    EXPECT_TRUE(f.window.printTo(printer));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_GT(QFileInfo(dir.filePath("chart.pdf")).size(), 1000);
    // The wait cursor is removed after printing, and also after the failure below.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QPrinter refused;
    refused.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so printTo fails and shows exactly one message.
    refused.setOutputFileName(dir.filePath("missing/folder/chart.pdf"));
    EXPECT_FALSE(f.window.printTo(refused));
    EXPECT_EQ(f.messages.shown.size(), 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(CombGraph, WindowAndSetupSpeakRussian)
{
    ChartFixture f;
    // Two or more Latin letters count as a word, so a lone Latin letter passes.
    const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    QStringList texts{f.window.windowTitle(), f.window.lblStat->text()};
    for (const QToolButton* b : f.window.findChildren<QToolButton*>())
        if (b->objectName().startsWith(QStringLiteral("tbt")))
            texts << b->toolTip();  // icon-only: the tool tip is all the physician reads
    TfmCombGrafCfg* cfg = f.window.settingsDialog();
    texts << cfg->windowTitle();
    for (const QLabel* l : cfg->findChildren<QLabel*>())
        texts << l->text();
    for (const QGroupBox* g : cfg->findChildren<QGroupBox*>())
        texts << g->title();
    for (const QPushButton* b : cfg->findChildren<QPushButton*>())
        texts << b->text();
    for (const QString& text : texts) {
        // Every text must contain Cyrillic, so an empty label or tool tip fails too.
        EXPECT_TRUE(text.contains(cyrillic)) << text.toStdString();
        EXPECT_FALSE(text.contains(latinWord)) << text.toStdString();
    }
}
