/*
 * GUI tests of the patient diary window, run through the DiaryTest fixture on a scratch SQLite
 * file. Each test seeds patients and records with addPatient, addRecordOf and exec, then opens the
 * window with openDiary. It drives the widgets by clicks, keys, mouse events or direct model
 * calls, and closes with closeDiary. Stored values are checked with rows and scalar after the
 * close, because several tests show that edits reach the file then. Message boxes, file dialogs
 * and opened documents are scripted and recorded by the fixture's messages, files and desktop
 * objects, so every prompt can be answered and counted.
 */
#include "record/fixture_diary.h"

#include "core/recordkinds.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

using namespace diarytest;
using recordtest::today;
using recordtest::typeInto;

namespace {

// Returns the first visible QLineEdit under the grid's viewport, or nullptr when no cell editor is
// open. typeInCell therefore works only with delegates whose editor is a QLineEdit.
QLineEdit* openEditorOf(QTableView* grid)
{
    // findChildren searches recursively, and editors left hidden by earlier edits are skipped by
    // the isVisible test.
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Types into one cell of a grid the way a person does: start editing, type, press Enter.
void typeInCell(QTableView* grid, int row, int column, const QString& text, bool pressEnter = true)
{
    // Making the cell current comes first. The grid may already open its editor on that, and
    // edit() is only called when no visible editor turned up.
    const QModelIndex index = grid->model()->index(row, column);
    grid->setCurrentIndex(index);  // some grids start editing on this alone
    QLineEdit* editor = openEditorOf(grid);
    if (!editor) {
        grid->edit(index);
        editor = openEditorOf(grid);
    }
    // An ASSERT inside a void helper returns from typeInCell only, so the calling test goes on and
    // its later checks report the failure.
    ASSERT_NE(editor, nullptr);
    typeInto(editor, text);
    // With pressEnter false the typed text stays uncommitted in the open editor, which the
    // close-while-typing test depends on.
    if (pressEnter)
        QTest::keyClick(editor, Qt::Key_Return);
    // Lets the commit, the value check and any refusal message run before the caller inspects the
    // grid or messages.
    QApplication::processEvents();
}

QString rowLabel(QTableView* grid, int row)
{
    // The vertical header of a value grid carries the patient's parameter names, one per row.
    return grid->model()->headerData(row, Qt::Vertical).toString();
}

}  // namespace

// The visit of the day: a new record in an empty diary, text, comment and values typed,
// the window closed; everything is in the file and the patient is stamped.
TEST_F(DiaryTest, AddedRecordWithTextAndValuesIsStoredOnClose)
{
    // The extra text sets fmain columns: a blank p3_ leaves row 2 of the second value grid
    // unlabelled (checked below), and an old data_last lets the stamp to today be seen.
    const qint64 patient = addPatient(QStringLiteral("Иванова"), QStringLiteral("p3_='', birthday='1960-03-15', data_last='2020-01-01'"));
    openDiary(patient);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Иванова Анна Петровна, ")));
    EXPECT_EQ(child<QLabel>("lblRecordCount")->text(), QStringLiteral("Записи: 0"));

    // A new record's kind is "inform", and the count label moves from 0 to 1.
    click("tbtnAddRec21");
    EXPECT_EQ(shownColumn(QStringLiteral("type1")), QStringList{QStringLiteral("inform")});
    EXPECT_EQ(child<QLabel>("lblRecordCount")->text(), QStringLiteral("Записи: 1"));

    typeInto(window->dbmDiary2, QStringLiteral("Жалоб нет. АД в норме."));
    typeInto(window->dbedComment2, QStringLiteral("плановый"));
    // Row mapping shown by the stored checks: DBVertGridEh2 rows 0 and 2 land in p1 and p3, and
    // DBVertGridEh1 rows 4 and 0 land in p10 and p6.
    typeInCell(window->DBVertGridEh2, 0, 0, QStringLiteral("135"));
    // The comma decimal "72,5" is accepted and stored as 72.5.
    typeInCell(window->DBVertGridEh2, 2, 0, QStringLiteral("72,5"));
    typeInCell(window->DBVertGridEh1, 4, 0, QStringLiteral("12"));
    // Text that is no number is refused with a message, so p6 stays null in the stored row.
    typeInCell(window->DBVertGridEh1, 0, 0, QStringLiteral("шестьдесят"));  // refused
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("не является числом")));

    // A blank parameter name gives an unlabelled row; the others carry the patient's names.
    EXPECT_EQ(rowLabel(window->DBVertGridEh2, 0), QStringLiteral("АДс"));
    EXPECT_EQ(rowLabel(window->DBVertGridEh2, 2), QString());
    EXPECT_EQ(rowLabel(window->DBVertGridEh1, 4), QStringLiteral("PSS"));

    closeDiary();
    // Closing leaves no transaction open on the shared connection, and the fixture's showAll
    // counter must read exactly one.
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    EXPECT_EQ(showAllCalls, 1);

    const auto stored = rows(QStringLiteral("select type1, dateinvest, text1, test, p1, p3, p6, p10 from fdata "
                                            "where number=%1").arg(patient));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), QStringLiteral("inform"));
    EXPECT_EQ(stored[0][1].toString(), today());
    EXPECT_EQ(stored[0][2].toString(), QStringLiteral("Жалоб нет. АД в норме."));
    EXPECT_EQ(stored[0][3].toString(), QStringLiteral("плановый"));
    EXPECT_DOUBLE_EQ(stored[0][4].toDouble(), 135.0);
    EXPECT_DOUBLE_EQ(stored[0][5].toDouble(), 72.5);
    EXPECT_TRUE(stored[0][6].isNull());
    EXPECT_DOUBLE_EQ(stored[0][7].toDouble(), 12.0);
    // The patient's data_last moves from 2020-01-01 to today once a record is stored.
    EXPECT_EQ(scalar(QStringLiteral("select data_last from fmain where number=%1").arg(patient)).toString(), today());
}

