/*
 * Finds which listed diseases a diagnosis text mentions and turns per-patient results into the
 * memo texts of the comorbidity statistics. ComorbidityMatcher keeps the disease list and a
 * matcher built over the upper-cased disease texts. present upper-cases the diagnosis and yields
 * indexes into that list, and codeList maps those indexes to codes that withoutTrailingComma
 * tidies. The free functions build the statistics, chapter counts and result lines, ending each
 * line with kMemoLineEnd.
 */
#include "core/comorbidity.h"

#include <QLocale>

#include <cmath>

namespace core {

namespace {

QStringList upperTexts(const QList<ListedDisease>& diseases)
{
    // The order is kept, so index i in the matcher's texts is diseases_[i], which codeList indexes
    // by.
    QStringList texts;
    texts.reserve(diseases.size());
    for (const ListedDisease& d : diseases)
        texts.append(d.text.toUpper());
    return texts;
}

// Fixed notation with `digits` decimals after rounding to `precision` significant digits, as
// the statistics have always printed their numbers.
QString fixedNumber(double value, int precision, int digits)
{
    int integerDigits = 1;
    for (double a = std::fabs(value); a >= 10.0; a /= 10.0)
        ++integerDigits;
    // Counts the integer digits and keeps what the significant digits leave, at most `digits`
    // decimals. Example: 123.456 at precision 4 and 2 decimals keeps one decimal, 123.5, which is
    // printed as 123.50.
    const int kept = std::max(0, std::min(digits, precision - integerDigits));
    const double scale = std::pow(10.0, kept);
    const double rounded = std::round(value * scale) / scale;
    return QLocale().toString(rounded, 'f', digits);
}

}  // namespace

ComorbidityMatcher::ComorbidityMatcher(const QList<ListedDisease>& diseases)
    : diseases_(diseases), matcher_(upperTexts(diseases))
{
}

QVector<int> ComorbidityMatcher::present(const QString& diagnosis) const
{
    QVector<int> found;
    const QString trimmed = diagnosis.trimmed();
    // A blank diagnosis yields no indexes, and the matcher is not called.
    if (!trimmed.isEmpty())
        matcher_.find(trimmed.toUpper(), found);
    return found;
}

QString ComorbidityMatcher::codeList(const QVector<int>& present) const
{
    QString list;
    for (const int i : present)
        list += diseases_[i].code + QStringLiteral(", ");
    // Each code is followed by ", ", and trimming leaves a trailing comma. Indexes for I10 and E11
    // give "I10, E11,", and withoutTrailingComma turns that into "I10, E11".
    return list.trimmed();
}

QString withoutTrailingComma(const QString& codeList)
{
    return codeList.endsWith(QLatin1Char(',')) ? codeList.chopped(1) : codeList;
}

int countOccurrences(const QString& text, const QString& piece)
{
    if (text.isEmpty() || piece.isEmpty())
        return 0;
    // QString::count would count overlapping pieces ("AA" twice in "AAA").
    int count = 0;
    // The search resumes after the end of each match, so "AA" is found twice in "AAAA" and once in
    // "AAA".
    for (qsizetype at = text.indexOf(piece); at >= 0; at = text.indexOf(piece, at + piece.size()))
        ++count;
    return count;
}

QString comorbidityStatistics(const QVector<int>& perPatient, int diseaseCount)
{
    const QString& nl = kMemoLineEnd;
    const qsizetype patients = perPatient.size();
    if (patients == 0)
        return QStringLiteral("Болезни: %1, пациентов нет: считать нечего.").arg(diseaseCount) + nl;

    double sum = 0;
    int min = perPatient.first();
    int max = min;
    for (const int k : perPatient) {
        sum += k;
        min = std::min(min, k);
        max = std::max(max, k);
    }
    const double mean = sum / double(patients);
    double squares = 0;
    for (const int k : perPatient)
        squares += (k - mean) * (k - mean);
    // The sample deviation divides by n − 1, and a single patient gives 0. For counts {1, 2, 3},
    // the mean is 2, the squares sum to 2, the variance is 1 and the deviation is 1.
    const double variance = patients > 1 ? squares / double(patients - 1) : 0.0;
    const double sd = variance > 0 ? std::sqrt(variance) : 0.0;

    QString text = QStringLiteral("Болезни: ") + QString::number(diseaseCount) + nl;
    text += QStringLiteral("Среднее: ") + fixedNumber(mean, 4, 2) + nl;
    text += QStringLiteral("СО:      ") + fixedNumber(sd, 4, 2) + nl;
    text += QStringLiteral("Мин.:    ") + QString::number(min) + nl;
    text += QStringLiteral("Макс.:   ") + QString::number(max) + nl;
    // Each line counts the patients at or above its threshold. The percentage gets three
    // significant digits, so 100% prints as 100.0 and 12.34% as 12.3.
    for (const auto& [threshold, label] : {std::pair{2, "≥2:      "}, std::pair{3, "≥3:      "}, std::pair{4, "≥4:      "},
                                           std::pair{5, "≥5:      "}, std::pair{10, "≥10:     "}}) {
        const auto count = std::count_if(perPatient.begin(), perPatient.end(), [&](int k) { return k >= threshold; });
        text += QString::fromUtf8(label) + QString::number(count) + QLatin1Char('(')
                + fixedNumber(100.0 * double(count) / double(patients), 3, 1) + QStringLiteral("%)") + nl;
    }
    return text;
}

QString codeListsChangedText(int changed)
{
    if (changed == 0)
        return QStringLiteral("Списки кодов МКБ-10 не изменились: у каждого пациента с диагнозом они уже такие.");
    return QStringLiteral("Списки кодов МКБ-10 изменены у пациентов: %1.").arg(changed);
}

QString chapterLetterCounts(const QString& codeLists, const QString& typedCode)
{
    static const std::pair<char, const char*> kChapters[] = {
        {'B', " (инфекции)"},           {'C', " (рак)"},
        {'D', " (анемии)"},             {'E', " (эндокринная система)"},
        {'F', " (психика)"},            {'G', " (нервная система)"},
        {'H', " (глаза)"},              {'I', " (кровообращение)"},
        {'J', " (легкие)"},             {'K', " (пищеварение)"},
        {'M', " (костно-мышечная система)"}, {'N', " (мочеполовая система)"},
        {'U', " (COVID-19)"},
    };
    QString text;
    for (const auto& [letter, group] : kChapters) {
        // Every occurrence of the letter anywhere in the text is counted, not only those at the
        // start of a code.
        const int count = int(codeLists.count(QLatin1Char(letter)));
        // The count column is eight wide; a larger practice widens it rather than losing digits.
        text += (QLatin1Char(letter) + QStringLiteral(": ") + QString::number(count)).leftJustified(8)
                + QString::fromUtf8(group) + kMemoLineEnd;
    }
    // The typed code is shown as typed but counted upper-cased, without overlaps.
    text += typedCode + QStringLiteral(": ") + QString::number(countOccurrences(codeLists, typedCode.toUpper()))
            + kMemoLineEnd;
    return text;
}

QString chosenDiseasesLine(const QString& codes, qint64 matches, int patients)
{
    return codes + QStringLiteral(": N=") + QString::number(matches) + QStringLiteral(" (") + QString::number(patients)
           + QStringLiteral(" пациентов)");
}

}  // namespace core
