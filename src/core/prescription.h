#pragma once
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace core {

// A prescription has up to six drug lines; the forms print three or two of them per sheet.
inline constexpr int kReceptLines = 6;

// The eight usual dosage phrases, as the instruction boxes list them (no leading blank).
const QStringList& dosagePhrases();
// The phrase `index` (0..7) as it follows a drug name in the instructions: with its blank.
QString dosagePhrase(int index);
// The instruction box's list for a drug name: name + " " + each phrase with its own blank.
// A dosing text from the drug base (`doses`) comes first, as the drug's own instruction.
QStringList instructionList(const QString& name, const QString& doses = {});
// What the instruction box holds when the window opens: the drug's own dosing text after its
// name, or, without one, the name directly followed by the first phrase.
QString prefilledInstruction(const QString& name, const QString& doses);
// The quantity the drug base gives ("№ 50" gives "50"); empty when its text holds no number.
QString quantityFromBase(const QString& nmb);

// The pick lists of each drug line.
const QStringList& quantityChoices();      // "", "7", ... "100"
const QStringList& dosageFormChoices();    // "", "tab.", "caps.", "amp.", "flac."
inline constexpr const char* kDefaultQuantity = "30";
inline constexpr const char* kDefaultDosageForm = "tab.";

// The official forms, in the order the form box lists them.
const QStringList& receptForms();
// The list position of a form box text; typed text that is no entry counts as the first form.
int receptFormKind(const QString& formText);
// The template a form is printed on.
QString receptTemplateName(const QString& formText);

// Where each template slot takes its line from.
inline constexpr int kSlotEmpty = -1;      // placeholder replaced by nothing
inline constexpr int kSlotUntouched = -2;  // the template has no such slot: left as it is
std::array<int, kReceptLines> receptSlotLines(int formKind);

// "Иванов А.П." from the patient's three names; blank parts are left out.
QString patientShortName(const QString& fam, const QString& name1, const QString& name2);
// The physician's full name as "Петров С.И."; a name of one or two words keeps what there is.
QString doctorShortName(const QString& drName);

struct ReceptLine {
    QString form;      // dosage form
    QString quantity;
    QString drug;
    QString signa;     // instructions
};

struct ReceptFields {
    QString patient;
    QString doctor;
    QString birthday;  // stored "yyyy-mm-dd"; printed "dd.mm.yyyy", a blank one not at all
    QString date;      // today, as printed
    QString cardNumber;
    std::array<ReceptLine, kReceptLines> lines;
};

// A line prints only with a drug in it.
bool hasDrug(const ReceptLine& line);
// How many drug lines one file of the form takes.
int receptFormCapacity(int formKind);
// The lines with a drug, in order, dealt out to as many files of the form as they need: each
// file's lines come first, the rest of its lines are empty. No file when no line has a drug.
QList<ReceptFields> receptFiles(const ReceptFields& fields, int formKind);
// Placeholders of the slots that print nothing (no drug): their paragraphs are left blank, so
// an unused slot shows neither "Rp." nor a quantity.
QStringList receptEmptySlotPlaceholders(const ReceptFields& fields, int formKind);

// The placeholders of the template and their values, in the order they are replaced: the
// header, then slot by slot (dosage form, quantity, drug, instructions).
QList<QPair<QString, QString>> receptReplacements(const ReceptFields& fields, int formKind);

// Today's date as the prescription prints it and names its file: the locale's short date.
QString receptDate(const QDate& date);

// Name of the saved prescription inside the reports folder, numbered `cnt`.
QString receptFileName(const QString& fam, const QDateTime& now, int cnt);
// Raises `cnt` and forms the name; a number whose file is already there is passed over, so a
// prescription of an earlier visit made in the same minute is never overwritten.
QString nextReceptFileName(const QString& fam, const QDateTime& now, int& cnt,
                           const std::function<bool(const QString&)>& taken);

}  // namespace core