TEST_F(DiaryTest, TypedDatesThatAreNoDatesAreRefused)
{
    const qint64 patient = addPatient(QStringLiteral("Смирнов"));
    const qint64 key = addRecordOf(patient, QStringLiteral("2024-05-10"), QStringLiteral("ecg"));
    openDiary(patient);

    // Typed dates are day-month-year digits. 45132024 has day 45 and month 13, 29022023 is 29
    // February of a non-leap year, and 1005 is not the eight-digit form. Each must be refused
    // alone.
    for (const char* typed : {"45132024", "29022023", "1005"}) {
        messages.clear();
        typeInCell(window->pDBGridEh1, 0, 0, QString::fromLatin1(typed));
        ASSERT_EQ(messages.shown.size(), 1) << typed;
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("не является правильной датой"))) << typed;
        // After a refusal the record keeps its old date 2024-05-10.
        EXPECT_EQ(dm->fdqData->asString(QStringLiteral("dateinvest")), QStringLiteral("2024-05-10")) << typed;
    }
    messages.clear();
    // 2024 is a leap year, so 29022024 passes silently and is stored as 2024-02-29.
    typeInCell(window->pDBGridEh1, 0, 0, QStringLiteral("29022024"));
    EXPECT_TRUE(messages.shown.isEmpty());
    closeDiary();
    EXPECT_EQ(scalar(QStringLiteral("select dateinvest from fdata where number1=%1").arg(key)).toString(),
              QStringLiteral("2024-02-29"));
}

