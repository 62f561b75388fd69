#pragma once
#include "reports/reportlayout.h"

#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace reports {

class WordDocument;

// Called after each page written: pages done, pages in all.
using ExportProgress = std::function<void(int done, int total)>;

// Each writes through a temporary file in the target folder and replaces the target only
// when everything was written; false with the reason otherwise.
bool exportPdf(const ReportLayout& layout, const QList<PreparedPage>& pages, const QString& path, QString* error,
               const ExportProgress& progress = {});
// The first page under `path`; further pages beside it as "<name>_2.jpg", "<name>_3.jpg", ...
bool exportJpeg(const ReportLayout& layout, const QList<PreparedPage>& pages, const QString& path, QString* error,
                const ExportProgress& progress = {});
// The report as a word-processor document: the objects become paragraphs in their order with
// their fonts and alignment, the gaps between them spacing before, the page footer the footer.
void buildDocx(const ReportLayout& layout, WordDocument& doc);
bool exportDocx(const ReportLayout& layout, const QString& path, QString* error);

// Draws every page on a printer or PDF writer, a new page between them.
bool paintPages(const ReportLayout& layout, const QList<PreparedPage>& pages, QPagedPaintDevice& device,
                const ExportProgress& progress = {});

// The file names of export number `page` (1-based) of a JPEG export.
QString jpegPagePath(const QString& path, int page);

}  // namespace reports
