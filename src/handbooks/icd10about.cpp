/*
 * Shows the ICD-10 version note: a title, the lines describing the carried classification and
 * "icd10" are handed to VersionNote, which builds the window.
 */
#include "handbooks/icd10about.h"

TfmICDabout::TfmICDabout(QWidget* parent)
    : VersionNote(QStringLiteral("Версия МКБ-10"),
                  {QStringLiteral("МКБ-10"), QStringLiteral("версия 1996 года"), QStringLiteral("адаптированная версия"),
                   QStringLiteral("дополнения "), QStringLiteral("из 10 версии 2007 года")},
                  QStringLiteral("icd10"), parent)
{
    setObjectName(QStringLiteral("fmICDabout"));
}