// Every entry of the filter selects its own kind, and only this patient's records.
TEST_F(DiaryTest, FilterShowsExactlyTheChosenKind)
{
    const qint64 patient = addPatient(QStringLiteral("Кузнецов"));
    const qint64 other = addPatient(QStringLiteral("Попов"));
    // One record per kind, dated 2024-01-01, 2024-01-02 and on; the day is padded to two digits,
    // so i = 9 gives "10".
    for (int i = 0; i < core::kRecordKindCount; ++i)
        addRecordOf(patient, QStringLiteral("2024-01-%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                  QString::fromLatin1(core::recordKind(i).code));
    // The other patient's rh record must never appear in this patient's list.
    addRecordOf(other, QStringLiteral("2024-02-01"), QStringLiteral("rh"));
    openDiary(patient);

    auto* filter = child<QComboBox>("DBComboBoxEh2");
    // One filter entry per kind plus the all-records entry, which is selected when the window
    // opens.
    ASSERT_EQ(filter->count(), core::kRecordKindCount + 1);
    EXPECT_EQ(filter->currentText(), QStringLiteral("все записи"));

    filter->setCurrentIndex(filter->findText(QStringLiteral("лучевая Ds")));
    EXPECT_EQ(shownColumn(QStringLiteral("type1")), QStringList{QStringLiteral("rh")});
    EXPECT_EQ(child<QLabel>("lblRecordCount")->text(), QStringLiteral("Записи: 1"));

    // Entry i is expected to select recordKind(i) alone, so the entries must stay in kind order.
    for (int i = 0; i < core::kRecordKindCount; ++i) {
        filter->setCurrentIndex(i);
        EXPECT_EQ(shownColumn(QStringLiteral("type1")), QStringList{QString::fromLatin1(core::recordKind(i).code)});
    }
    filter->setCurrentIndex(core::kAllRecordsIndex);
    // All records shows every kind once; the other patient's record is still excluded.
    EXPECT_EQ(shownColumn(QStringLiteral("type1")).size(), core::kRecordKindCount);
}

// One direction flag for both buttons: the first click of either is ascending, every further
// click of either reverses. Sorting also drops a kind filter.
TEST_F(DiaryTest, SortButtonsShareOneDirection)
{
    const qint64 patient = addPatient(QStringLiteral("Волков"));
    addRecordOf(patient, QStringLiteral("2024-03-01"), QStringLiteral("ecg"));
    addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("us"));
    addRecordOf(patient, QStringLiteral("2024-02-01"), QStringLiteral("advice"));
    openDiary(patient);
    // Index 2 narrows the list to the single ecg record.
    child<QComboBox>("DBComboBoxEh2")->setCurrentIndex(2);  // ЭКГ only
    ASSERT_EQ(shownColumn(QStringLiteral("type1")).size(), 1);

    // The first click sorts by type ascending (advice, ecg, us) and resets the filter to all
    // records.
    click("tbtnSortType");
    EXPECT_EQ(shownColumn(QStringLiteral("type1")),
              (QStringList{QStringLiteral("advice"), QStringLiteral("ecg"), QStringLiteral("us")}));
    EXPECT_EQ(child<QComboBox>("DBComboBoxEh2")->currentIndex(), core::kAllRecordsIndex);

    // The first date click comes out descending, because the shared flag was already used by the
    // type click and reverses.
    click("tbtnSortDate");
    EXPECT_EQ(shownColumn(QStringLiteral("dateinvest")),
              (QStringList{QStringLiteral("2024-03-01"), QStringLiteral("2024-02-01"), QStringLiteral("2024-01-01")}));

    click("tbtnSortDate");
    EXPECT_EQ(shownColumn(QStringLiteral("dateinvest")).first(), QStringLiteral("2024-01-01"));
    // The third click turns ascending again, and the flag reads true.
    EXPECT_TRUE(window->IsASCSort2);

    // The flag outlives the showing; the list itself starts newest first again.
    closeDiary();
    // After reopening, the dates start newest first while the flag is still true. The next type
    // click flips it to descending, so "us" leads.
    openDiary(patient);
    EXPECT_EQ(shownColumn(QStringLiteral("dateinvest")).first(), QStringLiteral("2024-03-01"));
    click("tbtnSortType");
    EXPECT_EQ(shownColumn(QStringLiteral("type1")).first(), QStringLiteral("us"));
}

// A click on a column title sorts the shown records by it and keeps the kind filter.
TEST_F(DiaryTest, TitleClickSortsTheShownRecords)
{
    const qint64 patient = addPatient(QStringLiteral("Егоров"));
    addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("ecg"));
    addRecordOf(patient, QStringLiteral("2024-03-01"), QStringLiteral("ecg"));
    addRecordOf(patient, QStringLiteral("2024-02-01"), QStringLiteral("us"));
    openDiary(patient);
    child<QComboBox>("DBComboBoxEh2")->setCurrentIndex(2);  // ЭКГ only
    QHeaderView* header = window->pDBGridEh1->horizontalHeader();
    const auto clickTitle = [header](int section) {
        // Five pixels into section 0 keeps the click off the section border, so it sorts instead
        // of resizing.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
        QApplication::processEvents();
    };

    // The first title click's direction is not fixed. The test only needs two clicks to give the
    // two opposite orders of the two filtered ecg dates, with the us record left out.
    QStringList orders;
    for (int i = 0; i < 2; ++i) {
        clickTitle(0);
        orders << shownColumn(QStringLiteral("dateinvest")).join(QLatin1Char(' '));
    }
    const QStringList both{QStringLiteral("2024-01-01 2024-03-01"), QStringLiteral("2024-03-01 2024-01-01")};
    EXPECT_NE(orders[0], orders[1]);
    for (const QString& order : orders)
        EXPECT_TRUE(both.contains(order)) << order.toStdString();
    // Sorting by title keeps the kind filter at index 2, unlike the sort buttons.
    EXPECT_EQ(child<QComboBox>("DBComboBoxEh2")->currentIndex(), 2);
}

TEST_F(DiaryTest, DuplicateKeepsTheSourceRecord)
{
    // data_last starts old, so the stamp to today shows the copy counts as new work.
    const qint64 patient = addPatient(QStringLiteral("Соколов"), QStringLiteral("data_last='2020-01-01'"));
    addRecordOf(patient, QStringLiteral("2024-06-01"), QStringLiteral("advice"));
    const qint64 source = addRecordOf(patient, QStringLiteral("2020-01-15"), QStringLiteral("ecg"), QStringLiteral("ритм синусовый"));
    // Extra columns are filled so the copy can be checked to carry them all.
    exec(QStringLiteral("update fdata set p1=120, test='покой', file_pic='ecg1.jpg' where number1=%1").arg(source));
    addRecordOf(patient, QStringLiteral("2019-01-01"), QStringLiteral("us"));
    openDiary(patient);
    // The record to duplicate must be the current one when the button is clicked.
    ASSERT_TRUE(dm->fdqData->locate(QStringLiteral("number1"), source));

    click("tbtnDouble1");
    // In the date-descending list the copy sits beside its source, giving two 2020-01-15 rows.
    EXPECT_EQ(shownColumn(QStringLiteral("dateinvest")),
              (QStringList{QStringLiteral("2024-06-01"), QStringLiteral("2020-01-15"), QStringLiteral("2020-01-15"),
                           QStringLiteral("2019-01-01")}));
    // The current row moves to the copy, which has its own key.
    EXPECT_NE(dm->fdqData->asInt(QStringLiteral("number1")), source);
    closeDiary();

    // number1 is left out of the compared columns; everything else of the two rows must be equal.
    const auto copies = rows(QStringLiteral("select number, type1, text1, p1, test, file_pic from fdata "
                                            "where dateinvest='2020-01-15' order by number1"));
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0], copies[1]);
    EXPECT_EQ(scalar(QStringLiteral("select data_last from fmain where number=%1").arg(patient)).toString(), today());
}

