/*
 * Lays a ReportLayout out into pages and draws them. Text is measured with QTextLayout on a device
 * of one unit per pixel, so wrap points and positions come out in report units. layoutBand turns a
 * band's objects into Blocks with their grown heights and downward shifts. prepareReport puts the
 * header and footer blocks on every page and flows the summary blocks line by line over as many
 * pages as they need. renderPage scales the painter from units to the device, so one PreparedPage
 * draws alike on an image, a printer or a PDF; shownText reuses the same measurement for the docx
 * path.
 */
#include "reports/reportlayout.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace reports {

namespace {

QFont makeFont(const ReportFont& font, double dpi)
{
    QFont f(font.name);
    // Point sizes are resolved against the device, whose painter is scaled to report units:
    // this size gives the intended points whatever the device's resolution.
    f.setPointSizeF(font.size * kUnitsPerInch / dpi);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    // Unhinted outlines measure the same on screen, paper and in a PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Text is measured on a device of exactly one report unit per pixel.
QPaintDevice* measureDevice()
{
    // Built once on first use; 96 / 0.0254 rounds to 3780 dots per metre, so one point measures
    // 96/72 units.
    static QImage device = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(qRound(kUnitsPerInch / 0.0254));
        i.setDotsPerMeterY(qRound(kUnitsPerInch / 0.0254));
        return i;
    }();
    return &device;
}

// One wrapped line: `x` is its left after alignment, `y` its top within the object, and the
// baseline lies at y + ascent.
struct LaidLine {
    QString text;
    double x = 0, y = 0, ascent = 0, height = 0;
};

QList<LaidLine> layoutText(const ReportText& t, double width)
{
    QList<LaidLine> out;
    // Empty text gives no lines, so its block keeps only its declared height.
    if (t.text.isEmpty())
        return out;
    QString text = t.text;
    // "\r\n" is replaced first so that it becomes one break, not two.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    QTextLayout layout(text, makeFont(t.font, kUnitsPerInch), measureDevice());
    QTextOption option;
    // A word wider than the object is split rather than left to overflow.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Passing the alignment makes naturalTextRect().left() already the aligned x.
    option.setAlignment(t.alignment);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        LaidLine l;
        l.text = text.mid(line.textStart(), line.textLength());
        // The separator that ended the line is stripped so it is neither drawn nor typed.
        while (!l.text.isEmpty() && l.text.back() == QChar::LineSeparator)
            l.text.chop(1);
        l.x = line.naturalTextRect().left();
        l.y = y;
        l.ascent = line.ascent();
        l.height = line.height();
        out.append(l);
        // Lines stack at their own heights with no added leading.
        y += line.height();
    }
    layout.endLayout();
    return out;
}

// A fixed object shows the lines that start inside it (the first one always).
void dropLinesBelow(QList<LaidLine>& lines, double height)
{
    lines.removeIf([&](const LaidLine& l) { return l.y > 0 && l.y + l.height > height + 0.5; });
}

// One object of a band after layout, in band coordinates.
struct Block {
    double top = 0, height = 0, left = 0;
    ReportFont font;
    QList<LaidLine> lines;
    QImage picture;
    double pictureWidth = 0;
};

QImage loadPicture(const ReportPicture& p, double& width, double& height, double maxWidth)
{
    QImage image(p.path);
    // An unreadable file gives a null image, and layoutBand then leaves the picture out.
    if (image.isNull())
        return image;
    if (p.autoSize) {
        const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : kUnitsPerInch;
        const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : kUnitsPerInch;
        // 600 pixels at 300 dpi become 192 units.
        width = image.width() * kUnitsPerInch / dpiX;
        height = image.height() * kUnitsPerInch / dpiY;
    } else {
        width = p.width;
        height = p.height;
    }
    // Scales down keeping the proportions: a 1000-unit picture in 718.1 units of room keeps 71.81
    // % of its height.
    if (width > maxWidth && width > 0) {
        height *= maxWidth / width;
        width = maxWidth;
    }
    return image;
}

