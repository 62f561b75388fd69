#pragma once
#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace core {

// A comma-separated setting as pick-list items: trimmed pieces in order, an empty piece between
// two commas kept as an empty item, a trailing comma adding nothing.
QStringList splitPickList(const QString& setting);

// Body-mass index rounded to two decimals, halves to the even neighbour; 0 without a height.
double roundedBmi(double weightKg, double heightCm);

// Women over 60 and men over 65 with no occupation given become "пенсионер".
bool becomesPensioner(int age, const QString& sex, const QString& work);

// Surname, first name, patronymic and, for a real birthday, ", " + age on `today`.
// A birthday that is neither blank nor a date leaves the age out and sets `dateError`.
QString patientCaption(const QString& fam, const QString& name1, const QString& name2, const QString& birthday,
                       const QDate& today, bool* dateError = nullptr);

// Who a patient is, as the question before deleting names them.
struct PatientIdentity {
    QString fam;
    QString name1;
    QString name2;
    QString birthday;  // as stored: "yyyy-mm-dd", blank or anything typed
    QString card;      // the card number as text; empty when none
};

// "Удалить?" before a patient goes: whom, and how many diary records go with them, so that a
// slip of the list's cursor is seen before it costs a record.
QString patientDeleteQuestion(const PatientIdentity& patient, int diaryRecords);

struct DictionaryEntry {
    QString name;  // a disease as physicians write it
    QString code;  // its ICD-10 code
};

struct IcdCoding {
    bool applies = false;     // false for an empty diagnosis: nothing changes
    bool mainFound = false;   // ICD10 changes only when a name occurs in the main diagnosis
    QString mainCode;
    QString allCodes;         // the new ICD10S
};

// Finds codes in the diagnosis: the main one from the main diagnosis (the first sentence, or the
// whole text when it has no "."), all of them from the whole text, in dictionary order,
// comparing in upper case of the given locale.
IcdCoding codeDiagnosis(const QString& diagnosis, const QList<DictionaryEntry>& dictionary, const QLocale& locale);

// ICD10S as stored when the card closes: trimmed, without one trailing comma.
QString tidyCodeList(const QString& codes);

// Diary text routines.
QString joinLines(const QString& text);
QString withHistoryInFront(const QString& history, const QString& text);

}  // namespace core
