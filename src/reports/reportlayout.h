#pragma once
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <variant>

class QPainter;

namespace reports {

// A report laid out in code for the preview path: one page design with a page header, a
// report summary and a page footer band holding text objects and pictures. Positions and
// sizes are report units of 1/96 inch, measured from the top of the band.
inline constexpr double kUnitsPerInch = 96.0;
inline constexpr double kPointsPerUnit = 72.0 / kUnitsPerInch;
// Height of a text object whose height the builder does not set (half a centimetre).
inline constexpr double kDefaultTextHeight = 18.9;

struct ReportFont {
    QString name = QStringLiteral("Arial");
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
};

struct ReportText {
    ReportFont font;
    QString text;
    double top = 0;
    double height = kDefaultTextHeight;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool stretch = false;  // grows to the height of its text
    bool fullWidth = true;
    double left = 0, width = 0;  // when not full width
};

struct ReportPicture {
    QString path;
    double top = 0;
    double left = 0;
    bool autoSize = true;   // takes the picture's own size
    bool stretched = true;  // drawn scaled into its box
    double width = 0, height = 0;  // when not auto-sized
};

using ReportObject = std::variant<ReportText, ReportPicture>;

enum class BandKind { PageHeader, ReportSummary, PageFooter };

struct ReportBand {
    BandKind kind = BandKind::ReportSummary;
    double top = 0;
    double height = 0;
    bool stretched = false;
    QList<ReportObject> objects;
};

struct ReportLayout {
    // A4 with 10 mm margins, in units.
    double pageWidth = 210 / 25.4 * kUnitsPerInch;
    double pageHeight = 297 / 25.4 * kUnitsPerInch;
    double margin = 10 / 25.4 * kUnitsPerInch;
    QList<ReportBand> bands;

    void clear() { bands.clear(); }
    ReportBand& addBand(BandKind kind, double top, double height, bool stretched = false);
    const ReportBand* band(BandKind kind) const;
    double bandWidth() const { return pageWidth - 2 * margin; }
};

// What one page shows, positioned on the page in units.
struct PageText {
    ReportFont font;
    QString text;
    QPointF baseline;
};
struct PagePicture {
    QImage image;
    QRectF rect;
};
struct PreparedPage {
    QList<PageText> texts;
    QList<PagePicture> pictures;
};

// Lays the report out into pages: text objects wrapped to their width and, when stretched,
// grown to their text (what lies below moves down), the summary continued on further pages
// under a repeated page header, the page footer at the foot of every page.
QList<PreparedPage> prepareReport(const ReportLayout& layout);

// Draws a page on any device (screen image, printer, PDF) at the device's resolution; the
// painter is left as it came.
void renderPage(QPainter& painter, const PreparedPage& page, const ReportLayout& layout);

// The page as an image at `dpi`, white background.
QImage pageImage(const PreparedPage& page, const ReportLayout& layout, double dpi);

}  // namespace reports
