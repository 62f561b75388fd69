/*
 * Tests four small record windows against the fixture database: the parameter-names editor, the
 * history text window, the calendar picker and the single-record text view. Each test adds
 * patients or records through the fixture and opens one patient's data. It then builds the window
 * on the shared context and drives it by looking up child widgets by object name. Results are
 * checked on widget text, the clipboard, the stored values and the connection's transaction depth.
 * The helpers pump the event queue after each action, so slots have run before any expectation is
 * checked.
 */
#include "core/dates.h"
#include "record/calendarshow.h"
#include "record/fixture.h"
#include "record/paramnames.h"
#include "record/textfieldshow.h"
#include "record/textview.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

using namespace recordtest;

namespace {

// Processing events after show lets the window's show-time handlers fill its widgets before the
// test reads them.
void show(QWidget& window)
{
    window.show();
    QApplication::processEvents();
}

// A failed ASSERT here leaves only this helper, so the calling test goes on. The button name is
// streamed so the failure says which button was disabled.
void click(const QWidget& window, const char* button)
{
    auto* b = child<QToolButton>(window, button);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
    QApplication::processEvents();
}

using ParameterNamesTest = RecordTest;

// Shows that names are kept per patient: after the rename, the other patient still has the default
// "ЛП" in p4_.
TEST_F(ParameterNamesTest, ShowsTheTenNamesAndStoresARenamedOneOnExit)
{
    const qint64 patient = addPatient(QStringLiteral("Егоров"));
    const qint64 other = addPatient(QStringLiteral("Фомин"));
    openData(patient);
    TfmPrmNameEdit window(context);
    show(window);
    QStringList names;
    // The fields are named EditP_1 to EditP_10; the name is converted to Latin-1 because child
    // takes a C string.
    for (int i = 1; i <= 10; ++i)
        names << child<QLineEdit>(window, QStringLiteral("EditP_%1").arg(i).toLatin1().constData())->text();
    EXPECT_EQ(names, QStringList({"АДс", "АДд", "ЧСС", "ЛП", "КДР", "ФВЛЖ", "QTc", "GAD7", "PHQ9", "PSS"}));
    // Depth 1 means showing the window opened a transaction; pressing BitBtn1 ends it, as the
    // later depth 0 shows.
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 1);

    typeInto(child<QLineEdit>(window, "EditP_4"), QStringLiteral("Глюкоза"));
    child<QPushButton>(window, "BitBtn1")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    EXPECT_EQ(stored(patient, QStringLiteral("p4_")).toString(), QStringLiteral("Глюкоза"));
    EXPECT_EQ(stored(other, QStringLiteral("p4_")).toString(), QStringLiteral("ЛП"));
}

// With an outer transaction already open, closing without BitBtn1 leaves the depth at 1. Rolling
// back that outer transaction discards the typed "САД", so p1_ is back at "АДс".
TEST_F(ParameterNamesTest, OpenedInsideAnotherWindowItsChangesFollowThatWindowsFate)
{
    const qint64 patient = addPatient(QStringLiteral("Егоров"));
    openData(patient);
    dm->myFDConnection1.startTransaction();  // the diary's own transaction
    {
        TfmPrmNameEdit window(context);
        show(window);
        typeInto(child<QLineEdit>(window, "EditP_1"), QStringLiteral("САД"));
        window.close();
    }
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 1);
    dm->myFDConnection1.rollback();
    EXPECT_EQ(stored(patient, QStringLiteral("p1_")).toString(), QStringLiteral("АДс"));
}

class HistoryWindowTest : public RecordTest {
protected:
    void SetUp() override
    {
        // The second argument is an SQL assignment fragment; char(10) puts a real newline between
        // the two history lines.
        patient = addPatient(QStringLiteral("Павлова"),
                             QStringLiteral("ar_hyst='Болеет с 2010 года.' || char(10) || 'Ухудшение весной.', "
                                            "morbi_hyst='Росла и развивалась нормально.'"));
        openData(patient);
        window = std::make_unique<TfmTextFieldShow>(context);
        show(*window);
        // The editor is owned by window, so this pointer is only valid while the fixture holds the
        // window.
        history = child<QPlainTextEdit>(*window, "dbmHyst1");
    }

    qint64 patient = 0;
    std::unique_ptr<TfmTextFieldShow> window;
    QPlainTextEdit* history = nullptr;
};

