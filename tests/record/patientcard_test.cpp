/*
 * Tests the patient card window, TfmDataEdit, through a record-test fixture: each test seeds
 * patients, opens the list on one of them, builds and shows a card, types into the card's named
 * child widgets, closes it with OK and reads back the stored columns. openCard must run openData
 * before it builds the card, so the card reads the row the list is on. Messages the card shows are
 * recorded by the fixture and checked by count and text. The last test binds DateFieldBinding to a
 * bare line edit to check typed dates when the list moves without a focus change.
 */
#include "record/fixture.h"
#include "record/datefieldbinding.h"
#include "record/patientcard.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace recordtest;

namespace {

// Fixture for the card tests, adding helpers that open, close and read a card the way the main
// window and the user do.
class PatientCardTest : public RecordTest {
protected:
    // The card for `patient`, shown as the main window shows it, on the given page.
    std::unique_ptr<TfmDataEdit> openCard(qint64 patient, int page = TfmDataEdit::DataPage)
    {
        // Positions the list first, because the card built on the next line reads whatever row the
        // list is on.
        openData(patient);
        auto card = std::make_unique<TfmDataEdit>(context);
        // The page is chosen before show() so the shown card already displays the requested tab.
        card->selectPage(page);
        card->show();
        // Lets the events queued by showing be handled, so caption and field texts are filled
        // before the test reads them.
        QApplication::processEvents();
        return card;
    }

    static void close(TfmDataEdit& card)
    {
        // Clicks OK instead of calling QWidget::close(), so the card's own store-on-OK path runs,
        // including its error and confirmation messages.
        child<QPushButton>(card, "bbtnOK")->click();
        // Handles the events the click queued, so visibility and stored values are final when the
        // caller checks them.
        QApplication::processEvents();
    }

    static QStringList items(const QComboBox* combo)
    {
        // Collects the item texts in display order, so comparisons check the order of the pick
        // list as well as its content.
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    }
};

// Shown without waiting, the card follows the patient the list moves to, caption included.
TEST_F(PatientCardTest, CardShownWithoutWaitingFollowsTheListWithItsCaption)
{
    const qint64 first = addPatient(QStringLiteral("Андреев"));
    const qint64 second = addPatient(QStringLiteral("Борисов"));
    auto card = openCard(first);
    EXPECT_TRUE(card->windowTitle().startsWith(QStringLiteral("Андреев ")));
    // ASSERT, because if the list cannot move to the second patient the checks that follow would
    // test nothing.
    ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), second));
    // The card is not reopened: the caption and the surname field on the next line must follow the
    // list's move by themselves.
    EXPECT_TRUE(card->windowTitle().startsWith(QStringLiteral("Борисов "))) << card->windowTitle().toStdString();
    EXPECT_EQ(child<QLineEdit>(*card, "dbedFAM1")->text(), QStringLiteral("Борисов"));
}

