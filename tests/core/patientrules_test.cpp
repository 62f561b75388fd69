/*
 * Checks the patient-card rules: pick lists from settings, BMI rounding, the pensioner rule, the
 * caption and delete question, dictionary-based diagnosis coding, diary text helpers, and the
 * record-kind tables with their SQL filters.
 */
#include "core/patientrules.h"
#include "core/recordkinds.h"

#include <gtest/gtest.h>

using namespace core;

TEST(PatientRules, PickListsFromCommaSeparatedSettings)
{
    // Items are trimmed and one trailing empty item is dropped, but an inner empty item stays;
    // blank text gives no items.
    EXPECT_EQ(splitPickList("врачи , интернет"), (QStringList{"врачи", "интернет"}));
    EXPECT_EQ(splitPickList("врачи , интернет,"), (QStringList{"врачи", "интернет"}));
    EXPECT_EQ(splitPickList("а,,б"), (QStringList{"а", "", "б"}));
    EXPECT_TRUE(splitPickList("   ").isEmpty());
}

TEST(PatientRules, BmiRoundsHalvesToEven)
{
    // Weight over height in metres squared, to two decimals: 81 / 1.8² = 25.0.
    EXPECT_DOUBLE_EQ(roundedBmi(81, 180), 25.0);
    EXPECT_DOUBLE_EQ(roundedBmi(70, 170), 24.22);  // 24.2214
    EXPECT_DOUBLE_EQ(roundedBmi(100.5, 200), 25.12);  // 25.125 exactly: down to the even 12
    EXPECT_DOUBLE_EQ(roundedBmi(100.54, 200), 25.14);  // 25.135 exactly: up to the even 14
    EXPECT_DOUBLE_EQ(roundedBmi(80, 0), 0.0);
}