TEST_F(HistoryWindowTest, CopiesTheWholeTextOrTheSelection)
{
    EXPECT_EQ(child<QPlainTextEdit>(*window, "dbmLife1")->toPlainText(), QStringLiteral("Росла и развивалась нормально."));
    click(*window, "tbtnCopyAll");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Болеет с 2010 года.\nУхудшение весной."));

    QTextCursor cursor = history->textCursor();
    // "Болеет с " is 9 characters, so position 9 is the start of "2010". "2010 года." fills 9 to
    // 18, the newline is 19 and "Ухудшение" fills 20 to 28. The selection 9 to 29 therefore holds
    // 20 characters.
    cursor.setPosition(9);
    cursor.setPosition(29, QTextCursor::KeepAnchor);  // across the line break
    history->setTextCursor(cursor);
    click(*window, "tbtnCopyToBuffer");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2010 года.\nУхудшение"));
}

TEST_F(HistoryWindowTest, PastesAtTheCaretPostsTheRowAndExitStoresIt)
{
    QApplication::clipboard()->setText(QStringLiteral("Жалобы на одышку. "));
    QTextCursor cursor = history->textCursor();
    cursor.setPosition(0);
    history->setTextCursor(cursor);
    click(*window, "tbtnCopyFromBuffer");
    const QString expected = QStringLiteral("Жалобы на одышку. Болеет с 2010 года.\nУхудшение весной.");
    EXPECT_EQ(history->toPlainText(), expected);
    // Browse right after the paste shows the paste posts the row instead of leaving it in edit.
    EXPECT_EQ(dm->fdqMain->state(), data::Dataset::State::Browse);

    // With an empty clipboard the paste changes neither the text nor the dataset state.
    QApplication::clipboard()->clear();
    click(*window, "tbtnCopyFromBuffer");
    EXPECT_EQ(history->toPlainText(), expected);
    EXPECT_EQ(dm->fdqMain->state(), data::Dataset::State::Browse);

    click(*window, "tbtnExit");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    EXPECT_EQ(stored(patient, QStringLiteral("ar_hyst")).toString(), expected);
}

TEST_F(HistoryWindowTest, ClosingOtherwiseStoresNothingButEndsItsTransactionAndKeepsTheEdit)
{
    typeInto(history, QStringLiteral("Новая история"));
    // reject ends the window's transaction without writing: the table keeps the old history while
    // the dataset field still holds the typed text.
    window->reject();
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    EXPECT_EQ(stored(patient, QStringLiteral("ar_hyst")).toString(), QStringLiteral("Болеет с 2010 года.\nУхудшение весной."));
    EXPECT_EQ(dm->fdqMain->asString(QStringLiteral("ar_hyst")), QStringLiteral("Новая история"));
}

TEST_F(HistoryWindowTest, FailedExitKeepsTheWindowOpenAndCanBeRetried)
{
    // The trigger aborts any fmain update that sets ar_hyst to 'Сбой', so the store at exit fails
    // with this message.
    exec(QStringLiteral("create trigger refuse before update on fmain when new.ar_hyst = 'Сбой' "
                        "begin select raise(abort, 'история отклонена'); end"));
    typeInto(history, QStringLiteral("Сбой"));
    click(*window, "tbtnExit");
    EXPECT_TRUE(window->isVisible());
    // Exactly one message must appear for the failed store.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("история отклонена")));

    // With the trigger gone, the same exit button must now store and close, showing the failure
    // left no broken state.
    exec(QStringLiteral("drop trigger refuse"));
    typeInto(history, QStringLiteral("Исправлено"));
    click(*window, "tbtnExit");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    EXPECT_EQ(stored(patient, QStringLiteral("ar_hyst")).toString(), QStringLiteral("Исправлено"));
}

using CalendarTest = RecordTest;

