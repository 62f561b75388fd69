/*
 * Holds the fixed tables of diary record kinds and patient marks and turns them into captions and
 * diary queries. A record kind's index in kKinds is the number the pick lists, filters and icons
 * share, so entries must not be reordered. recordKindIndex maps a stored code back to that index,
 * and recordKindCaption and diaryFilterSql build on it.
 */
#include "core/recordkinds.h"

#include <array>

namespace core {

namespace {

// Most kinds show the same caption in filters and grids; "holter" and "psy" differ between the
// two.
constexpr std::array<RecordKind, kRecordKindCount> kKinds{{
    {"advice", "прием", "прием"},
    {"adviceonline", "прием online", "прием online"},
    {"ecg", "ЭКГ", "ЭКГ"},
    {"holter", "холтер/АДсут", "холтер"},
    {"event", "ЭКГ событие", "ЭКГ событие"},
    {"abpm", "АДсут", "АДсут"},
    {"doc", "документ", "документ"},
    {"test", "тест", "тест"},
    {"tee", "ЭхоКГ", "ЭхоКГ"},
    {"us", "УЗИ", "УЗИ"},
    {"chemistry", "биохимия", "биохимия"},
    {"lipid", "липиды", "липиды"},
    {"blood", "ОАК", "ОАК"},
    {"stress", "стресс", "стресс"},
    {"rh", "лучевая Ds", "лучевая Ds"},
    {"case", "выписка", "выписка"},
    {"consult", "консультация", "консультация"},
    {"surgery", "хирургия", "хирургия"},
    {"spiro", "спирометрия", "спирометрия"},
    {"endo", "эндоскопия", "эндоскопия"},
    {"thyr", "ЩЖ", "ЩЖ"},
    {"diabetes", "глюкоза", "глюкоза"},
    {"urine", "моча", "моча"},
    {"diary", "дневник", "дневник"},
    {"inform", "информация", "информация"},
    {"psy", "душа", "вопрос"},
    {"inr", "МНО", "МНО"},
    {"drug", "лечение", "лечение"},
}};

// Eleven captions for marks 0..10; index 10 is kNoMark.
constexpr std::array<const char*, 11> kMarks{"NB",          "информация",      "позвонить", "лист ожидания",
                                             "оплата",      "письмо",          "рецепт",    "повторный прием",
                                             "наблюдение", "смерть",          "пусто"};

}  // namespace

// std::array::at throws std::out_of_range for an index outside 0..27.
const RecordKind& recordKind(int index) { return kKinds.at(std::size_t(index)); }

int recordKindIndex(const QString& code)
{
    // Linear search with an exact, case-sensitive comparison against the stored code.
    for (int i = 0; i < kRecordKindCount; ++i)
        if (code == QLatin1String(kKinds[std::size_t(i)].code))
            return i;
    return -1;
}

QString recordKindCaption(const QString& code)
{
    const int index = recordKindIndex(code);
    return index < 0 ? code : QString::fromUtf8(kKinds[std::size_t(index)].gridCaption);
}

QString markCaption(int code)
{
    // Any code outside 0..kNoMark gives an empty caption.
    return code >= 0 && code <= kNoMark ? QString::fromUtf8(kMarks[std::size_t(code)]) : QString();
}

QString sqlQuoted(const QString& text)
{
    QString doubled = text;
    // Each quote is doubled: O'Neil becomes 'O''Neil'.
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString diaryFilterSql(int index)
{
    // Any index outside the kinds, kAllRecordsIndex included, gives the unfiltered query sorted
    // newest first; the filtered query below has no order.
    if (index < 0 || index >= kRecordKindCount)
        return QString::fromLatin1(kDiaryNewestFirstSql);
    return QStringLiteral("select * from fdata where type1=") + sqlQuoted(QString::fromLatin1(recordKind(index).code));
}

}  // namespace core
