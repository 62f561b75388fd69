#pragma once
#include "reports/reportlayout.h"

#include <QDialog>
#include <functional>

struct AppContext;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The file names the preview's exports use, in the reports folder.
struct ReportExportNames {
    QString folder;  // with its trailing separator
    QString pdf, docx, jpeg;
};

// The screen preview of a report laid out in code: pages one under the other, zoom, printing
// and export to PDF, .docx and JPEG under the names the report window chose (a name already
// taken gets a number, so no file is replaced).
class TfmReportPreview : public QDialog {
    Q_OBJECT
public:
    TfmReportPreview(AppContext& context, const reports::ReportLayout& report, const ReportExportNames& names,
                     QWidget* parent = nullptr);

    int pageCount() const { return int(pages_.size()); }
    const QList<reports::PreparedPage>& pages() const { return pages_; }
    // Sets up the printer; the Qt print dialog unless a test puts its answer here.
    std::function<bool(QPrinter&)> choosePrinter;

public slots:
    void tbtnPrintClick();
    void tbtnExportPdfClick();
    void tbtnExportDocxClick();
    void tbtnExportJpegClick();
    void tbtnZoomInClick();
    void tbtnZoomOutClick();

private:
    void showPages();
    // The folder + `name`, or its first free numbered form when that file is there.
    QString freePath(const QString& name) const;
    // Writes the export under a free name in the reports folder (made when missing) and says how it went.
    void exportAs(const QString& name, const std::function<bool(const QString& path, QString* error)>& write);
    void exported(bool ok, const QString& path, const QString& error);
    // A progress window for exports of several pages; it shows only when one takes a while.
    std::function<void(int, int)> progress(const QString& title);

    AppContext& context_;
    reports::ReportLayout report_;
    ReportExportNames names_;
    QList<reports::PreparedPage> pages_;
    double zoom_ = 1.0;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* pagesLayout_ = nullptr;
    QLabel* status_ = nullptr;
};