TEST_F(DiaryTest, DeleteAsksFirst)
{
    const qint64 patient = addPatient(QStringLiteral("Лебедев"));
    addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("ecg"));
    openDiary(patient);

    // The first answer is no: the question is asked once and the record stays.
    messages.answers = {false};
    click("tbtnDeleteRec21");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Удалить?")});
    EXPECT_EQ(shownColumn(QStringLiteral("type1")).size(), 1);

    messages.answers = {true};
    click("tbtnDeleteRec21");
    EXPECT_TRUE(shownColumn(QStringLiteral("type1")).isEmpty());
    closeDiary();
    // The count covers the whole table, and the seeded record was its only row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata")).toInt(), 0);
}

TEST_F(DiaryTest, SendToConclusionReplacesItWithTheRecordText)
{
    const qint64 patient = addPatient(QStringLiteral("Морозов"), QStringLiteral("conclusion='старое'"));
    openDiary(patient);
    // An empty diary sends nothing and keeps the old conclusion.
    click("tbtnSendToConcl2");
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(dm->fdqMain->asString(QStringLiteral("conclusion")), QStringLiteral("старое"));

    click("tbtnAddRec21");
    typeInto(window->dbmDiary2, QStringLiteral("Стенокардия напряжения"));
    QTextCursor cursor = window->dbmDiary2->textCursor();
    cursor.setPosition(0);
    // Positions 0 to 11 select the first word "Стенокардия", 11 letters long.
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    window->dbmDiary2->setTextCursor(cursor);
    click("tbtnSendToConcl2");
    // The selection goes to the clipboard, yet the conclusion gets the record's whole text, as
    // checked after closing.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Стенокардия"));
    closeDiary();
    EXPECT_EQ(scalar(QStringLiteral("select conclusion from fmain where number=%1").arg(patient)).toString(),
              QStringLiteral("Стенокардия напряжения"));
}

TEST_F(DiaryTest, HistoryGoesInFrontOfTheTextEachTime)
{
    // A history made only of spaces counts as absent and gives the warning below.
    const qint64 blank = addPatient(QStringLiteral("Новиков"), QStringLiteral("ar_hyst='  '"));
    const qint64 patient = addPatient(QStringLiteral("Федоров"), QStringLiteral("ar_hyst='ИБС с 2015 г.'"));
    addRecordOf(blank, QStringLiteral("2024-01-01"), QStringLiteral("advice"), QStringLiteral("Жалоб нет"));
    const qint64 key = addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("advice"), QStringLiteral("Жалоб нет"));

    openDiary(blank);
    click("tbtnPasteHistory");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Запись истории болезни пациента отсутствует!")});
    EXPECT_EQ(window->dbmDiary2->toPlainText(), QStringLiteral("Жалоб нет"));
    closeDiary();

    openDiary(patient);
    click("tbtnPasteHistory");
    // Each paste puts "1. ", the history and CRLF in front of the current text, so two pastes
    // leave two copies ahead of "Жалоб нет".
    click("tbtnPasteHistory");
    closeDiary();
    EXPECT_EQ(scalar(QStringLiteral("select text1 from fdata where number1=%1").arg(key)).toString(),
              QStringLiteral("1. ИБС с 2015 г.\r\n1. ИБС с 2015 г.\r\nЖалоб нет"));
}

TEST_F(DiaryTest, CurrentTreatmentBecomesANewRecord)
{
    // Each case holds a patient key, the expected text of the new drug record and the expected
    // count of messages.
    struct Case {
        qint64 patient;
        const char* text;
        int warnings;
    };
    // A cure with text becomes that text plus CRLF without a warning. A cure of one space gives an
    // empty text and one warning, but the record is still made.
    const QList<Case> cases{
        {addPatient(QStringLiteral("Павлов"), QStringLiteral("cure='Аспирин 100 мг'")), "Аспирин 100 мг\r\n", 0},
        {addPatient(QStringLiteral("Титов"), QStringLiteral("cure=' '")), "", 1},
    };
    for (const Case& c : cases)
        addRecordOf(c.patient, QStringLiteral("2030-01-01"), QStringLiteral("advice"));  // stays on top of the list
    for (const Case& c : cases) {
        messages.clear();
        openDiary(c.patient);
        click("tbtnAddPharm");
        EXPECT_EQ(messages.shown.size(), c.warnings) << c.patient;
        EXPECT_EQ(dm->fdqData->asString(QStringLiteral("type1")), QStringLiteral("drug")) << c.patient;
        closeDiary();
        const auto stored =
            rows(QStringLiteral("select text1, dateinvest from fdata where number=%1 and type1='drug'").arg(c.patient));
        ASSERT_EQ(stored.size(), 1) << c.patient;
        EXPECT_EQ(stored[0][0].toString(), QString::fromUtf8(c.text)) << c.patient;
        EXPECT_EQ(stored[0][1].toString(), today());
    }
}

