/*
 * Shows the ICD-11 version note by passing VersionNote a title, lines about the classification and
 * the publisher's browser address, and "icd10".
 */
#include "handbooks/icd11about.h"

TfmICD11about::TfmICD11about(QWidget* parent)
    : VersionNote(QStringLiteral("Версия МКБ-11"),
                  {QStringLiteral("МКБ-11"), QStringLiteral("версия 2024 года"), QStringLiteral("адаптированная версия"),
                   QStringLiteral("https://icd.who.int/browse/")},
                  QStringLiteral("icd10"), parent)
{
    setObjectName(QStringLiteral("fmICD11about"));
}
