#pragma once
#include <QString>
#include <QStringList>

namespace reportstest {

// Converts documents to PDF with LibreOffice (soffice --headless, a private profile so that
// tests may run side by side) into `outDir`; returns the PDF paths, empty where it failed.
QStringList convertToPdf(const QStringList& documents, const QString& outDir);

// The text of a PDF by pdftotext, in reading order.
QString pdfText(const QString& pdfPath);

// Where `word` (a whole word, as pdftotext splits them) first stands on the PDF's first page:
// its top as a share of the page's height, 0 at the top edge; -1 when it is not there.
double verticalShare(const QString& pdfPath, const QString& word);

// Converts one document and returns its text; empty when LibreOffice could not read it.
QString officeText(const QString& document);

// Whether `needles` occur in `text` in this order.
bool inOrder(const QString& text, const QStringList& needles, QString* missing = nullptr);

}  // namespace reportstest