// Join lines, clear and undo, and the memo's own clipboard menu.
TEST_F(DiaryTest, TextCommandsWorkOnTheRecordText)
{
    const qint64 patient = addPatient(QStringLiteral("Орлов"));
    // Leading and trailing spaces, a CRLF and a bare LF, so the join command must handle both line
    // ends and trim.
    const qint64 key = addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("advice"),
                                 QStringLiteral("  Одышка\r\nпри нагрузке\nотеков нет  "));
    openDiary(patient);

    // Joining puts one space at each line break and trims the ends.
    click("tbtnDelHyphen");
    EXPECT_EQ(dm->fdqData->asString(QStringLiteral("text1")), QStringLiteral("Одышка при нагрузке отеков нет"));

    click("tbtnClear2");
    EXPECT_TRUE(dm->fdqData->asString(QStringLiteral("text1")).isEmpty());
    // Undo after clearing restores the joined text, not the text the record opened with.
    click("tbtnCancel2");
    EXPECT_EQ(dm->fdqData->asString(QStringLiteral("text1")), QStringLiteral("Одышка при нагрузке отеков нет"));

    QTextCursor cursor = window->dbmDiary2->textCursor();
    cursor.setPosition(0);
    // Seven characters select "Одышка " with its trailing space.
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    window->dbmDiary2->setTextCursor(cursor);
    window->findChild<QAction*>(QStringLiteral("mnCut"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Одышка "));
    cursor.movePosition(QTextCursor::End);
    window->dbmDiary2->setTextCursor(cursor);
    // Pasting at the end appends the cut text directly after "нет", so the stored text has no
    // space between them.
    window->findChild<QAction*>(QStringLiteral("mnPaste"))->trigger();
    closeDiary();
    EXPECT_EQ(scalar(QStringLiteral("select text1 from fdata where number1=%1").arg(key)).toString(),
              QStringLiteral("при нагрузке отеков нетОдышка "));
}

TEST_F(DiaryTest, LongTextIsStoredWhole)
{
    const qint64 patient = addPatient(QStringLiteral("Зайцев"));
    const qint64 key = addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("doc"));
    openDiary(patient);
    QString text;
    // The loop stops once the text reaches 1024 * 1024 UTF-16 units, so more than a megabyte must
    // come back unchanged.
    for (int line = 0; text.size() < 1024 * 1024; ++line)
        text += QStringLiteral("Строка %1 длинной выписки из стационара.\n").arg(line);
    window->dbmDiary2->setPlainText(text);
    closeDiary();
    EXPECT_EQ(scalar(QStringLiteral("select text1 from fdata where number1=%1").arg(key)).toString(), text);
}

TEST_F(DiaryTest, DocumentOfARecordIsShownWhenItExists)
{
    const qint64 patient = addPatient(QStringLiteral("Белов"));
    const qint64 key = addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("ecg"));
    exec(QStringLiteral("update fdata set file_pic='ecg1.pdf' where number1=%1").arg(key));
    openDiary(patient);
    // The link file_pic is resolved inside the documents folder.
    const QString path = documentsFolder() + QStringLiteral("/ecg1.pdf");

    // Missing file: the warning for the command, silence for the double click.
    click("tbtnDocShow");
    // The command's warning names the full path that was looked for.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Файл ") + path + QStringLiteral(" не найден!")});
    messages.clear();
    // Double-clicking a row with a missing document is silent and opens nothing.
    emit window->pDBGridEh1->doubleClicked(window->pDBGridEh1->model()->index(0, 0));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());

    QFile file(path);
    // An empty file is enough for the document to count as present.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // F11 reaches the window even while the memo has the focus.
    window->dbmDiary2->setFocus();
    // Shift+F11 pressed in the memo opens the document, so with the button that makes two opens.
    // The memo must not receive the key as text.
    QTest::keyClick(window->dbmDiary2, Qt::Key_F11, Qt::ShiftModifier);
    click("sbtnDocShow");
    ASSERT_EQ(desktop.opened.size(), 2);
    EXPECT_EQ(desktop.opened[0].toLocalFile(), path);
    EXPECT_TRUE(window->dbmDiary2->toPlainText().isEmpty());

    // A documents folder that does not exist gives the same warning, nothing opens.
    settings.DocCatalog = dir.filePath(QStringLiteral("nowhere"));
    messages.clear();
    click("tbtnDocShow");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral(" не найден!")));
    EXPECT_EQ(desktop.opened.size(), 2);
}