TEST_F(PatientCardTest, NewPatientFilledInTheCardIsInTheFileAfterClosing)
{
    // Opens the list on no particular patient; the appended row below becomes the current one.
    openData();
    dm->fdqMain->append();  // the main window's "add patient": the row is stored at once
    // The number is read right after append, since the test later looks the stored row up by it.
    const qint64 patient = dm->fdqMain->asInt(QStringLiteral("number"));
    // Built by hand rather than with openCard, which would call openData again and move the list
    // off the appended row.
    TfmDataEdit card(context);
    card.selectPage(TfmDataEdit::DataPage);
    card.show();  // a new patient's card is shown without waiting
    QApplication::processEvents();
    // It holds no transaction, so what other windows store meanwhile is durable at once.
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);

    typeInto(child<QLineEdit>(card, "dbedFAM1"), QStringLiteral("Смирнова"));
    typeInto(child<QLineEdit>(card, "dbedNAME1"), QStringLiteral("Ольга"));
    typeInto(child<QLineEdit>(card, "dbedNAME2"), QStringLiteral("Ивановна"));
    child<QComboBox>(card, "dbcbxSex1")->setCurrentText(QStringLiteral("ж"));
    typeInto(child<QComboBox>(card, "dbcbxCity1")->lineEdit(), QStringLiteral("Ржев"));
    // Eight digits, day then month then year, with no separators; the stored form expected below
    // is year-month-day.
    typeInto(child<QLineEdit>(card, "dbedDataBirthday"), QStringLiteral("20061958"));
    // A decimal comma is typed; the expected row has the number 72.5.
    typeInto(child<QLineEdit>(card, "dbedWeight"), QStringLiteral("72,5"));
    auto* mark = child<QComboBox>(card, "DBComboBoxEh1");
    // A new patient's mark starts on the empty entry; the expected row stores 0 once Home has
    // picked the first mark.
    EXPECT_EQ(mark->currentText(), QStringLiteral("пусто"));
    mark->setFocus();
    QTest::keyClick(mark, Qt::Key_Home);  // the first mark: "NB"
    // Fields on other tabs are filled too; one OK must store all three pages.
    card.selectPage(TfmDataEdit::DiagnosisPage);
    typeInto(child<QPlainTextEdit>(card, "dbmDs1"), QStringLiteral("Гипертоническая болезнь II стадии."));
    // The trailing comma and blank are typed on purpose; the expected list shows they are dropped
    // on storing.
    typeInto(child<QLineEdit>(card, "DBEdit1"), QStringLiteral("I11, E11, "));
    card.selectPage(TfmDataEdit::ConclusionPage);
    typeInto(child<QPlainTextEdit>(card, "dbmRecommend1"), QStringLiteral("Контроль АД через месяц."));
    close(card);

    EXPECT_FALSE(card.isVisible());
    // Still no transaction after closing: the store committed rather than leaving one open.
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    // The columns are selected in the same order as the expected list, so column i of one matches
    // entry i of the other.
    const QVariantList row = rows(QStringLiteral("select fam, name1, name2, sex, city, birthday, weight, mark, ds_main, "
                                                 "icd10s, conclusion, data_input from fmain where number=%1")
                                      .arg(patient))
                                 .value(0);
    const QVariantList expected = {QStringLiteral("Смирнова"),
                                   QStringLiteral("Ольга"),
                                   QStringLiteral("Ивановна"),
                                   QStringLiteral("ж"),
                                   QStringLiteral("Ржев"),
                                   QStringLiteral("1958-06-20"),
                                   72.5,
                                   0,
                                   QStringLiteral("Гипертоническая болезнь II стадии."),
                                   QStringLiteral("I11, E11"),  // the hand-typed trailing comma goes
                                   QStringLiteral("Контроль АД через месяц."),
                                   today()};
    // ASSERT first, so the loop never indexes past the end of a short row.
    ASSERT_EQ(row.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(row[i].toString(), expected[i].toString()) << "column " << i;
    // Filling and closing a correct card shows no message at all.
    EXPECT_TRUE(messages.shown.isEmpty()) << messageTexts().toStdString();
}

TEST_F(PatientCardTest, CaptionIsTheNameAndAgeAndTheCardReopensForTheNextPatient)
{
    // Exactly 47 years before today, so the age in the caption is 47 on whatever day the test
    // runs.
    const QString born = QDate::currentDate().addYears(-47).toString(QStringLiteral("yyyy-MM-dd"));
    const qint64 first = addPatient(QStringLiteral("Орлова"), QStringLiteral("birthday='%1'").arg(born));
    const qint64 second = addPatient(QStringLiteral("Белов"));
    auto card = openCard(first);
    // The first and middle names come from what addPatient stores by default, since only the
    // surname is passed.
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Орлова Анна Петровна, 47"));
    close(*card);

    // The same card object is reused: the list moves to the second patient and the card is shown
    // again, as the main window would reopen it.
    openData(second);
    card->show();
    QApplication::processEvents();
    // The caption carries no age part here, unlike the first patient's.
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Белов Анна Петровна"));
    typeInto(child<QLineEdit>(*card, "dbedContact1"), QStringLiteral("+7 900 000-00-00"));
    close(*card);
    // The phone typed in the reopened card went to the second patient and the first stays null, so
    // the card edits the row the list moved to.
    EXPECT_EQ(stored(second, QStringLiteral("phone")).toString(), QStringLiteral("+7 900 000-00-00"));
    EXPECT_TRUE(stored(first, QStringLiteral("phone")).isNull());
}