// Lays out a band's objects; an object that grows moves down every object lying below it.
QList<Block> layoutBand(const ReportBand& band, double bandWidth, double* bandHeight)
{
    struct Item {
        double top, declaredHeight;
        Block block;
    };
    QList<Item> items;
    for (const ReportObject& object : band.objects) {
        Item item{};
        if (const auto* t = std::get_if<ReportText>(&object)) {
            const double left = t->fullWidth ? 0 : t->left;
            // A positioned object is narrowed to the room right of its left edge.
            const double width = t->fullWidth ? bandWidth : std::min(t->width, bandWidth - left);
            item.top = t->top;
            item.declaredHeight = t->height;
            item.block.left = left;
            item.block.font = t->font;
            item.block.lines = layoutText(*t, width);
            double textHeight = 0;
            for (const LaidLine& l : item.block.lines)
                textHeight = l.y + l.height;
            if (t->stretch) {
                // A stretched object grows to its text but never shrinks below its declared
                // height.
                item.block.height = std::max(t->height, textHeight);
            } else {
                item.block.height = t->height;
                dropLinesBelow(item.block.lines, t->height);
            }
        } else {
            const auto& p = std::get<ReportPicture>(object);
            double w = 0, h = 0;
            item.block.picture = loadPicture(p, w, h, bandWidth - p.left);
            if (item.block.picture.isNull())
                continue;
            item.top = p.top;
            // The declared height equals the final height, so a picture never pushes other objects
            // down.
            item.declaredHeight = h;
            item.block.left = p.left;
            item.block.pictureWidth = w;
            item.block.height = h;
        }
        items.append(item);
    }
    QList<Block> blocks;
    double bottom = 0;
    // Each item moves down by the summed growth of every other item whose declared bottom is at or
    // above its declared top, with a 0.01 tolerance. Example: text at top 0, declared 18.9 and
    // grown to 56.7, moves an item at top 20 to 57.8. Shifts are computed from declared positions,
    // not shifted ones.
    for (const Item& item : items) {
        double shift = 0;
        for (const Item& other : items) {
            const double growth = other.block.height - other.declaredHeight;
            if (growth > 0 && other.top + other.declaredHeight <= item.top + 0.01 && &other != &item)
                shift += growth;
        }
        Block b = item.block;
        b.top = item.top + shift;
        bottom = std::max(bottom, b.top + b.height);
        blocks.append(b);
    }
    // A fixed band keeps its height even when an object reaches below it, so that the bands
    // of a designed page stay where the design put them.
    *bandHeight = band.stretched ? bottom : band.height;
    return blocks;
}

void placeBlocks(PreparedPage& page, const QList<Block>& blocks, double x0, double y0)
{
    for (const Block& b : blocks) {
        if (!b.picture.isNull()) {
            page.pictures.append(PagePicture{b.picture, QRectF(x0 + b.left, y0 + b.top, b.pictureWidth, b.height)});
            continue;
        }
        for (const LaidLine& l : b.lines)
            page.texts.append(PageText{b.font, l.text, QPointF(x0 + b.left + l.x, y0 + b.top + l.y + l.ascent)});
    }
}

}  // namespace

QString shownText(const ReportText& text, double bandWidth)
{
    // A stretched object shows all its text, so it is returned unchanged. For a fixed one, the
    // kept lines are joined by "\n", turning wrap points into line breaks.
    if (text.stretch)
        return text.text;
    const double width = text.fullWidth ? bandWidth : std::min(text.width, bandWidth - text.left);
    QList<LaidLine> lines = layoutText(text, width);
    dropLinesBelow(lines, text.height);
    QStringList shown;
    for (const LaidLine& l : lines)
        shown.append(l.text);
    return shown.join(u'\n');
}

ReportBand& ReportLayout::addBand(BandKind kind, double top, double height, bool stretched)
{
    // The returned reference belongs to `bands` and may not survive a later append.
    bands.append(ReportBand{kind, top, height, stretched, {}});
    return bands.last();
}