TEST_F(DiaryTest, AttachingStoresTheChosenNameAndCancelKeepsTheOld)
{
    const qint64 patient = addPatient(QStringLiteral("Комаров"));
    const qint64 key = addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("ecg"));
    exec(QStringLiteral("update fdata set file_pic='old.pdf' where number1=%1").arg(key));
    for (const char* name : {"Holter.PDF", "scan.jpg"}) {
        // The files only need to exist; each QFile closes when it leaves the loop body.
        QFile f(documentsFolder() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    openDiary(patient);
    const auto picked = [this] { return dm->fdqData->asString(QStringLiteral("file_pic")); };

    // An empty answer is a cancelled dialog: file_pic stays old.pdf. The dialog's caption and
    // start folder are checked too.
    files.answers = {QString()};
    click("sbtnFile");
    EXPECT_EQ(picked(), QStringLiteral("old.pdf"));
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].caption, QStringLiteral("Выбор файла"));
    EXPECT_EQ(files.requests[0].dir, documentsFolder());

    // Outside the documents folder the link would point nowhere.
    files.answers = {dir.filePath(QStringLiteral("main.sqlite"))};
    click("sbtnFile");
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(picked(), QStringLiteral("old.pdf"));

    // Lower case where that still names the file; a case-sensitive name is kept as it is.
    files.answers = {documentsFolder() + QStringLiteral("/Holter.PDF")};
    click("sbtnFile");
    EXPECT_EQ(picked(), QStringLiteral("Holter.PDF"));
    files.answers = {documentsFolder() + QStringLiteral("/scan.jpg")};
    click("sbtnFile");
    closeDiary();
    EXPECT_EQ(scalar(QStringLiteral("select file_pic from fdata where number1=%1").arg(key)).toString(),
              QStringLiteral("scan.jpg"));
}

TEST_F(DiaryTest, BufferRecordsMoveBetweenPatients)
{
    const qint64 from = addPatient(QStringLiteral("Григорьев"));
    const qint64 to = addPatient(QStringLiteral("Степанов"));
    addRecordOf(from, QStringLiteral("2023-05-05"), QStringLiteral("lipid"), QStringLiteral("ЛПНП 2,1"));
    addRecordOf(from, QStringLiteral("2022-04-04"), QStringLiteral("blood"), QStringLiteral("Hb 140"));
    addRecordOf(to, QStringLiteral("2024-01-01"), QStringLiteral("advice"));

    // An empty buffer adds nothing.
    openDiary(to);
    // With nothing in the buffer one message is shown and the list keeps its one record.
    click("tbtnAddFromBuffer");
    EXPECT_EQ(shownColumn(QStringLiteral("type1")).size(), 1);
    EXPECT_EQ(messages.shown.size(), 1);
    closeDiary();

    openDiary(from);
    for (int row = 0; row < 2; ++row) {
        // Each of the first two rows is made current in turn before it is sent to the buffer.
        dm->fdqData->setCurrentRow(row);
        click("tbtnMoveToBuf");
    }
    closeDiary();
    // Buffer rows keep the number of the patient they came from.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from fbuffer where number=%1").arg(from)).toInt(), 2);

    openDiary(to);
    click("tbtnAddFromBuffer");
    // The moved records join the list in date-descending order: 2024 advice, 2023 lipid, 2022
    // blood.
    EXPECT_EQ(shownColumn(QStringLiteral("type1")),
              (QStringList{QStringLiteral("advice"), QStringLiteral("lipid"), QStringLiteral("blood")}));
    closeDiary();
    // The copies keep their dates, kinds and texts under the receiving patient.
    EXPECT_EQ(rows(QStringLiteral("select dateinvest, type1, text1 from fdata where number=%1 and type1<>'advice' "
                                  "order by dateinvest")
                       .arg(to)),
              (QList<QVariantList>{{QStringLiteral("2022-04-04"), QStringLiteral("blood"), QStringLiteral("Hb 140")},
                                   {QStringLiteral("2023-05-05"), QStringLiteral("lipid"), QStringLiteral("ЛПНП 2,1")}}));
    // Adding from the buffer leaves its two rows in place.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from fbuffer")).toInt(), 2);
}

// Endless values are no numbers: they are refused like any other text, and the value stays.
TEST_F(DiaryTest, ValueGridRefusesInfinityAndNotANumber)
{
    const qint64 patient = addPatient(QStringLiteral("Морозов"));
    const qint64 key = addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("advice"), QStringLiteral("осмотр"));
    openDiary(patient);
    // Row 1 maps to p2. It is set to 80 first so each refusal can be seen to leave that value.
    typeInCell(window->DBVertGridEh2, 1, 0, QStringLiteral("80"));
    // Every spelling of infinity or not-a-number is refused, including 1e999, which is beyond the
    // double range.
    for (const char* typed : {"inf", "INF", "+inf", "-Infinity", "infinity", "nan", "NaN", "1e999"}) {
        messages.clear();
        typeInCell(window->DBVertGridEh2, 1, 0, QString::fromLatin1(typed));
        ASSERT_EQ(messages.shown.size(), 1) << typed;
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral("«%1» не является числом. Введите число, например 120 или 36,6.").arg(QLatin1String(typed)));
        EXPECT_EQ(window->DBVertGridEh2->model()->index(1, 0).data().toString(), QStringLiteral("80")) << typed;
    }
    closeDiary();
    EXPECT_EQ(scalar(QStringLiteral("select p2 from fdata where number1=%1").arg(key)).toDouble(), 80.0);
}