// One configuration of the three pick-list settings, given as raw comma-separated text, with the
// items each combo box should then hold.
struct PickListCase {
    const char* senders;
    const char* city;
    const char* outpatients;
    QStringList who;    // the referrer list
    QStringList towns;  // {"*"}: the built-in towns
    QStringList clinics;  // {"*"}: the built-in clinics
};

TEST_F(PatientCardTest, PickListsComeFromTheSettingsUntilTheFirstEmptyOne)
{
    const QStringList builtIn = {QStringLiteral("*")};
    // The cases show each setting split at commas with blanks trimmed and a trailing empty item
    // dropped, while an inner empty item stays; an empty or blank setting leaves its own list
    // empty and every later list built in, even when a later setting has text.
    const PickListCase cases[] = {
        {"Петров, Сидоров", "Тверь ,Ржев,", "Поликлиника №1", {"Петров", "Сидоров"}, {"Тверь", "Ржев"}, {"Поликлиника №1"}},
        {"Петров ,Сидоров,", "", "Поликлиника №1", {"Петров", "Сидоров"}, {}, builtIn},
        {"", "Тверь", "Поликлиника №1", {}, builtIn, builtIn},
        {"Петров,,Сидоров", "  ", "", {"Петров", "", "Сидоров"}, {}, builtIn},
    };
    // Data is opened once; each card is built fresh inside the loop after the settings are set,
    // and its lists are read without showing it.
    openData();
    for (const PickListCase& c : cases) {
        settings.Senders = QString::fromUtf8(c.senders);
        settings.City = QString::fromUtf8(c.city);
        settings.Outpatients = QString::fromUtf8(c.outpatients);
        TfmDataEdit card(context);
        const QString setting = settings.Senders + "|" + settings.City + "|" + settings.Outpatients;
        EXPECT_EQ(items(child<QComboBox>(card, "dbcbxWho1")), c.who) << setting.toStdString();
        const QStringList towns = items(child<QComboBox>(card, "dbcbxCity1"));
        const QStringList clinics = items(child<QComboBox>(card, "dbcbxOutpatients"));
        // The built-in towns are checked only loosely, by a minimum size and one known town.
        if (c.towns == builtIn)
            EXPECT_TRUE(towns.size() >= 5 && towns.contains(QStringLiteral("Тверь"))) << setting.toStdString();
        else
            EXPECT_EQ(towns, c.towns) << setting.toStdString();
        if (c.clinics == builtIn)
            EXPECT_EQ(clinics.size(), 24) << setting.toStdString();
        else
            EXPECT_EQ(clinics, c.clinics) << setting.toStdString();
    }
}

