/*
 * Checks the prescription helpers that fill .docx templates. ReceptFields holds header fields and
 * an array of drug lines; receptFiles deals the lines onto as many files as the form needs, and
 * receptReplacements and receptEmptySlotPlaceholders turn one file's fields into placeholder
 * texts. Short names, instruction lists, quantities from the drug base and unique file names are
 * covered too.
 */
#include "core/prescription.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace core;

TEST(Prescription, ShortNamesKeepOnlyWhatThereIs)
{
    // The surname is trimmed and kept whole, and each given name adds its first letter and a dot
    // only when it is not blank.
    struct Case {
        const char* fam;
        const char* name1;
        const char* name2;
        const char* shortName;
    } patients[] = {
        {"Иванова", "Анна", "Петровна", "Иванова А.П."},
        {" Иванова ", " Анна", "", "Иванова А."},
        {"", "Анна", "Петровна", "А.П."},
        {"Иванова", "  ", "Петровна", "Иванова П."},
        {"", "", "", ""},
    };
    for (const auto& c : patients)
        EXPECT_EQ(patientShortName(c.fam, c.name1, c.name2), QString::fromUtf8(c.shortName)) << c.fam << c.name1;

    // The name is split on runs of blanks: the first word stays whole, the next two give initials
    // and further words are dropped; text with no words is returned unchanged.
    struct Doctor {
        const char* full;
        const char* shortName;
    } doctors[] = {
        {"Петров Сергей Иванович", "Петров С.И."},
        {"Петров  Сергей   Иванович Младший", "Петров С.И."},
        {" Петров Сергей", "Петров С."},
        {"Петров", "Петров"},
        {"   ", "   "},  // blank: as it is
        {"", ""},
    };
    for (const auto& d : doctors)
        EXPECT_EQ(doctorShortName(d.full), QString::fromUtf8(d.shortName)) << d.full;
}

TEST(Prescription, BirthdayReadsDayMonthYearAndABlankOnePrintsNothing)
{
    // Pair 2 is the ###Age& slot, which carries the birth date rather than an age.
    const auto age = [](const QString& birthday) {
        ReceptFields f;
        f.birthday = birthday;
        return receptReplacements(f, 0).at(2);
    };
    EXPECT_EQ(age("1956-03-09"), (QPair<QString, QString>{"###Age&", "09.03.1956"}));
    EXPECT_EQ(age("09.03.1956").second, "09.03.1956");  // no stored date: printed as it is, not cut up
    EXPECT_EQ(age("").second, "");
    EXPECT_EQ(age("--").second, "");  // the empty date mask
}

TEST(Prescription, PhrasesAndInstructionLists)
{
    // Each stock phrase starts with a blank so it can follow a drug name.
    ASSERT_EQ(dosagePhrases().size(), 8);
    EXPECT_EQ(dosagePhrase(0), " по 1/2-1 таблетке 1 раз в день.");
    EXPECT_EQ(dosagePhrase(7), " при приступе 3 таблетки.");
    const QStringList list = instructionList("Конкор");
    ASSERT_EQ(list.size(), 8);
    // A list entry is the name, a blank and the phrase, hence the two blanks.
    EXPECT_EQ(list[0], "Конкор  по 1/2-1 таблетке 1 раз в день.");
    EXPECT_EQ(list[6], "Конкор  по схеме.");
    // The defaults sit at fixed positions in the choice lists: quantity at 6, dosage form at 1.
    EXPECT_EQ(quantityChoices().indexOf(kDefaultQuantity), 6);
    EXPECT_EQ(dosageFormChoices().indexOf(kDefaultDosageForm), 1);
}

TEST(Prescription, TheDrugsOwnDosingAndQuantityComeFirst)
{
    // The base's dosing text is the instruction and heads the list; the phrases follow.
    EXPECT_EQ(prefilledInstruction("Варфарин Никомед", " по схеме под контролем МНО "),
              "Варфарин Никомед по схеме под контролем МНО");
    // The drug's own dosing text adds a ninth entry, placed first.
    const QStringList own = instructionList("Варфарин Никомед", "по схеме под контролем МНО");
    ASSERT_EQ(own.size(), 9);
    EXPECT_EQ(own[0], "Варфарин Никомед по схеме под контролем МНО");
    EXPECT_EQ(own[1], "Варфарин Никомед  по 1/2-1 таблетке 1 раз в день.");
    // Without a trade name the dosing text stands alone, the phrases plain.
    EXPECT_EQ(prefilledInstruction("", "по 1 таблетке утром"), "по 1 таблетке утром");
    // With a blank trade name, entry 1 is the first stock phrase without its leading blank.
    EXPECT_EQ(instructionList(" ", "по 1 таблетке утром").value(1), "по 1/2-1 таблетке 1 раз в день.");
    // Without a dosing text: as before, the name directly followed by the first phrase.
    EXPECT_EQ(prefilledInstruction("Конкор", ""), "Конкор по 1/2-1 таблетке 1 раз в день.");
    EXPECT_EQ(instructionList("Конкор", "  ").size(), 8);

    // The quantity is the first run of digits without leading zeros; no digits, a zero value or a
    // run as long as 99999999999999 gives empty.
    const struct {
        const char* nmb;
        const char* quantity;
    } quantities[] = {{"№ 50", "50"}, {"50", "50"}, {"N30 таб.", "30"}, {"№ 030", "30"},
                      {"", ""},       {"по рецепту", ""}, {"№ 0", ""}, {"99999999999999", ""}};
    for (const auto& q : quantities)
        EXPECT_EQ(quantityFromBase(q.nmb), q.quantity) << q.nmb;
}

