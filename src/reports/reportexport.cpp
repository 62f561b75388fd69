/*
 * Turns prepared pages into PDF or JPEG files, and a report layout into a word-processor document.
 * The PDF and JPEG paths both draw through renderPage. The PDF path paints every page into a
 * memory buffer through paintPages, while the JPEG path renders each page to a 150 dpi image. Each
 * result is handed to core::writeFileAtomically only once it is complete in memory. The docx path
 * ignores prepared pages: it walks the header, summary and footer bands and types each object as a
 * paragraph, converting units to points with kPointsPerUnit.
 */
#include "reports/reportexport.h"

#include "core/safefile.h"
#include "reports/worddocument.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace reports {

namespace {

// Stores the reason when the caller asked for one and returns false, so a caller can fail in one
// statement.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// With the default A4 layout, 793.7 × 1122.5 units become 595.3 × 841.9 points, which FuzzyMatch
// may snap to the standard size. The margins are zero because the prepared pages already place
// everything at its position on the page.
QPageLayout pageLayout(const ReportLayout& layout)
{
    const QSizeF size(layout.pageWidth * kPointsPerUnit, layout.pageHeight * kPointsPerUnit);
    return QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::FuzzyMatch), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

}  // namespace

bool paintPages(const ReportLayout& layout, const QList<PreparedPage>& pages, QPagedPaintDevice& device,
                const ExportProgress& progress)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The device starts on its first page, so a new page is only opened between pages.
        if (i > 0 && !device.newPage())
            return false;
        renderPage(painter, pages[i], layout);
        if (progress)
            progress(int(i + 1), int(pages.size()));
    }
    return painter.end();
}

bool exportPdf(const ReportLayout& layout, const QList<PreparedPage>& pages, const QString& path, QString* error,
               const ExportProgress& progress)
{
    // Painting into memory means a failed page never reaches the target file.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer's life before the buffer's bytes are read.
        QPdfWriter writer(&pdf);
        // renderPage scales by the device's dpi, so at 300 dpi one unit is 300 / 96 = 3.125 device
        // pixels.
        writer.setResolution(300);
        writer.setPageLayout(pageLayout(layout));
        writer.setCreator(QStringLiteral("Quorvale"));
        if (!paintPages(layout, pages, writer, progress))
            return fail(error, QStringLiteral("не удалось подготовить PDF"));
    }
    return core::writeFileAtomically(path, pdf.data(), error);
}

QString jpegPagePath(const QString& path, int page)
{
    // Page 1 keeps the given path; page 3 of "rep.jpg" becomes "rep_3.jpg" in the same folder, and
    // "a.b.jpg" becomes "a.b_3.jpg".
    if (page <= 1)
        return path;
    const QFileInfo info(path);
    return info.dir().filePath(QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(page).arg(info.suffix()));
}

bool exportJpeg(const ReportLayout& layout, const QList<PreparedPage>& pages, const QString& path, QString* error,
                const ExportProgress& progress)
{
    // Each page is written as soon as it is encoded, so a failure on page k leaves pages 1 to k−1
    // on disk.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // At 150 dpi the default A4 page is 1240 × 1754 pixels.
        const QImage image = pageImage(pages[i], layout, 150);
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        QImageWriter writer(&jpeg, "jpeg");
        writer.setQuality(90);
        if (!writer.write(image))
            return fail(error, QStringLiteral("не удалось подготовить рисунок JPEG"));
        if (!core::writeFileAtomically(jpegPagePath(path, int(i + 1)), jpeg.data(), error))
            return false;
        if (progress)
            progress(int(i + 1), int(pages.size()));
    }
    return true;
}

void buildDocx(const ReportLayout& layout, WordDocument& doc)
{
    doc.newDocument();
    // The default 37.8-unit margin gives 28.35 points on every side.
    const double marginPt = layout.margin * kPointsPerUnit;
    doc.setPageMargins(marginPt, marginPt, marginPt, marginPt);
    // Shared by the header and summary, so the summary's paragraphs follow the header's with one
    // break between objects and none before the first.
    bool needBreak = false;
    auto typeBand = [&](const ReportBand& band) {
        // Restarts for each band, so a band's first object gets its own top as space before.
        double previousBottom = 0;
        for (const ReportObject& object : band.objects) {
            if (needBreak)
                doc.typeText(QStringLiteral("\r\n"));
            needBreak = true;
            const double top = std::visit([](const auto& o) { return o.top; }, object);
            // Example: previous bottom 40, top 52 gives 12 units, which is 9 pt; overlapping
            // objects get 0.
            doc.setSpaceBefore(std::max(0.0, (top - previousBottom) * kPointsPerUnit));
            doc.setSpaceAfter(0);
            if (const auto* t = std::get_if<ReportText>(&object)) {
                doc.setAlignment(t->alignment & Qt::AlignHCenter  ? WordDocument::Align::Center
                                 : t->alignment & Qt::AlignRight ? WordDocument::Align::Right
                                                                 : WordDocument::Align::Left);
                // A fixed object keeps its height as the line's least height.
                doc.setLineSpacing(t->stretch ? 0 : t->height * kPointsPerUnit);
                doc.setFirstLineIndent(t->fullWidth ? 0 : t->left * kPointsPerUnit);
                doc.setFontName(t->font.name);
                doc.setFontSize(t->font.size);
                doc.setBold(t->font.bold);
                doc.setItalic(t->font.italic);
                // A fixed object carries what the preview shows of it, measured a little
                // narrower for the word processor's own metrics, so that a rule of
                // underscores does not spill onto a second line.
                doc.typeText(shownText(*t, layout.bandWidth() * 0.98));
                // The declared height is used, so the growth of a stretched text adds nothing to
                // the next gap.
                previousBottom = top + t->height;
            } else {
                const auto& p = std::get<ReportPicture>(object);
                doc.setAlignment(WordDocument::Align::Left);
                doc.setLineSpacing(0);
                doc.setFirstLineIndent(p.left * kPointsPerUnit);
                doc.addPicture(p.path);  // a picture that cannot be read is left out, as in the preview
                QImage probe(p.path);
                // The picture's vertical resolution, or 96 dpi when it has none: 300 pixels at 300
                // dpi make 96 units.
                const double dpi = probe.dotsPerMeterY() > 0 ? probe.dotsPerMeterY() * 0.0254 : kUnitsPerInch;
                previousBottom = top + (p.autoSize ? probe.height() * kUnitsPerInch / dpi : p.height);
            }
        }
    };
    if (const ReportBand* header = layout.band(BandKind::PageHeader))
        typeBand(*header);
    if (const ReportBand* summary = layout.band(BandKind::ReportSummary))
        typeBand(*summary);
    if (const ReportBand* footer = layout.band(BandKind::PageFooter)) {
        doc.seekFooter();
        // The footer is a separate part, so its first object needs no leading break.
        needBreak = false;
        typeBand(*footer);
        // Returns typing to the body so nothing typed afterwards lands in the footer.
        doc.seekMainDocument();
    }
}

bool exportDocx(const ReportLayout& layout, const QString& path, QString* error)
{
    WordDocument doc;
    buildDocx(layout, doc);
    return doc.saveAs(path, error);
}

}  // namespace reports
