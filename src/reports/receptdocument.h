#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

enum class ReceptWriteResult { Saved, OpenFailed, FillFailed, SaveFailed };

// Opens the form's template, empties the paragraphs that hold one of `blanked` (slots that
// print nothing), replaces every occurrence of each placeholder in the given order and saves
// the result as `path`. Nothing is written unless every step succeeded, and an existing file of
// that name is never left half-written.
ReceptWriteResult writePrescription(const QString& templatePath, const QStringList& blanked,
                                    const QList<QPair<QString, QString>>& replacements, const QString& path);