// A click on the selected value cell and digits typed at once: every digit reaches the cell.
TEST_F(DiaryTest, DigitsTypedRightAfterClickingTheSelectedValueAreKept)
{
    const qint64 patient = addPatient(QStringLiteral("Кузнецов"));
    const qint64 key = addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("advice"), QStringLiteral("осмотр"));
    openDiary(patient);
    // Keys are delivered through focus, so the window must be active before the click-and-type
    // sequence.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTableView* grid = window->DBVertGridEh2;
    typeInCell(grid, 0, 0, QStringLiteral("120"));  // the cell stays selected, its editor closed
    ASSERT_EQ(openEditorOf(grid), nullptr);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    // If the click opened an editor, the digits go there. Otherwise they go to the grid, and the
    // first key press must start editing.
    QWidget* target = openEditorOf(grid) ? static_cast<QWidget*>(openEditorOf(grid)) : grid;
    QTest::keyClicks(target, QStringLiteral("135"));
    QTest::keyClick(target, Qt::Key_Return);
    closeDiary();
    // 135 stored means none of the three digits was lost while the editor was opening.
    EXPECT_EQ(scalar(QStringLiteral("select p1 from fdata where number1=%1").arg(key)).toDouble(), 135.0);
}

// The graph settings read the diary, but the record list under them stays shown.
TEST_F(DiaryTest, RecordListStaysShownWhileTheGraphSettingsAreOpen)
{
    const qint64 patient = addPatient(QStringLiteral("Сидоров"));
    for (const char* date : {"2024-01-01", "2024-02-01", "2024-03-01"})
        addRecordOf(patient, QString::fromLatin1(date), QStringLiteral("advice"), QStringLiteral("осмотр"));
    openDiary(patient);
    int rowsWhileOpen = -1;
    QTimer closer;
    closer.setSingleShot(true);
    // A zero-interval timer fires inside the modal's own event loop, counts the list's rows while
    // the dialog is open, then closes it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            rowsWhileOpen = window->pDBGridEh1->model()->rowCount();
            modal->close();
        }
    });
    closer.start(0);
    click("tbtnGraph");
    // Still -1 here would mean no modal window was active when the timer fired.
    EXPECT_EQ(rowsWhileOpen, 3);
    EXPECT_EQ(window->pDBGridEh1->model()->rowCount(), 3);
    closeDiary();
}

// Another program holds the file while the diary opens: the physician may try again, and a
// diary left unread is read by the next command once the lock ends.
TEST_F(DiaryTest, DiaryOpenedUnderAnotherProgramsLockIsReadOnceTheLockEnds)
{
    const qint64 patient = addPatient(QStringLiteral("Павлов"));
    addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("advice"), QStringLiteral("осмотр"));
    // Makes the patient current without opening the window, so the window can be built under the
    // lock.
    openData(patient);
    // A zero busy timeout makes the locked read fail at once instead of waiting.
    dm->myFDConnection1.setBusyTimeout(0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.toUtf8().constData(), &other), SQLITE_OK);
    // A second connection holds an exclusive transaction on the same file while the diary opens.
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);

    // The first confirmation asks for one more try and still meets the lock. The second declines,
    // so exactly two questions are shown.
    messages.answers = {true, false};  // one more try under the lock, then leave it
    window = std::make_unique<TfmPntData1>(context);  // the patient is current already
    window->show();
    QApplication::processEvents();
    ASSERT_EQ(messages.shown.size(), 2);
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.kind, widgets::ScriptedMessageService::Kind::Confirm);
        EXPECT_TRUE(shown.text.endsWith(QStringLiteral("Повторить чтение дневника?"))) << shown.text.toStdString();
    }
    // An unread diary says so instead of showing a count.
    EXPECT_EQ(child<QLabel>("lblRecordCount")->text(), QStringLiteral("Записи не прочитаны"));

    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    messages.clear();
    // With the lock released, the next command reads the diary first and then adds. One stored
    // record plus the new one gives 2, with no message.
    click("tbtnAddRec21");
    EXPECT_EQ(messageTexts(), QString());
    EXPECT_EQ(child<QLabel>("lblRecordCount")->text(), QStringLiteral("Записи: 2"));
    closeDiary();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata where number=%1").arg(patient)).toInt(), 2);
}