TEST_F(PatientCardTest, AgeButtonStoresTheAgeAndMakesPensionersOfBlankOccupationsOnly)
{
    struct Case {
        const char* sex;
        // With daysLater 1 the birthday falls one day after the anniversary, so that year of age
        // is not yet reached.
        int years;  // birthday this many years before today
        int daysLater;  // and this many days later
        const char* work;
        int age;
        const char* storedWork;
    };
    const Case cases[] = {
        {"ж", 61, 0, "", 61, "пенсионер"},
        {"ж", 61, 1, "  ", 60, "  "},  // the 61st birthday is tomorrow
        {"м", 61, 0, "", 61, ""},
        {"м", 66, 0, "", 66, "пенсионер"},
        {"м", 65, 0, "", 65, ""},
        {"ж", 70, 0, "предприниматель", 70, "предприниматель"},
    };
    QList<qint64> patients;
    for (const Case& c : cases) {
        const QDate born = QDate::currentDate().addYears(-c.years).addDays(c.daysLater);
        // age=5 is deliberately wrong for every case, so a correct stored age proves the button
        // recomputed it.
        patients << addPatient(QStringLiteral("Пациент"), QStringLiteral("sex='%1', work='%2', birthday='%3', age=5")
                                                               .arg(QString::fromUtf8(c.sex), QString::fromUtf8(c.work),
                                                                    born.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    for (const Case& c : cases) {
        // The index is the position of c in the array, taken by pointer difference, which matches
        // the order the patients were added in.
        const qint64 patient = patients[&c - cases];
        auto card = openCard(patient);
        child<QPushButton>(*card, "btnAgeCalc")->click();
        close(*card);
        // Labels a failure with the case's sex and years, since several cases share an expected
        // value.
        const QString label = QStringLiteral("%1 %2").arg(QString::fromUtf8(c.sex)).arg(c.years);
        EXPECT_EQ(stored(patient, QStringLiteral("age")).toInt(), c.age) << label.toStdString();
        EXPECT_EQ(stored(patient, QStringLiteral("work")).toString(), QString::fromUtf8(c.storedWork))
            << label.toStdString();
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messageTexts().toStdString();
}

TEST_F(PatientCardTest, AgeButtonWithoutARealBirthdayChangesNothing)
{
    const QString future = QDate::currentDate().addYears(3).toString(QStringLiteral("yyyy-MM-dd"));
    // No birthday, an impossible calendar day, and a date three years ahead.
    const QStringList birthdays = {QString(), QStringLiteral("2023-02-29"), future};
    QList<qint64> patients;
    for (const QString& birthday : birthdays)
        patients << addPatient(QStringLiteral("Пациент"), QStringLiteral("sex='ж', age=70, birthday='%1'").arg(birthday));
    for (int i = 0; i < birthdays.size(); ++i) {
        const QString& birthday = birthdays[i];
        const qint64 patient = patients[i];
        auto card = openCard(patient);
        // Cleared after opening, as a card opened on an impossible birthday already shows one
        // message of its own.
        messages.clear();
        child<QPushButton>(*card, "btnAgeCalc")->click();
        // Each click shows exactly one message.
        EXPECT_EQ(messages.shown.size(), 1) << birthday.toStdString();
        close(*card);
        // The age stays 70 and the occupation stays null: a woman of 70 is not made a pensioner
        // when her birthday cannot be used.
        EXPECT_EQ(stored(patient, QStringLiteral("age")).toInt(), 70) << birthday.toStdString();
        EXPECT_TRUE(stored(patient, QStringLiteral("work")).isNull()) << birthday.toStdString();
    }
}

TEST_F(PatientCardTest, BmiIsRoundedToHundredthsAndNeedsWeightAndHeight)
{
    const qint64 patient = addPatient(QStringLiteral("Козлов"));
    auto card = openCard(patient);
    typeInto(child<QLineEdit>(*card, "dbedHeght"), QStringLiteral("180"));
    typeInto(child<QLineEdit>(*card, "dbedWeight"), QStringLiteral("81"));
    child<QToolButton>(*card, "sbtnBMI")->click();
    // 81 / 1.80² = 81 / 3.24 = 25 exactly, shown without decimals.
    EXPECT_EQ(child<QLineEdit>(*card, "dbedBMI")->text(), QStringLiteral("25"));
    typeInto(child<QLineEdit>(*card, "dbedWeight"), QStringLiteral("95"));
    child<QToolButton>(*card, "sbtnBMI")->click();
    // 95 / 3.24 = 29.3209…, rounded to hundredths and shown with a decimal comma.
    EXPECT_EQ(child<QLineEdit>(*card, "dbedBMI")->text(), QStringLiteral("29,32"));

    // An empty height makes the button show one message and leaves the last computed BMI, which is
    // what closing stores.
    typeInto(child<QLineEdit>(*card, "dbedHeght"), QString());
    child<QToolButton>(*card, "sbtnBMI")->click();
    EXPECT_EQ(messages.shown.size(), 1);
    close(*card);
    EXPECT_DOUBLE_EQ(stored(patient, QStringLiteral("bmi")).toDouble(), 29.32);
}

TEST_F(PatientCardTest, CodesComeFromTheDictionaryMainFromTheFirstSentenceOrTheWholeText)
{
    // Names in upper, lower and mixed case; inserted out of order, read in order of names.
    exec(QStringLiteral("insert into icd (dstext, icdcode) values "
                        "('сахарный диабет 2 типа', 'E11'), ('Гипертоническая болезнь', 'I11'), "
                        "('ДИАБЕТ', 'E14'), ('ожирение', 'E66'), ('', 'Z00'), ('хроническая ишемия мозга', 'I67.8')"));
    // A code already stored, so the checks show the button replaces it.
    const qint64 patient = addPatient(QStringLiteral("Зайцева"), QStringLiteral("icd10='X99'"));
    // Opened straight on the diagnosis page, where the text and code fields are.
    auto card = openCard(patient, TfmDataEdit::DiagnosisPage);
    auto* codes = child<QToolButton>(*card, "sbtnICodes");

    // Leading blanks and odd letter case are typed on purpose. The main code comes from the first
    // sentence, up to the full stop, matched case-insensitively to the I11 name; the code list
    // comes from the whole text, in order of dictionary names: the I11 name, then "ДИАБЕТ" (found
    // inside "Сахарный диабет"), ожирение, сахарный диабет 2 типа; the dictionary entry with an
    // empty name matches nothing.
    typeInto(child<QPlainTextEdit>(*card, "dbmDs1"),
             QStringLiteral("  гипертоническая Болезнь III стадии. Сахарный диабет 2 типа, ожирение 1 ст."));
    codes->click();
    EXPECT_EQ(child<QLineEdit>(*card, "dbedICD1")->text(), QStringLiteral("I11"));
    // Codes are joined with a comma and a blank and carry no trailing separator.
    EXPECT_EQ(child<QLineEdit>(*card, "DBEdit1")->text(), QStringLiteral("I11, E14, E66, E11"));

    // Without a full stop the whole diagnosis is the main one.
    typeInto(child<QPlainTextEdit>(*card, "dbmDs1"), QStringLiteral("Хроническая ишемия мозга"));
    codes->click();
    // With no full stop the main code and the code list are the same single code.
    EXPECT_EQ(child<QLineEdit>(*card, "dbedICD1")->text(), QStringLiteral("I67.8"));
    EXPECT_EQ(child<QLineEdit>(*card, "DBEdit1")->text(), QStringLiteral("I67.8"));

    // An empty diagnosis changes nothing.
    typeInto(child<QPlainTextEdit>(*card, "dbmDs1"), QStringLiteral("   "));
    codes->click();
    // A blank diagnosis leaves both code fields as the previous click set them.
    EXPECT_EQ(child<QLineEdit>(*card, "DBEdit1")->text(), QStringLiteral("I67.8"));
    close(*card);
    EXPECT_EQ(stored(patient, QStringLiteral("icd10")).toString(), QStringLiteral("I67.8"));
    EXPECT_EQ(stored(patient, QStringLiteral("icd10s")).toString(), QStringLiteral("I67.8"));
    EXPECT_FALSE(child<QToolButton>(*card, "sbtnICD")->isEnabled());
}

TEST_F(PatientCardTest, MalformedBirthdayOpensTheCardWithOneMessageAndCanBeCorrected)
{
    // An impossible calendar day is stored directly, bypassing the card's checks.
    const qint64 patient = addPatient(QStringLiteral("Волков"), QStringLiteral("birthday='2023-02-29', age=1"));
    auto card = openCard(patient);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Волков Анна Петровна"));
    // Opening shows exactly one message, and it names the stored text of the bad birthday.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("2023-02-29")));

    auto* birthday = child<QLineEdit>(*card, "dbedDataBirthday");
    // The bad birthday does not lock the field; the user can type over it.
    EXPECT_FALSE(birthday->isReadOnly());
    const QDate corrected = QDate::currentDate().addYears(-30);
    // Typed as eight digits, day, month and year, the way the user enters dates.
    typeInto(birthday, corrected.toString(QStringLiteral("ddMMyyyy")));
    child<QPushButton>(*card, "btnAgeCalc")->click();
    close(*card);
    // Still only the message from opening: correcting the date, computing the age and closing add
    // none.
    EXPECT_EQ(messages.shown.size(), 1) << messageTexts().toStdString();
    EXPECT_EQ(stored(patient, QStringLiteral("birthday")).toString(), corrected.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(stored(patient, QStringLiteral("age")).toInt(), 30);
}

TEST_F(PatientCardTest, TypedNonDatesAreRefusedAndTheRestIsStored)
{
    const qint64 patient = addPatient(QStringLiteral("Соколов"), QStringLiteral("data_input='2020-01-10'"));
    // A day beyond any month, a leap day in a non-leap year, and too few digits.
    for (const QString& typed : {QStringLiteral("45132024"), QStringLiteral("29022023"), QStringLiteral("2024")}) {
        auto card = openCard(patient);
        // Cleared after opening so only messages from typing and closing are counted.
        messages.clear();
        typeInto(child<QLineEdit>(*card, "dbedDataInput"), typed);
        // The address includes the typed text, so each pass stores a different address and proves
        // that pass's store happened.
        typeInto(child<QLineEdit>(*card, "dbedADRESS1"), QStringLiteral("ул. Советская, ") + typed);
        close(*card);
        EXPECT_EQ(messages.shown.size(), 1) << typed.toStdString();
        // The refused date leaves the earlier stored date untouched, while the address on the next
        // check is stored in the same closing.
        EXPECT_EQ(stored(patient, QStringLiteral("data_input")).toString(), QStringLiteral("2020-01-10"));
        EXPECT_EQ(stored(patient, QStringLiteral("adress")).toString(), QStringLiteral("ул. Советская, ") + typed);
    }
}

TEST_F(PatientCardTest, CurrentDateButtonStampsTheUpdateDate)
{
    // An old update date, so a stored change proves the button's stamp reached the file.
    const qint64 patient = addPatient(QStringLiteral("Лебедев"), QStringLiteral("data_last='2019-05-05'"));
    auto card = openCard(patient);
    child<QToolButton>(*card, "sbtnCurrDate")->click();
    // The field shows the day as dd.MM.yyyy, while storage uses the fixture's today() form.
    EXPECT_EQ(child<QLineEdit>(*card, "dbedDataUpdate")->text(), QDate::currentDate().toString("dd.MM.yyyy"));
    close(*card);
    EXPECT_EQ(stored(patient, QStringLiteral("data_last")).toString(), today());
}

TEST_F(PatientCardTest, FailedStoreKeepsTheCardOpenWithTheTypedTextUntilGivenUp)
{
    const qint64 patient = addPatient(QStringLiteral("Новиков"));
    // The trigger refuses an update only when the surname is the failing one, so the store can be
    // made to fail and later succeed.
    exec(QStringLiteral("create trigger refuse before update on fmain when new.fam = 'Сбой' "
                        "begin select raise(abort, 'запись пациента отклонена'); end"));
    auto card = openCard(patient);
    typeInto(child<QLineEdit>(*card, "dbedContact1"), QStringLiteral("555-01-02"));
    typeInto(child<QLineEdit>(*card, "dbedFAM1"), QStringLiteral("Сбой"));
    messages.defaultAnswer = false;  // "close without saving?" No
    close(*card);

    // Two messages: the database's error, carrying the trigger's text, then the question about
    // closing without saving.
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].kind, widgets::ScriptedMessageService::Kind::Error);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("запись пациента отклонена")));
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("Изменения пациента не сохранены. Закрыть карточку без сохранения?"));
    // Answering No keeps the card open, and no transaction is left behind after the failure.
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    // Nothing of the refused row was stored, not even the phone typed before the surname.
    EXPECT_TRUE(stored(patient, QStringLiteral("phone")).isNull());
    EXPECT_EQ(stored(patient, QStringLiteral("fam")).toString(), QStringLiteral("Новиков"));
    // The typed phone is still in the field for the next attempt.
    EXPECT_EQ(child<QLineEdit>(*card, "dbedContact1")->text(), QStringLiteral("555-01-02"));

    // Nothing typed was lost: once the cause is gone the next closing stores it.
    exec(QStringLiteral("drop trigger refuse"));
    // Dropping the trigger alone would be enough; the surname is changed so the check below proves
    // the new text was stored.
    typeInto(child<QLineEdit>(*card, "dbedFAM1"), QStringLiteral("Новикова"));
    close(*card);
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(stored(patient, QStringLiteral("phone")).toString(), QStringLiteral("555-01-02"));
    EXPECT_EQ(stored(patient, QStringLiteral("fam")).toString(), QStringLiteral("Новикова"));
    // A successful store adds no message to the two from before.
    EXPECT_EQ(messages.shown.size(), 2);

    // Given up, the card closes and shows what the file holds.
    exec(QStringLiteral("create trigger refuse2 before update on fmain begin select raise(abort, 'отклонено'); end"));
    // The card is shown again on the same patient, who now has the stored values from the second
    // closing.
    card->show();
    QApplication::processEvents();
    typeInto(child<QLineEdit>(*card, "dbedFAM1"), QStringLiteral("Иной"));
    // "close without saving?" Yes.
    messages.defaultAnswer = true;
    close(*card);
    EXPECT_FALSE(card->isVisible());
    // After giving up, the list shows the stored surname, not the refused one, and holds no
    // pending edit.
    EXPECT_EQ(dm->fdqMain->asString(QStringLiteral("fam")), QStringLiteral("Новикова"));
    EXPECT_FALSE(dm->fdqMain->hasPendingChanges());
}

}  // namespace

