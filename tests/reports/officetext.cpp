/*
 * Drives external tools to turn office documents into PDFs and read their text and word positions
 * back for test checks. convertToPdf runs soffice once over all documents with a throwaway user
 * profile, then pairs each input with the PDF it should have produced. pdfText and verticalShare
 * run pdftotext on such a PDF, officeText chains conversion and extraction inside a temporary
 * folder, and inOrder checks extracted text against an ordered list of fragments.
 */
#include "officetext.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace reportstest {

QStringList convertToPdf(const QStringList& documents, const QString& outDir)
{
    QTemporaryDir profile;
    QProcess soffice;
    // The option takes a URL, so the profile path goes in as a file URL; the temporary profile is
    // deleted when the function returns.
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                     QStringLiteral("--outdir"), outDir};
    args += documents;
    soffice.start(QStringLiteral("soffice"), args);
    soffice.waitForFinished(180000);
    QStringList pdfs;
    for (const QString& d : documents) {
        // The expected name keeps everything before the last suffix, e.g. "a.b.docx" gives
        // "a.b.pdf"; an absent file leaves an empty entry, so results stay aligned with
        // `documents`.
        const QString pdf = QDir(outDir).filePath(QFileInfo(d).completeBaseName() + QStringLiteral(".pdf"));
        pdfs.append(QFileInfo::exists(pdf) ? pdf : QString());
    }
    return pdfs;
}

QString pdfText(const QString& pdfPath)
{
    if (pdfPath.isEmpty())
        return {};
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

double verticalShare(const QString& pdfPath, const QString& word)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), pdfPath, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpressionMatch page =
        QRegularExpression(QStringLiteral(R"re(<page width="[\d.]+" height="([\d.]+)")re")).match(html);
    const QRegularExpression words(QStringLiteral(R"re(<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    // Without a page height the loop never runs and the result is -1.
    for (auto it = words.globalMatch(html); page.hasMatch() && it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2) == word)
            return m.captured(1).toDouble() / page.captured(1).toDouble();
    }
    return -1;
}

QString officeText(const QString& document)
{
    QTemporaryDir out;
    // convertToPdf returns one entry per document, so this is that entry; an empty path makes
    // pdfText return empty text.
    return pdfText(convertToPdf({document}, out.path()).value(0));
}

bool inOrder(const QString& text, const QStringList& needles, QString* missing)
{
    qsizetype from = 0;
    for (const QString& n : needles) {
        const qsizetype at = text.indexOf(n, from);
        if (at < 0) {
            if (missing)
                *missing = n;
            return false;
        }
        // Each search resumes past the previous match, so two needles never share characters.
        from = at + n.size();
    }
    return true;
}

}  // namespace reportstest