TEST(Prescription, FormsChooseTemplateAndSlots)
{
    struct Case {
        QString form;
        int kind;
        const char* templ;
        std::array<int, kReceptLines> lines;
    } cases[] = {
        {"Форма № 107-1/у (3 препарата)", 0, "recept1.docx", {0, 1, 2, 3, 4, 5}},
        {"Форма № 107-1/у (1 препарат)", 1, "recept1.docx", {0, kSlotEmpty, kSlotEmpty, 1, kSlotEmpty, kSlotEmpty}},
        {"Форма № 148-1/у-88 (1 препарат)", 2, "recept3.docx",
         {0, 1, kSlotUntouched, kSlotUntouched, kSlotUntouched, kSlotUntouched}},
        {"форма 148", 0, "recept1.docx", {0, 1, 2, 3, 4, 5}},  // typed text
        {"", 0, "recept1.docx", {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(receptFormKind(c.form), c.kind) << c.form.toStdString();
        EXPECT_EQ(receptTemplateName(c.form), c.templ) << c.form.toStdString();
        EXPECT_EQ(receptSlotLines(c.kind), c.lines) << c.form.toStdString();
    }
}

namespace {

// Three filled lines with quantities 10, 20 and 30; the other lines keep their defaults.
ReceptFields threeDrugs()
{
    ReceptFields f;
    f.patient = "Иванова А.П.";
    f.doctor = "Петров С.И.";
    f.birthday = "1956-03-09";
    f.date = "12.12.2026";
    f.cardNumber = "17";
    for (int i = 0; i < 3; ++i)
        f.lines[i] = {"tab.", QString::number(10 * (i + 1)), "Drug" + QString::number(i + 1),
                      "Sig" + QString::number(i + 1)};
    return f;
}

// <absent> marks a placeholder that was not written at all, unlike one written with an empty
// value.
QString valueOf(const QList<QPair<QString, QString>>& pairs, const QString& placeholder)
{
    for (const auto& [key, value] : pairs)
        if (key == placeholder)
            return value;
    return "<absent>";
}

}  // namespace

TEST(Prescription, ReplacementsFollowTheSlotsInOrder)
{
    const ReceptFields fields = threeDrugs();
    const auto all = receptReplacements(fields, 0);
    // Five header pairs plus four for each of the six slots.
    ASSERT_EQ(all.size(), 5 + 6 * 4);
    QStringList order;
    for (const auto& pair : all.mid(0, 9))
        order << pair.first;
    EXPECT_EQ(order, QStringList({"###Family&", "###Family1&", "###Age&", "###Date&", "###Nmb&", "###Form1&",
                                  "###Nmb1&", "###Drug1&", "###Sig1&"}));
    EXPECT_EQ(valueOf(all, "###Age&"), "09.03.1956");
    EXPECT_EQ(valueOf(all, "###Drug3&"), "Drug3");
    EXPECT_EQ(valueOf(all, "###Nmb2&"), "20");
    EXPECT_EQ(valueOf(all, "###Drug4&"), "");  // a line without a drug still empties its slot
    QSet<QString> keys;
    for (const auto& pair : all)
        keys.insert(pair.first);
    EXPECT_EQ(keys.size(), all.size());

    // One drug a sheet: line 3 goes nowhere, line 2 lands on the second sheet.
    const auto single = receptReplacements(fields, 1);
    EXPECT_EQ(valueOf(single, "###Drug1&"), "Drug1");
    EXPECT_EQ(valueOf(single, "###Drug2&"), "");
    EXPECT_EQ(valueOf(single, "###Sig3&"), "");
    EXPECT_EQ(valueOf(single, "###Drug4&"), "Drug2");
    EXPECT_EQ(valueOf(single, "###Form4&"), "tab.");
    for (const auto& [key, value] : single.mid(5))
        EXPECT_FALSE(value.contains("3")) << key.toStdString();

    // The 148 form has two slots; the others are not touched at all.
    const auto form148 = receptReplacements(fields, 2);
    EXPECT_EQ(form148.size(), 5 + 2 * 4);
    EXPECT_EQ(valueOf(form148, "###Sig2&"), "Sig2");
    EXPECT_EQ(valueOf(form148, "###Drug3&"), "<absent>");
}

TEST(Prescription, DrugsAreDealtToAsManyFilesAsTheFormNeeds)
{
    ReceptFields fields = threeDrugs();
    fields.lines[1].drug = "  ";  // a line emptied by hand is no drug
    fields.lines[4] = {"caps.", "7", "Drug5", "Sig5"};
    const struct {
        int kind;
        int capacity;
        QList<QStringList> files;  // drugs of each file, in its lines
    } cases[] = {
        {0, 6, {{"Drug1", "Drug3", "Drug5"}}},
        {1, 2, {{"Drug1", "Drug3"}, {"Drug5"}}},
        {2, 2, {{"Drug1", "Drug3"}, {"Drug5"}}},
    };
    // Capacity is 6 for kind 0 and 2 for kinds 1 and 2, so three drugs make two files on the
    // one-drug forms.
    for (const auto& c : cases) {
        EXPECT_EQ(receptFormCapacity(c.kind), c.capacity);
        const QList<ReceptFields> files = receptFiles(fields, c.kind);
        QList<QStringList> drugs;
        for (const ReceptFields& file : files) {
            EXPECT_EQ(file.patient, fields.patient);
            QStringList names;
            for (const ReceptLine& line : file.lines)
                if (hasDrug(line))
                    names << line.drug;
            drugs << names;
        }
        EXPECT_EQ(drugs, c.files) << c.kind;
    }
    // A line keeps its own quantity and dosage form on whatever file it lands.
    EXPECT_EQ(receptFiles(fields, 1).at(1).lines[0].quantity, "7");
    EXPECT_EQ(receptFiles(fields, 1).at(1).lines[0].form, "caps.");

    ReceptFields none = threeDrugs();
    for (ReceptLine& line : none.lines)
        line.drug.clear();
    EXPECT_TRUE(receptFiles(none, 0).isEmpty());
}

TEST(Prescription, SlotsWithoutADrugPrintNothing)
{
    ReceptFields fields = threeDrugs();
    fields.lines[1].drug.clear();  // quantity and form still set, as the boxes keep them
    // Keeps the slot digit of each ###Drug placeholder; the prefix is 7 characters long.
    const auto emptySlots = [](const QStringList& placeholders) {
        QStringList numbers;
        for (const QString& p : placeholders)
            if (p.startsWith("###Drug"))
                numbers << p.mid(7, 1);
        return numbers.join(',');
    };
    // Kind 0 empties slot 2 for the cleared line and slots 4-6 for lines without a drug; kind 1
    // also empties slot 3, which it always blanks.
    EXPECT_EQ(emptySlots(receptEmptySlotPlaceholders(fields, 0)), "2,4,5,6");
    EXPECT_EQ(emptySlots(receptEmptySlotPlaceholders(fields, 1)), "2,3,4,5,6");  // line 2 is empty
    EXPECT_EQ(emptySlots(receptEmptySlotPlaceholders(fields, 2)), "2");          // slots 3-6 are not on it
    // Each empty slot gives its four placeholders in the order Drug, Nmb, Form, Sig.
    EXPECT_EQ(receptEmptySlotPlaceholders(fields, 2),
              QStringList({"###Drug2&", "###Nmb2&", "###Form2&", "###Sig2&"}));
}

TEST(Prescription, FileNamesAreNumberedAndNeverReused)
{
    const QDateTime now(QDate(2026, 12, 12), QTime(9, 5));
    // Surname, date, time with - in place of :, the number and a fixed suffix.
    EXPECT_EQ(receptFileName("Иванова", now, 1), "Иванова 12.12.2026 09-05 1 recept.docx");
    // Path separators in the surname become _, so the result stays a single file name.
    EXPECT_EQ(receptFileName("Иванова/../x", now, 1), "Иванова_.._x 12.12.2026 09-05 1 recept.docx");
    // nextReceptFileName raises cnt before building each name; an empty check accepts the first
    // number it tries.
    int cnt = 0;
    EXPECT_EQ(nextReceptFileName("Иванова", now, cnt, {}), "Иванова 12.12.2026 09-05 1 recept.docx");
    EXPECT_EQ(nextReceptFileName("Иванова", now, cnt, {}), "Иванова 12.12.2026 09-05 2 recept.docx");
    EXPECT_EQ(cnt, 2);

    // A new drug-base visit in the same minute starts at 0 again; the files already there stay.
    cnt = 0;
    const QSet<QString> existing{receptFileName("Иванова", now, 1), receptFileName("Иванова", now, 2)};
    // Numbers 1 and 2 are taken, so the counter runs past them to 3 and keeps that value.
    EXPECT_EQ(nextReceptFileName("Иванова", now, cnt, [&](const QString& n) { return existing.contains(n); }),
              "Иванова 12.12.2026 09-05 3 recept.docx");
    EXPECT_EQ(cnt, 3);
}