// A failure while storing on close: everything of this showing is rolled back, the user reads
// the database's message, and the main window's filter is left alone.
// A value typed into a cell and left without Enter is still the physician's value.
TEST_F(DiaryTest, ValueStillBeingTypedIsStoredWhenTheWindowCloses)
{
    const qint64 patient = addPatient(QStringLiteral("Зайцев"));
    const qint64 key = addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("advice"), QStringLiteral("осмотр"));
    openDiary(patient);
    // The editor is left open with "135" typed and no Enter.
    typeInCell(window->DBVertGridEh2, 0, 0, QStringLiteral("135"), false);
    // Exit must commit the open editor before storing, and the value then reaches p1.
    click("tbtnExit");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select p1 from fdata where number1=%1").arg(key)).toDouble(), 135.0);
}

// A refused store keeps the window and the typed text unless the physician closes without saving.
TEST_F(DiaryTest, FailedStoreOnCloseKeepsTheWorkUntilThePhysicianGivesItUp)
{
    const qint64 patient = addPatient(QStringLiteral("Васильев"));
    const qint64 key = addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("advice"), QStringLiteral("было"));
    // The trigger aborts any update of text1 with its own message, so storing the changed text
    // fails.
    exec(QStringLiteral("create trigger no_edit before update of text1 on fdata begin select raise(abort, 'запись защищена'); end"));
    openDiary(patient);
    // The new record is stored at once, so it survives the later refusal and the table ends with
    // two rows.
    click("tbtnAddRec21");  // stored at once: a new record outlives a later refusal
    ASSERT_TRUE(dm->fdqData->locate(QStringLiteral("number1"), key));
    window->dbmDiary2->setPlainText(QStringLiteral("стало"));

    // The first close answers no to closing without saving. The database's message comes second to
    // last, then the question, and the window and typed text stay.
    messages.defaultAnswer = false;
    closeDiary();
    EXPECT_TRUE(window->isVisible());
    ASSERT_GE(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[messages.shown.size() - 2].text.contains(QStringLiteral("запись защищена")));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("Изменения дневника не сохранены. Закрыть дневник без сохранения?"));
    EXPECT_EQ(window->dbmDiary2->toPlainText(), QStringLiteral("стало"));
    // Even after a failed store the diary holds no open transaction.
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);  // the diary holds none

    messages.defaultAnswer = true;
    // Answering yes closes the window and gives up only the unsaved text change; text1 is still
    // "было".
    closeDiary();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select text1 from fdata where number1=%1").arg(key)).toString(),
              QStringLiteral("было"));
    EXPECT_EQ(dm->fdqData->viewRowCount(), 2);
}

namespace {

// Presses a key on `target` and reports which modal window it opened (closing it again).
QString modalOpenedBy(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QString opened;
    // A zero-interval timer fires inside the modal's loop, records the modal's class name and
    // closes it. An empty result means no modal was active when it fired.
    QTimer closer;  // dies with this call, so it never fires into a later test step
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    closer.start(0);
    QTest::keyClick(target, key, modifiers);
    return opened;
}

}  // namespace

// Hot keys reach the window whatever control has the focus; the windows of later work are
// present but disabled, and their keys do nothing.
TEST_F(DiaryTest, HotKeysOpenTheWindowsOfTheDiary)
{
    const qint64 patient = addPatient(QStringLiteral("Романов"));
    addRecordOf(patient, QStringLiteral("2024-01-01"), QStringLiteral("advice"), QStringLiteral("текст"));
    openDiary(patient);
    // These buttons exist but are disabled.
    for (const char* name : {"tbtnCureSyndrom1", "tbtnPharm2", "tbtnCenters"})
        EXPECT_FALSE(child<QToolButton>(name)->isEnabled()) << name;
    // F9 and F10 belong to the disabled windows, so they open nothing.
    for (Qt::Key key : {Qt::Key_F9, Qt::Key_F10})
        EXPECT_EQ(modalOpenedBy(window->dbmDiary2, key), QString()) << key;
    EXPECT_EQ(modalOpenedBy(window->dbmDiary2, Qt::Key_F5), QStringLiteral("TfmGraphCfg"));

    EXPECT_EQ(modalOpenedBy(window->dbmDiary2, Qt::Key_H, Qt::ControlModifier), QStringLiteral("TfmTextFieldShow"));
    // Without Ctrl, H in the grid opens nothing.
    EXPECT_EQ(modalOpenedBy(window->pDBGridEh1, Qt::Key_H), QString());  // H alone is no hot key
    EXPECT_EQ(modalOpenedBy(window->dbedComment2, Qt::Key_F6, Qt::AltModifier), QStringLiteral("TfmCalc"));
    // Space on the focused button presses it, which opens the parameter name editor.
    EXPECT_EQ(modalOpenedBy(child<QToolButton>("tbtnParamEdit2"), Qt::Key_Space), QStringLiteral("TfmPrmNameEdit"));

    // None of the keys above may leak into the memo as text or raise a message.
    EXPECT_EQ(window->dbmDiary2->toPlainText(), QStringLiteral("текст"));
    EXPECT_EQ(messageTexts(), QString());
    // The windows opened from the diary end their own transactions; the diary holds none.
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    closeDiary();
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
}
