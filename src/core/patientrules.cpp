/*
 * Small patient-card rules that need no database: pick lists, BMI, the pensioner rule, captions,
 * the delete question, ICD-10 coding of a diagnosis and tidying of diary text.
 */
#include "core/patientrules.h"

#include "core/dates.h"

#include <cfenv>
#include <cmath>

namespace core {

QStringList splitPickList(const QString& setting)
{
    QString rest = setting.trimmed();
    QStringList items;
    if (rest.isEmpty())
        return items;
    // With a comma always at the end, the loop takes one item per comma: " a, ,b," gives "a", ""
    // and "b", and "a,b" gives "a" and "b".
    if (!rest.endsWith(QLatin1Char(',')))
        rest += QLatin1Char(',');
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        items << rest.left(comma).trimmed();
        rest = rest.mid(comma + 1).trimmed();
    }
    return items;
}

double roundedBmi(double weightKg, double heightCm)
{
    if (heightCm <= 0)
        return 0;
    const double metres = heightCm / 100.0;
    const double hundredths = weightKg / (metres * metres) * 100.0;
    // nearbyint follows the current rounding mode, so the mode is set to nearest-even and then put
    // back. For 70 kg and 175 cm: 70 / 3.0625 * 100 = 2285.71, which becomes 2286, giving 22.86.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(hundredths);
    std::fesetround(previous);
    return rounded / 100.0;
}

bool becomesPensioner(int age, const QString& sex, const QString& work)
{
    if (!work.trimmed().isEmpty())
        return false;
    // The ages must be strictly greater, and sex must be exactly "ж" or "м".
    return (age > 60 && sex == QStringLiteral("ж")) || (age > 65 && sex == QStringLiteral("м"));
}

QString patientDeleteQuestion(const PatientIdentity& patient, int diaryRecords)
{
    QStringList names;
    for (const QString& part : {patient.fam, patient.name1, patient.name2})
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    const QString who = names.isEmpty() ? QStringLiteral("без фамилии и имени") : names.join(QLatin1Char(' '));

    QString birth;
    if (isBlankDate(patient.birthday))
        birth = QStringLiteral("не указана");
    else if (const QDate date = fromStoredDate(patient.birthday); date.isValid())
        birth = toPrintedDate(date);
    else
        birth = patient.birthday.trimmed();  // shown as typed rather than hidden
    const QString card = patient.card.trimmed().isEmpty() ? QStringLiteral("без номера")
                                                          : QStringLiteral("№ ") + patient.card.trimmed();

    const QString records = diaryRecords > 0
                                ? QStringLiteral("Вместе с пациентом будут удалены записи дневника: %1.").arg(diaryRecords)
                                : QStringLiteral("Записей в дневнике нет.");
    return QStringLiteral("Удалить пациента?\n\n%1\nДата рождения: %2\nКарта: %3\n\n%4")
        .arg(who, birth, card, records);
}

QString patientCaption(const QString& fam, const QString& name1, const QString& name2, const QString& birthday,
                       const QDate& today, bool* dateError)
{
    // The parts are joined with single blanks even when one of them is empty.
    QString caption = fam + QLatin1Char(' ') + name1 + QLatin1Char(' ') + name2;
    if (dateError)
        *dateError = false;
    if (isBlankDate(birthday))
        return caption;
    const QDate birth = fromStoredDate(birthday);
    if (!birth.isValid()) {
        if (dateError)
            *dateError = true;
        return caption;
    }
    return caption + QStringLiteral(", ") + QString::number(AgeInYears(birth, today));
}

IcdCoding codeDiagnosis(const QString& diagnosis, const QList<DictionaryEntry>& dictionary, const QLocale& locale)
{
    IcdCoding result;
    const QString trimmed = diagnosis.trimmed();
    if (trimmed.isEmpty())
        return result;
    result.applies = true;
    const QString text = locale.toUpper(trimmed);
    // A diagnosis of one sentence often has no full stop: it is all the main diagnosis.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString firstSentence = dot < 0 ? text : text.left(dot);

    QStringList upperNames;
    upperNames.reserve(dictionary.size());
    for (const DictionaryEntry& entry : dictionary)
        upperNames << locale.toUpper(entry.name);

    for (qsizetype i = 0; i < dictionary.size() && !firstSentence.isEmpty(); ++i) {
        // Empty names are skipped, since every text contains an empty string. The first dictionary
        // entry found in the first sentence gives the main code.
        if (!upperNames[i].isEmpty() && firstSentence.contains(upperNames[i])) {
            result.mainFound = true;
            result.mainCode = dictionary[i].code;
            break;
        }
    }
    QString list;
    for (qsizetype i = 0; i < dictionary.size(); ++i)
        if (!upperNames[i].isEmpty() && text.contains(upperNames[i]))
            list += dictionary[i].code + QStringLiteral(", ");
    result.allCodes = tidyCodeList(list);
    return result;
}

QString tidyCodeList(const QString& codes)
{
    QString tidy = codes.trimmed();
    // Only one trailing comma is removed: "I10,," becomes "I10,".
    if (tidy.endsWith(QLatin1Char(',')))
        tidy.chop(1);
    return tidy.trimmed();
}

QString joinLines(const QString& text)
{
    QString joined = text.trimmed();
    // "a\r\nb" becomes "a b".
    joined.remove(QLatin1Char('\r'));
    joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return joined;
}

QString withHistoryInFront(const QString& history, const QString& text)
{
    return QStringLiteral("1. ") + history + QStringLiteral("\r\n") + text;
}

}  // namespace core