const ReportBand* ReportLayout::band(BandKind kind) const
{
    // The first band of the kind wins; null when the layout has none.
    for (const ReportBand& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

QList<PreparedPage> prepareReport(const ReportLayout& layout)
{
    const double width = layout.bandWidth();
    const double x0 = layout.margin;
    double headerHeight = 0, footerHeight = 0, summaryHeight = 0;
    QList<Block> header, footer, summary;
    if (const ReportBand* b = layout.band(BandKind::PageHeader))
        header = layoutBand(*b, width, &headerHeight);
    if (const ReportBand* b = layout.band(BandKind::PageFooter))
        footer = layoutBand(*b, width, &footerHeight);
    if (const ReportBand* b = layout.band(BandKind::ReportSummary))
        summary = layoutBand(*b, width, &summaryHeight);
    // Example on default A4: with header 40 and footer 30, the summary area runs from 77.8 to
    // 1054.7 units.
    const double areaTop = layout.margin + headerHeight;
    const double areaBottom = layout.pageHeight - layout.margin - footerHeight;
    const double areaHeight = areaBottom - areaTop;

    QList<PreparedPage> pages;
    // Every page, the first included, gets the header at the top margin and the footer directly
    // under the summary area.
    auto newPage = [&] {
        PreparedPage page;
        placeBlocks(page, header, x0, layout.margin);
        placeBlocks(page, footer, x0, areaBottom);
        pages.append(page);
    };
    newPage();
    // The summary flows down the pages: `offset` maps band coordinates to the current page.
    double offset = areaTop;
    for (const Block& b : summary) {
        if (!b.picture.isNull()) {
            // A picture moves to a new page only when it overflows, fits on an empty page and is
            // not already at the area's top. A taller picture stays where it is and overflows.
            if (offset + b.top + b.height > areaBottom && b.height <= areaHeight && offset + b.top > areaTop) {
                newPage();
                // Maps the block's top to the top of the new area; later blocks keep their
                // distance from it.
                offset = areaTop - b.top;
            }
            pages.last().pictures.append(
                PagePicture{b.picture, QRectF(x0 + b.left, offset + b.top, b.pictureWidth, b.height)});
            continue;
        }
        for (const LaidLine& l : b.lines) {
            // A line already at the area's top never starts a page, which stops an overtall line
            // from opening pages endlessly.
            if (offset + b.top + l.y + l.height > areaBottom && offset + b.top + l.y > areaTop) {
                newPage();
                offset = areaTop - (b.top + l.y);
            }
            pages.last().texts.append(
                PageText{b.font, l.text, QPointF(x0 + b.left + l.x, offset + b.top + l.y + l.ascent)});
        }
    }
    return pages;
}

void renderPage(QPainter& painter, const PreparedPage& page, const ReportLayout& layout)
{
    Q_UNUSED(layout);
    const double dpiX = painter.device()->logicalDpiX();
    const double dpiY = painter.device()->logicalDpiY();
    painter.save();
    // Turns units into device pixels: ×3.125 at 300 dpi, ×1 at 96 dpi.
    painter.scale(dpiX / kUnitsPerInch, dpiY / kUnitsPerInch);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Pictures are drawn first, so text lies over them.
    for (const PagePicture& p : page.pictures)
        painter.drawImage(p.rect, p.image);
    painter.setPen(Qt::black);
    for (const PageText& t : page.texts) {
        painter.setFont(makeFont(t.font, dpiY));
        painter.drawText(t.baseline, t.text);
    }
    painter.restore();
}

QImage pageImage(const PreparedPage& page, const ReportLayout& layout, double dpi)
{
    // The page size in pixels at the requested dpi, with the dpi recorded in the image.
    QImage image(qRound(layout.pageWidth * dpi / kUnitsPerInch), qRound(layout.pageHeight * dpi / kUnitsPerInch),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, page, layout);
    return image;
}

}  // namespace reports