namespace {

// A date typed into a date field and left by a command that takes no focus (a tool button
// moving the list) goes into its own row, or is refused with the date message.
TEST_F(PatientCardTest, DateTypedIsKeptWhenTheListMovesWithoutFocusChange)
{
    const qint64 first = addPatient(QStringLiteral("Андреев"), QStringLiteral("data_last='2024-01-01'"));
    addPatient(QStringLiteral("Борисов"), QStringLiteral("data_last='2024-01-01'"));
    openData(first);
    // A bare line edit outside any card, so only the binding's handling is tested.
    QLineEdit date;
    new DateFieldBinding(*dm->fdqMain, QStringLiteral("data_last"), &date, messages);
    struct Case {
        const char* typed;
        const char* stored;
        int messages;
    };
    // A valid day is stored; an impossible day shows one message and the value stored by the first
    // case stays.
    for (const Case& c : {Case{"06052024", "2024-05-06", 0}, Case{"30022024", "2024-05-06", 1}}) {
        // Moves back to the first patient each time, since the previous pass ended on the last
        // one.
        ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), first));
        // Focus and selection make the key clicks replace the whole field text.
        date.setFocus();
        date.selectAll();
        QTest::keyClicks(&date, QString::fromLatin1(c.typed));
        // Moving the list does not take focus from the field, so the binding has to hand the typed
        // date to the first patient's row before the move.
        dm->fdqMain->last();
        // Writes the pending changes, so the stored value checked next reflects what the binding
        // passed on.
        dm->fdqMain->applyUpdates();
        EXPECT_EQ(stored(first, QStringLiteral("data_last")).toString(), QString::fromLatin1(c.stored)) << c.typed;
        EXPECT_EQ(messages.shown.size(), c.messages) << messageTexts().toStdString();
        // Cleared so the next case counts only its own messages.
        messages.clear();
    }
}

}  // namespace