TEST(PatientRules, PensionerRule)
{
    // Women over 60 and men over 65 become pensioners, but only while the work field is blank
    // after trimming.
    struct Case {
        int age;
        const char* sex;
        const char* work;
        bool becomes;
    } cases[] = {
        {61, "ж", "", true},   {60, "ж", "", false}, {61, "м", "", false}, {66, "м", "  ", true},
        {65, "м", "", false},  {70, "ж", "предприниматель", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(becomesPensioner(c.age, QString::fromUtf8(c.sex), QString::fromUtf8(c.work)), c.becomes)
            << c.age << c.sex;
}

TEST(PatientRules, CaptionWithAgeOrDateError)
{
    bool error = true;
    EXPECT_EQ(patientCaption("Иванов", "Иван", "Иванович", "2000-05-20", {2024, 5, 19}, &error),
              "Иванов Иван Иванович, 23");
    EXPECT_FALSE(error);
    EXPECT_EQ(patientCaption("Иванов", "Иван", "Иванович", "____-__-__", {2024, 5, 19}, &error), "Иванов Иван Иванович");
    EXPECT_FALSE(error);
    // An impossible birth date sets the error flag and drops the age; the blank left by the empty
    // patronymic stays.
    EXPECT_EQ(patientCaption("Иванов", "Иван", "", "2023-02-29", {2024, 5, 19}, &error), "Иванов Иван ");
    EXPECT_TRUE(error);
}

TEST(PatientRules, DeleteQuestionNamesThePatientAndTheRecords)
{
    // Dates show as day.month.year, a missing name, date or card number gets fixed wording, and
    // texts go in literally, so %1 in a surname stays.
    const struct {
        PatientIdentity who;
        int records;
        QString text;
    } cases[] = {
        {{"Иванов", "Иван", "", "1958-03-14", "7"}, 1,
         "Удалить пациента?\n\nИванов Иван\nДата рождения: 14.03.1958\nКарта: № 7\n\n"
         "Вместе с пациентом будут удалены записи дневника: 1."},
        {{"", "", "", "____-__-__", " "}, 0,
         "Удалить пациента?\n\nбез фамилии и имени\nДата рождения: не указана\nКарта: без номера\n\n"
         "Записей в дневнике нет."},
        {{"Сидорова %1", "Анна", "", "1958-02-30", "3"}, 25,  // a date no calendar has is shown as typed
         "Удалить пациента?\n\nСидорова %1 Анна\nДата рождения: 1958-02-30\nКарта: № 3\n\n"
         "Вместе с пациентом будут удалены записи дневника: 25."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(patientDeleteQuestion(c.who, c.records), c.text);
}

TEST(PatientRules, AutomaticCodingFromTheDiagnosis)
{
    // The entry with an empty name never matches, so Z00 never appears.
    const QList<DictionaryEntry> dictionary = {
        {"", "Z00"},
        {"гипертоническая болезнь", "I11"},
        {"ИБС", "I25"},
        {"сахарный диабет", "E11"},
        {"стенокардия", "I20"},
    };
    const QLocale ru(QLocale::Russian);

    // Two sentences: the main code only from the first, every code from the whole text.
    IcdCoding c = codeDiagnosis("Гипертоническая болезнь II ст. Сахарный диабет 2 типа, ибс.", dictionary, ru);
    EXPECT_TRUE(c.applies);
    EXPECT_TRUE(c.mainFound);
    EXPECT_EQ(c.mainCode, "I11");
    EXPECT_EQ(c.allCodes, "I11, I25, E11");

    // No "." at all: the whole text is the main diagnosis.
    c = codeDiagnosis("Гипертоническая болезнь II стадии, ИБС: стенокардия напряжения", dictionary, ru);
    EXPECT_TRUE(c.mainFound);
    EXPECT_EQ(c.mainCode, "I11");
    EXPECT_EQ(c.allCodes, "I11, I25, I20");
    c = codeDiagnosis("ИБС: стенокардия напряжения", dictionary, ru);
    EXPECT_EQ(c.mainCode, "I25");

    // A first sentence without a known name leaves the main code as it was.
    c = codeDiagnosis("Состояние после операции. ИБС", dictionary, ru);
    EXPECT_FALSE(c.mainFound);
    EXPECT_EQ(c.allCodes, "I25");

    // Blank text means coding does not apply; text with no known name still applies, with an empty
    // list.
    c = codeDiagnosis("  ", dictionary, ru);
    EXPECT_FALSE(c.applies);
    c = codeDiagnosis("Здоров.", dictionary, ru);
    EXPECT_TRUE(c.applies);
    EXPECT_EQ(c.allCodes, "");

    // Outer blanks and a trailing comma are dropped.
    EXPECT_EQ(tidyCodeList(" I10, E11, "), "I10, E11");
    EXPECT_EQ(tidyCodeList("I10, E11,"), "I10, E11");
}

TEST(DiaryText, JoinLinesAndHistoryInFront)
{
    EXPECT_EQ(joinLines(" первая\r\nвторая\r\nтретья \r\n"), "первая вторая третья");
    EXPECT_EQ(withHistoryInFront("АГ с 2010 г.", "Жалоб нет"), "1. АГ с 2010 г.\r\nЖалоб нет");
    // Each call prepends one numbered line, and the CRLF stays even when nothing follows it.
    EXPECT_EQ(withHistoryInFront("АГ", withHistoryInFront("АГ", "")), "1. АГ\r\n1. АГ\r\n");
}

TEST(RecordKinds, CodesCaptionsAndFilterTexts)
{
    // recordKind looks up by table index; recordKindIndex gives -1 for an unknown code, while
    // recordKindCaption returns the unknown code unchanged.
    EXPECT_STREQ(recordKind(0).code, "advice");
    EXPECT_STREQ(recordKind(14).filterCaption, "лучевая Ds");
    EXPECT_STREQ(recordKind(27).code, "drug");
    EXPECT_EQ(recordKindIndex("rh"), 14);
    EXPECT_EQ(recordKindIndex("nonsense"), -1);
    EXPECT_EQ(recordKindCaption("holter"), "холтер");
    EXPECT_EQ(recordKindCaption("psy"), "вопрос");
    EXPECT_EQ(recordKindCaption("legacy"), "legacy");
    // One kind filters on type1; the all-records index sorts by dateinvest, newest first.
    EXPECT_EQ(diaryFilterSql(2), "select * from fdata where type1='ecg'");
    EXPECT_EQ(diaryFilterSql(kAllRecordsIndex), "select * from fdata order by dateinvest desc");
    // Inner single quotes are doubled.
    EXPECT_EQ(sqlQuoted("O'Brien"), "'O''Brien'");
    EXPECT_EQ(markCaption(0), "NB");
    EXPECT_EQ(markCaption(9), "смерть");
    EXPECT_EQ(markCaption(10), "пусто");
}
