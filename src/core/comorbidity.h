#pragma once
#include "core/multipattern.h"

#include <QList>
#include <QString>
#include <QVector>

namespace core {

// One row of the disease list: the text as it would stand in a diagnosis and its ICD-10 code.
struct ListedDisease {
    QString text;
    QString code;
    bool selected = false;
};

// Which listed diseases a free-text diagnosis names: a disease is present when its text occurs,
// upper-cased, anywhere in the upper-cased diagnosis. All of the list is matched in one pass.
class ComorbidityMatcher {
public:
    explicit ComorbidityMatcher(const QList<ListedDisease>& diseases);

    const QList<ListedDisease>& diseases() const { return diseases_; }
    // Indices of the diseases present, in list order; none for a blank diagnosis.
    QVector<int> present(const QString& diagnosis) const;
    // Their codes, each followed by ", ", trimmed: "I10, E11," (empty when none).
    QString codeList(const QVector<int>& present) const;

private:
    QList<ListedDisease> diseases_;
    MultiPatternMatcher matcher_;
};

// The code list without its trailing "," as stored in a patient's ICD10S.
QString withoutTrailingComma(const QString& codeList);

// Non-overlapping occurrences of `piece` in `text`, case-sensitive; 0 when either is empty.
int countOccurrences(const QString& text, const QString& piece);

// Lines of the memo: each ends with CR LF.
inline const QString kMemoLineEnd = QStringLiteral("\r\n");

// How many listed diseases each patient has (`perPatient`, one count per patient) over a list
// of `diseaseCount` rows: mean, SD, min, max and the patients with 2, 3, 4, 5 and 10 or more.
// Numbers use the default locale's decimal separator.
QString comorbidityStatistics(const QVector<int>& perPatient, int diseaseCount);

// What "Ввод кодов в базу" tells when it is done: how many patients' code lists it changed.
QString codeListsChangedText(int changed);

// Counts of the ICD-10 chapter letters in the patients' code lists, then the typed code's
// occurrences (upper-cased) in them.
QString chapterLetterCounts(const QString& codeLists, const QString& typedCode);

// The chosen diseases' codes with how often they are present in the patients.
QString chosenDiseasesLine(const QString& codes, qint64 matches, int patients);

}  // namespace core
