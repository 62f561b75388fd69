/*
 * Shows a prepared report as one picture per page in a scrolling dialog, and prints or exports it
 * from the toolbar. The constructor lays the report out once into pages_, and every later step
 * works on those same pages. showPages draws them at the current zoom, the print and export slots
 * pass them with report_ to the reports functions, and progress gives those functions a progress
 * callback. Each export goes through exportAs, which picks a free name, makes the folder, writes
 * the file and reports how it went.
 */
#include "reports/reportpreview.h"

#include "core/safefile.h"
#include "reports/reportexport.h"
#include "widgets/appcontext.h"
#include "widgets/fileview.h"
#include "widgets/messageservice.h"
#include "widgets/toolcommand.h"

#include <QApplication>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

TfmReportPreview::TfmReportPreview(AppContext& context, const reports::ReportLayout& report, const ReportExportNames& names,
                                   QWidget* parent)
    : QDialog(parent), context_(context), report_(report), names_(names), pages_(reports::prepareReport(report))
{
    setObjectName(QStringLiteral("frxPreview"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The default asks the user in the Qt print dialog; a false return, as on Cancel, ends
    // printing without a message. A function put here instead skips the dialog.
    choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarPreview"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto add = [&](const char* name, const QString& text, const QString& icon, void (TfmReportPreview::*slot)()) {
        QToolButton* b = addToolCommand(bar, name, text, icon);
        b->setText(text);
        connect(b, &QToolButton::clicked, this, slot);
    };
    add("tbtnPrint", QStringLiteral("Печать"), QStringLiteral("report"), &TfmReportPreview::tbtnPrintClick);
    add("tbtnExportPdf", QStringLiteral("PDF"), QStringLiteral("save-backup"), &TfmReportPreview::tbtnExportPdfClick);
    add("tbtnExportDocx", QStringLiteral("DOCX"), QStringLiteral("save-backup"), &TfmReportPreview::tbtnExportDocxClick);
    add("tbtnExportJpeg", QStringLiteral("JPEG"), QStringLiteral("pictures"), &TfmReportPreview::tbtnExportJpegClick);
    bar->addSeparator();
    add("tbtnZoomIn", QStringLiteral("Крупнее"), QStringLiteral("search"), &TfmReportPreview::tbtnZoomInClick);
    add("tbtnZoomOut", QStringLiteral("Мельче"), QStringLiteral("search"), &TfmReportPreview::tbtnZoomOutClick);
    bar->addSeparator();
    // Close is wired straight to accept, so the dialog always ends with an accepted result.
    QToolButton* close = addToolCommand(bar, "tbtnClose", QStringLiteral("Закрыть"), QStringLiteral("exit"));
    close->setText(QStringLiteral("Закрыть"));
    connect(close, &QToolButton::clicked, this, &QDialog::accept);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollBoxPages"));
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    auto* holder = new QWidget;
    pagesLayout_ = new QVBoxLayout(holder);
    pagesLayout_->setSpacing(16);
    scroll_->setWidget(holder);
    scroll_->setWidgetResizable(true);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStatus"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(bar);
    layout->addWidget(scroll_, 1);
    layout->addWidget(status_);
    resize(900, 1000);
    showPages();
}

void TfmReportPreview::showPages()
{
    // Every earlier page label and the old stretch go first, so a redraw at a new zoom does not
    // stack a second set of pages under the first.
    while (QLayoutItem* item = pagesLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Drawing at the device pixel ratio and then tagging the image with that ratio keeps pages
    // sharp on dense screens while they show at their logical size; at zoom 1.25 and ratio 2 the
    // page is drawn at 2.5 times kUnitsPerInch.
    const double dpi = reports::kUnitsPerInch * zoom_ * devicePixelRatioF();
    for (qsizetype i = 0; i < pages_.size(); ++i) {
        QImage image = reports::pageImage(pages_[i], report_, dpi);
        image.setDevicePixelRatio(devicePixelRatioF());
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("Page%1").arg(i + 1));
        label->setPixmap(QPixmap::fromImage(image));
        label->setFrameShape(QFrame::Box);
        pagesLayout_->addWidget(label, 0, Qt::AlignHCenter);
    }
    // The trailing stretch keeps the pages at the top when together they are shorter than the
    // scroll area.
    pagesLayout_->addStretch();
    status_->setText(QStringLiteral("Страниц: %1").arg(pages_.size()));
}

std::function<void(int, int)> TfmReportPreview::progress(const QString& title)
{
    // A null cancel text gives a window without a cancel button. The callback resets the maximum
    // on each call, and the shared pointer keeps the window alive as long as any copy of the
    // returned function exists.
    auto dialog = std::make_shared<QProgressDialog>(title, QString(), 0, int(pages_.size()), this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(400);
    return [dialog](int done, int total) {
        dialog->setMaximum(total);
        dialog->setValue(done);
        // Handling events lets the window repaint during a long job, while leaving out user input
        // keeps clicks from reaching the toolbar in the middle of it.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

QString TfmReportPreview::freePath(const QString& name) const
{
    return widgets::documentPath(names_.folder, core::freeNumberedName(name, widgets::takenIn(names_.folder)));
}

void TfmReportPreview::exported(bool ok, const QString& path, const QString& error)
{
    if (ok)
        status_->setText(QStringLiteral("Сохранено: ") + path);
    else
        context_.messages->warning(QStringLiteral("Ошибка сохранения файла ") + path + QStringLiteral("\n") + error);
}

void TfmReportPreview::tbtnPrintClick()
{
    // A4 and full-page mode are set before the dialog opens, so they are its defaults; the user
    // may still change them there.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (!choosePrinter(printer))
        return;
    if (!reports::paintPages(report_, pages_, printer, progress(QStringLiteral("Печать..."))))
        context_.messages->warning(QStringLiteral("Ошибка печати"));
}

void TfmReportPreview::exportAs(const QString& name, const std::function<bool(const QString&, QString*)>& write)
{
    const QString path = freePath(name);
    QString error;
    // The write runs only when the folder exists or was made. Whichever step fails leaves its text
    // in error, and the path is reported either way.
    exported(core::ensureFolder(names_.folder, &error) && write(path, &error), path, error);
}

void TfmReportPreview::tbtnExportPdfClick()
{
    exportAs(names_.pdf, [this](const QString& path, QString* error) {
        return reports::exportPdf(report_, pages_, path, error, progress(QStringLiteral("Экспорт в PDF...")));
    });
}

void TfmReportPreview::tbtnExportDocxClick()
{
    exportAs(names_.docx, [this](const QString& path, QString* error) { return reports::exportDocx(report_, path, error); });
}

void TfmReportPreview::tbtnExportJpegClick()
{
    exportAs(names_.jpeg, [this](const QString& path, QString* error) {
        return reports::exportJpeg(report_, pages_, path, error, progress(QStringLiteral("Экспорт в JPEG...")));
    });
}

void TfmReportPreview::tbtnZoomInClick()
{
    // Each step multiplies by 1.25, capped at 4.0: from 1.0 the steps are 1.25, 1.5625, about
    // 1.95, 2.44, 3.05 and 3.81, then 4.0.
    zoom_ = std::min(zoom_ * 1.25, 4.0);
    showPages();
}

void TfmReportPreview::tbtnZoomOutClick()
{
    // Dividing by 1.25 from 1.0 gives 0.8, 0.64, 0.512, about 0.41 and 0.33, then the floor of
    // 0.3.
    zoom_ = std::max(zoom_ / 1.25, 0.3);
    showPages();
}
