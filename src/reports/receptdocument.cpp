/*
 * Fills a word-processor template into a prescription file in checked steps and reports which step
 * failed: opening the template, blanking and replacing placeholders (any std::exception there
 * counts as a fill failure), then saving to the target path.
 */
#include "reports/receptdocument.h"

#include "reports/worddocument.h"

ReceptWriteResult writePrescription(const QString& templatePath, const QStringList& blanked,
                                    const QList<QPair<QString, QString>>& replacements, const QString& path)
{
    reports::WordDocument document;
    if (!document.open(templatePath))
        return ReceptWriteResult::OpenFailed;
    try {
        for (const QString& placeholder : blanked)
            document.blankParagraphsContaining(placeholder);
        for (const auto& [placeholder, value] : replacements)
            document.replaceAll(placeholder, value);
    } catch (const std::exception&) {
        return ReceptWriteResult::FillFailed;
    }
    if (!document.saveAs(path))
        return ReceptWriteResult::SaveFailed;
    return ReceptWriteResult::Saved;
}