TEST_F(CalendarTest, StartsAtTodayAndHandsBackTheChosenDateAsStoredText)
{
    TfmCalendarShow window(context);
    show(window);
    // GetDate gives the date as yyyy-MM-dd text, while Panel4 shows it through core::shownDate.
    EXPECT_EQ(window.GetDate(), today());
    EXPECT_EQ(child<QLabel>(window, "Panel4")->text(), core::shownDate(today()));
    auto* calendar = child<QCalendarWidget>(window, "Calendar1");
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);

    struct Step {
        const char* spin;
        const char* button;
        const char* date;
        const char* month;
        const char* year;
    };
    // Each step starts from the previous date. Moving 31 Jan 2024 a month up clamps to 29 Feb,
    // because 2024 is a leap year, and March keeps the 29. A year down gives 29 Mar 2023, a month
    // down clamps to 28 Feb 2023, and a year up keeps 28 Feb 2024.
    calendar->setSelectedDate(QDate(2024, 1, 31));
    const Step steps[] = {
        {"SpinButton1", "UpButton", "2024-02-29", "февраль", "2024"},
        {"SpinButton1", "UpButton", "2024-03-29", "март", "2024"},
        {"SpinButton2", "DownButton", "2023-03-29", "март", "2023"},
        {"SpinButton1", "DownButton", "2023-02-28", "февраль", "2023"},
        {"SpinButton2", "UpButton", "2024-02-28", "февраль", "2024"},
    };
    for (const Step& s : steps) {
        // The up and down tool buttons are looked up inside each spin widget, not on the window.
        child<QToolButton>(*child<QWidget>(window, s.spin), s.button)->click();
        EXPECT_EQ(window.GetDate(), QString::fromLatin1(s.date));
        EXPECT_EQ(child<QLabel>(window, "Panel4")->text(), core::shownDate(QString::fromLatin1(s.date)));
        // The month names are Cyrillic, so they are decoded as UTF-8; the dates and years are
        // plain digits.
        EXPECT_EQ(child<QLabel>(window, "Panel2")->text(), QString::fromUtf8(s.month));
        EXPECT_EQ(child<QLabel>(window, "Panel3")->text(), QString::fromLatin1(s.year));
    }

    // Picking a day moves the month panels; the date panel follows on a double click.
    calendar->setSelectedDate(QDate(2024, 12, 25));
    EXPECT_EQ(child<QLabel>(window, "Panel2")->text(), QStringLiteral("декабрь"));
    // Selecting a day alone leaves Panel4 at the last stepped date, 28.02.2024.
    EXPECT_EQ(child<QLabel>(window, "Panel4")->text(), QStringLiteral("28.02.2024"));
    // Emitting activated stands in for the double click that updates Panel4.
    emit calendar->activated(calendar->selectedDate());
    EXPECT_EQ(child<QLabel>(window, "Panel4")->text(), QStringLiteral("25.12.2024"));
    calendar->setSelectedDate(QDate(2024, 3, 7));
    // GetDate follows the calendar's selection even though Panel4 was not updated.
    EXPECT_EQ(window.GetDate(), QStringLiteral("2024-03-07"));

    // Shown again later, it starts at today once more.
    window.hide();
    show(window);
    EXPECT_EQ(window.GetDate(), today());
}

class TextViewTest : public RecordTest {
protected:
    void SetUp() override
    {
        patient = addPatient(QStringLiteral("Крылов"));
        // The text has CR LF line ends, so the tests can check both joining and that an unchanged
        // store keeps them.
        record = addRecord(patient, QStringLiteral("2024-05-17"), QStringLiteral("АД 150/90,\r\nпульс 78.\r\n"));
        openData(patient);
        // If this fatal check fails in SetUp, gtest skips the test body; the data cursor must sit
        // on this record for TfmShow.
        ASSERT_TRUE(dm->fdqData->locate(QStringLiteral("number1"), record));
    }
    QString storedText() const
    {
        // Reads the table directly, bypassing the dataset, to see what is really stored.
        return scalar(QStringLiteral("select text1 from fdata where number1=%1").arg(record)).toString();
    }

    qint64 patient = 0;
    qint64 record = 0;
};

TEST_F(TextViewTest, JoinedLinesAreStoredWhenTheWindowCloses)
{
    TfmShow window(context);
    show(window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Крылов Анна Петровна   17.05.2024"));
    EXPECT_TRUE(child<QToolButton>(window, "tbtnSaveToWord")->isEnabled());

    // Joining replaces the inner CR LF with a space and drops the trailing one.
    click(window, "tbtnDelHyph");
    EXPECT_EQ(child<QPlainTextEdit>(window, "DBMemo1")->toPlainText(), QStringLiteral("АД 150/90, пульс 78."));
    click(window, "tbtnCopyAll");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("АД 150/90, пульс 78."));
    click(window, "tbtnExit");
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    EXPECT_EQ(storedText(), QStringLiteral("АД 150/90, пульс 78."));
}

TEST_F(TextViewTest, StoreWritesTheTypedTextIntoTheRecord)
{
    TfmShow window(context);
    show(window);
    click(window, "tbtnSaveToDB");  // unchanged: the record keeps its CR LF line ends
    EXPECT_EQ(dm->fdqData->asString(QStringLiteral("text1")), QStringLiteral("АД 150/90,\r\nпульс 78.\r\n"));
    auto* memo = child<QPlainTextEdit>(window, "DBMemo1");
    typeInto(memo, QStringLiteral("Рекомендовано: ЭКГ"));
    click(window, "tbtnSaveToDB");
    EXPECT_EQ(dm->fdqData->asString(QStringLiteral("text1")), QStringLiteral("Рекомендовано: ЭКГ"));
    window.close();
    EXPECT_EQ(storedText(), QStringLiteral("Рекомендовано: ЭКГ"));
    // One row in fdata shows storing updated the record in place instead of adding one.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata")).toInt(), 1);
}

}  // namespace
