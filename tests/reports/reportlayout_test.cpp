// The preview's layout engine and its outputs: PDF, JPEG, .docx and the printer.
#include "officetext.h"
#include "reports/reportexport.h"
#include "reports/reportlayout.h"

#include <QImageReader>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;

namespace {

// A 12-point Times New Roman text at a given top. Stretch marks texts allowed to grow with their
// content and push later objects down.
ReportText textObject(const QString& text, double top, bool stretch, double size = 12)
{
    ReportText t;
    t.font = ReportFont{QStringLiteral("Times New Roman"), size, false, false};
    t.text = text;
    t.top = top;
    t.stretch = stretch;
    return t;
}

// Header and footer lines around a summary of `paragraphs` long paragraphs.
ReportLayout longReport(int paragraphs)
{
    // The header and footer bands take 80 units. The first test checks body text against exactly
    // these bounds.
    ReportLayout layout;
    layout.addBand(BandKind::PageHeader, 0, 80).objects.append(textObject(QStringLiteral("Шапка"), 0, false));
    ReportBand& summary = layout.addBand(BandKind::ReportSummary, 80, 1400, true);
    QString text;
    for (int i = 1; i <= paragraphs; ++i)
        text += QStringLiteral("Абзац %1. ").arg(i) + QString(QStringLiteral("Текст заключения врача. ")).repeated(12) + u'\n';
    summary.objects.append(textObject(QStringLiteral("Начало"), 10, true));
    summary.objects.append(textObject(text, 40, true));
    // The signature sits 20 below where the long text would end at its default height. Only
    // stretching can therefore move it below the last paragraph.
    summary.objects.append(textObject(QStringLiteral("Подпись врача"), 40 + kDefaultTextHeight + 20, false));
    layout.addBand(BandKind::PageFooter, 0, 80).objects.append(textObject(QStringLiteral("Подвал"), 2, false));
    return layout;
}

}  // namespace

// Every text that is neither header nor footer must fall between the header and footer zones on
// its page. Both the header and the footer must repeat once per page.
TEST(ReportLayout, StretchedTextPushesWhatLiesBelowAndFlowsOntoFurtherPages)
{
    const ReportLayout layout = longReport(40);
    const QList<PreparedPage> pages = prepareReport(layout);
    ASSERT_GE(pages.size(), 2);
    double lastY = 0;
    int headers = 0, footers = 0;
    for (const PreparedPage& page : pages) {
        for (const PageText& t : page.texts) {
            headers += t.text == QStringLiteral("Шапка");
            footers += t.text == QStringLiteral("Подвал");
            if (t.text != QStringLiteral("Шапка") && t.text != QStringLiteral("Подвал")) {
                EXPECT_GT(t.baseline.y(), layout.margin + 80) << "below the header";
                EXPECT_LT(t.baseline.y(), layout.pageHeight - layout.margin - 80) << "above the footer";
            }
        }
    }
    EXPECT_EQ(headers, pages.size());
    EXPECT_EQ(footers, pages.size());
    // The signature comes after the last paragraph, on the last page.
    const PreparedPage& last = pages.last();
    // Finds the baseline of the last paragraph on the last page. Zero means it was not there, and
    // the assert fails.
    for (const PageText& t : last.texts)
        if (t.text.startsWith(QStringLiteral("Абзац 40")))
            lastY = t.baseline.y();
    ASSERT_GT(lastY, 0);
    const auto sign = std::find_if(last.texts.begin(), last.texts.end(),
                                   [](const PageText& t) { return t.text == QStringLiteral("Подпись врача"); });
    ASSERT_NE(sign, last.texts.end());
    EXPECT_GT(sign->baseline.y(), lastY);
}

// Writes the same prepared pages to PDF, JPEG, .docx and a PDF printer. It then reads the text
// back to check order and the footer count.
TEST(ReportLayout, ExportsAndPrintingCarryEveryPage)
{
    QTemporaryDir dir;
    const ReportLayout layout = longReport(40);
    const QList<PreparedPage> pages = prepareReport(layout);
    QString error;
    QList<int> progress;
    ASSERT_TRUE(exportPdf(layout, pages, dir.filePath("r.pdf"), &error, [&](int done, int) { progress.append(done); }))
        << error.toStdString();
    // The progress callback fires once per page.
    EXPECT_EQ(progress.size(), pages.size());
    ASSERT_TRUE(exportJpeg(layout, pages, dir.filePath("r.jpg"), &error)) << error.toStdString();
    ASSERT_TRUE(exportDocx(layout, dir.filePath("r.docx"), &error)) << error.toStdString();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    printer.setFullPage(true);
    ASSERT_TRUE(paintPages(layout, pages, printer));

    // Landmarks in reading order. The middle and last paragraphs prove that later pages were
    // carried, not only the first.
    const QStringList order{"Шапка", "Начало", "Абзац 1.", "Абзац 20.", "Абзац 40.", "Подпись врача"};
    for (const QString& pdf : {dir.filePath("r.pdf"), dir.filePath("printed.pdf")}) {
        const QString text = pdfText(pdf);
        QString missing;
        EXPECT_TRUE(inOrder(text, order, &missing)) << missing.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("Подвал")), pages.size());
    }
    const QString fromDocx = officeText(dir.filePath("r.docx"));
    QString missing;
    EXPECT_TRUE(inOrder(fromDocx, order, &missing)) << missing.toStdString() << "\n" << fromDocx.toStdString();
    // JPEG export writes one file per page, named by jpegPagePath, and none past the last page.
    for (int p = 1; p <= pages.size(); ++p)
        EXPECT_TRUE(QImageReader(jpegPagePath(dir.filePath("r.jpg"), p)).canRead()) << p;
    EXPECT_FALSE(QFileInfo::exists(jpegPagePath(dir.filePath("r.jpg"), int(pages.size()) + 1)));

    // A target that cannot be written is reported; nothing is left behind.
    EXPECT_FALSE(exportPdf(layout, pages, dir.filePath("no/r.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(exportJpeg(layout, pages, dir.filePath("no/r.jpg"), &error));
}
