// The comorbidity analysis over the patients and its disease-list editor.
#include "handbooks/comorbiddbwindow.h"
#include "handbooks/comorbidwindow.h"

#include "icdfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

using namespace icdtest;

namespace {

// Fixture that seeds the icd list with four diseases. Only I10 and E11 are chosen (select1=1).
class Comorbidity : public HandbookTest {
protected:
    void SetUp() override
    {
        // The Russian locale makes the window print decimals with a comma, as in "1,00". TearDown
        // puts the C locale back so later tests print with a point again.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Four rows, which is where "Болезни: 4" and the editor title "(4)" in the tests below
        // come from.
        exec(QStringLiteral("insert into icd (dstext, icdcode, select1) values ('гипертоническая болезнь', 'I10', 1),"
                            " ('ИБС', 'I25.1', 0), ('сахарный диабет', 'E11', 1), ('тревожное расстройство', 'F41.1', 0)"));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The window as the main window shows it; `inside` works in it, then "Выход".
    void run(const std::function<void(TfmComorbid&)>& inside)
    {
        if (!dm->fdqMain->isOpen())
            openData();
        TfmComorbid window(context);
        // The callback runs once the modal window is shown. It presses "Выход" only if `inside`
        // left the window visible, so exec() returns in either case.
        whenModalShown([&](QWidget*) {
            inside(window);
            if (window.isVisible())
                click(window, "tbtnExit");
        });
        window.exec();
    }
    static void click(QWidget& window, const char* name) { child<QToolButton>(window, name)->click(); }
    static QString memo(const TfmComorbid& window) { return window.memoText(); }
};

}  // namespace

TEST_F(Comorbidity, StatisticsOfThePractice)
{
    addPatient(QStringLiteral("Иванова"), QStringLiteral("Гипертоническая болезнь II стадии. ИБС"));
    addPatient(QStringLiteral("Петрова"), QStringLiteral("Здорова"));
    run([&](TfmComorbid& w) {
        click(w, "tbtnCodes");
        // The two patients match 2 and 0 diseases. The mean is (2+0)/2 = 1,00, and the deviation
        // with n−1 is sqrt((1²+1²)/1) ≈ 1,41. One patient of two has at least two, giving
        // 1(50,0%). "Гипертоническая" matches the stored lowercase text, so case is ignored.
        EXPECT_EQ(memo(w), QStringLiteral("Болезни: 4\nСреднее: 1,00\nСО:      1,41\nМин.:    0\nМакс.:   2\n≥2:      1(50,0%)\n"
                                          "≥3:      0(0,0%)\n≥4:      0(0,0%)\n≥5:      0(0,0%)\n≥10:     0(0,0%)\n"));
        // After going over the patients the main dataset is back on its first row.
        EXPECT_EQ(dm->fdqMain->currentRow(), 0);
        click(w, "tbtnCopyBuffer");
        EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Болезни: 4\n")));
        click(w, "tbtnClear");
        EXPECT_TRUE(memo(w).isEmpty());
    });
    // A diagnosis typed in the list and not stored yet counts as typed.
    ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("fam"), QStringLiteral("Петрова")));
    dm->fdqMain->edit();
    dm->fdqMain->setFieldValue(QStringLiteral("ds_main"), QStringLiteral("ИБС"));
    dm->fdqMain->post();
    // Петрова now matches one disease, so the counts are 2 and 1 and the mean becomes 1,50.
    run([&](TfmComorbid& w) {
        click(w, "tbtnCodes");
        EXPECT_TRUE(memo(w).contains(QStringLiteral("Среднее: 1,50\n")));
    });
}

TEST_F(Comorbidity, StatisticsWithoutPatientsIsOneLine)
{
    run([&](TfmComorbid& w) {
        click(w, "tbtnCodes");
        // With no patients only the first line is printed, without the averages that would divide
        // by zero, and no message box is shown.
        EXPECT_EQ(memo(w).count(QLatin1Char('\n')), 1);
        EXPECT_FALSE(memo(w).contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    });
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Comorbidity, CodesWrittenIntoPatientsReachTheFileOnLeaving)
{
    // Every patient starts with "старое" in icd10s, so the checks below show which lists were
    // rewritten.
    const qint64 both = addPatient(QStringLiteral("Иванова"), QStringLiteral("Гипертоническая болезнь, сахарный диабет"),
                                   QStringLiteral("старое"));
    const qint64 none = addPatient(QStringLiteral("Петрова"), QStringLiteral("Здорова"), QStringLiteral("старое"));
    const qint64 blank = addPatient(QStringLiteral("Сидорова"), QStringLiteral("  "), QStringLiteral("старое"));
    auto codes = [&](qint64 p) { return scalar(QStringLiteral("select icd10s from fmain where number=%1").arg(p)).toString(); };
    run([&](TfmComorbid& w) {
        click(w, "tbtnAdCodes");
        // The memo shows the codes found for the one patient with matches, I10 and E11.
        EXPECT_EQ(memo(w), QStringLiteral("I10, E11,\n"));
        EXPECT_EQ(codes(both), QStringLiteral("старое"));  // waiting in the patient list until "Выход"
    });
    EXPECT_EQ(codes(both), QStringLiteral("I10, E11"));
    // A diagnosis that matches nothing clears the list, while a diagnosis of only spaces keeps the
    // old value.
    EXPECT_EQ(codes(none), QString());
    EXPECT_EQ(codes(blank), QStringLiteral("старое"));
    // Leaving stores the rewritten lists and leaves neither pending changes in the dataset nor an
    // open transaction.
    EXPECT_FALSE(dm->fdqMain->hasPendingChanges());
    EXPECT_FALSE(dm->myFDConnection1.inTransaction());

    // It says how many lists it changed, and when a second run has nothing left to change.
    run([&](TfmComorbid& w) { click(w, "tbtnAdCodes"); });
    // texts() holds the messages of both runs. The first run reports 2 changed lists (Иванова and
    // Петрова, not Сидорова with her blank diagnosis), and the second reports that nothing is left
    // to change.
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("Списки кодов МКБ-10 изменены у пациентов: 2."),
                           QStringLiteral("Списки кодов МКБ-10 не изменились: у каждого пациента с диагнозом они уже такие.")}));
}

// Codes are computed from what the file held: a patient changed meanwhile by another program
// is not overwritten, nothing of the lot is stored, and the entry repeated stores them all.
TEST_F(Comorbidity, CodesOfAPatientChangedMeanwhileAreNotOverwritten)
{
    const qint64 first = addPatient(QStringLiteral("Иванова"), QStringLiteral("ИБС"));
    const qint64 second = addPatient(QStringLiteral("Петрова"), QStringLiteral("сахарный диабет"), QStringLiteral("E10"));
    auto codes = [&](qint64 p) { return scalar(QStringLiteral("select icd10s from fmain where number=%1").arg(p)).toString(); };
    run([&](TfmComorbid& w) {
        click(w, "tbtnAdCodes");
        // Another connection changes the second patient after the codes were computed and before
        // they are stored.
        exec(QStringLiteral("update fmain set icd10s='E11.9' where number=%1").arg(second));
        messages.defaultAnswer = false;  // not closed without storing
        // Close tries to store, the changed row makes the whole lot be refused, and the question
        // is answered "no", so the window stays open.
        EXPECT_FALSE(w.close());
        ASSERT_EQ(messages.shown.size(), 3);  // the count of changed lists, the refusal, the question
        EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("повторите «Ввод кодов в базу»")));
        EXPECT_EQ(messages.shown[2].text, QStringLiteral("Коды заболеваний не сохранены. Закрыть без сохранения?"));
        // The first patient's row is untouched although it did not conflict, because nothing of
        // the lot is stored.
        EXPECT_EQ(codes(first), QString());
        EXPECT_EQ(codes(second), QStringLiteral("E11.9"));
        EXPECT_FALSE(dm->myFDConnection1.inTransaction());
        // The repeated entry recomputes from the current file, so the close that follows stores
        // both rows, with E11 replacing E11.9.
        click(w, "tbtnAdCodes");
        EXPECT_TRUE(w.close());
    });
    EXPECT_EQ(codes(first), QStringLiteral("I25.1"));
    EXPECT_EQ(codes(second), QStringLiteral("E11"));
    ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("fam"), QStringLiteral("Петрова")));
    EXPECT_EQ(dm->fdqMain->asString(QStringLiteral("icd10s")), QStringLiteral("E11"));  // the list shows them too
}

TEST_F(Comorbidity, ChapterCountsAndChosenDiseases)
{
    addPatient(QStringLiteral("Иванова"), QStringLiteral("Гипертоническая болезнь, ИБС, сахарный диабет"));
    addPatient(QStringLiteral("Петрова"), QStringLiteral("гипертоническая болезнь"));
    addPatient(QStringLiteral("Сидорова"), {});
    run([&](TfmComorbid& w) {
        // Lower-case "i10" is counted against I10 but echoed as typed in the last line.
        child<QLineEdit>(w, "edCode")->setText(QStringLiteral("i10"));
        click(w, "tbtnAnalysis");
        const QStringList lines = memo(w).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 15);
        EXPECT_EQ(lines[7], QStringLiteral("I: 3     (кровообращение)"));
        EXPECT_EQ(lines[3], QStringLiteral("E: 1     (эндокринная система)"));
        EXPECT_EQ(lines[13], QStringLiteral("i10: 2"));

        click(w, "tbtSelect");  // I10 and E11 are chosen
        EXPECT_EQ(memo(w), QStringLiteral("I10, E11: N=3 (3 пациентов)"));
    });
    exec(QStringLiteral("update icd set select1=0"));
    // refresh re-reads icd so the dataset sees the cleared choices made by the direct update.
    dm->fdqComorbid->refresh();
    run([&](TfmComorbid& w) {
        click(w, "tbtSelect");
        EXPECT_EQ(memo(w), QStringLiteral("Коды заболеваний не выбраны!"));
    });
}

TEST_F(Comorbidity, LeavingByTheFrameStoresAndAFailureKeepsTheWindow)
{
    const qint64 p = addPatient(QStringLiteral("Иванова"), QStringLiteral("ИБС"));
    openData();
    // A 20 ms busy timeout makes the blocked write fail quickly instead of waiting. openData()
    // above opens the connection first, so run() keeps this setting.
    dm->myFDConnection1.setBusyTimeout(20);
    sqlite3* other = nullptr;
    // A second, raw sqlite3 connection to the same file plays the other program.
    ASSERT_EQ(sqlite3_open(dbPath.toUtf8().constData(), &other), SQLITE_OK);
    run([&](TfmComorbid& w) {
        click(w, "tbtnAdCodes");
        // Another program holds the file: the codes cannot be stored, the window stays.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        messages.defaultAnswer = false;  // not closed without storing
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(w.isVisible());
        ASSERT_EQ(messages.shown.size(), 3);  // the count of changed lists, the failure, the question
        EXPECT_EQ(messages.shown[2].text, QStringLiteral("Коды заболеваний не сохранены. Закрыть без сохранения?"));
        // The failed store leaves no transaction open behind it.
        EXPECT_FALSE(dm->myFDConnection1.inTransaction());
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        // Once the other connection rolls back, the same close stores the codes, I25.1 for ИБС.
        EXPECT_TRUE(w.close());
    });
    sqlite3_close(other);
    EXPECT_EQ(scalar(QStringLiteral("select icd10s from fmain where number=%1").arg(p)).toString(), QStringLiteral("I25.1"));
}

TEST_F(Comorbidity, ListEditorSortsAddsCopiesDeletesAndStores)
{
    openData();
    TfmComorbidDB editor(context);
    QStringList orders;
    whenModalShown([&](QWidget*) {
        // The title carries the row count, 4 from SetUp.
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Коморбидности для анализа (4)"));
        auto firstText = [&] {
            dm->fdqComorbid->first();
            return dm->fdqComorbid->asString(QStringLiteral("dstext"));
        };
        // One direction for both buttons, turned by every press of either.
        click(editor, "tbtnSortCode");
        // With ascending codes E11 comes first. The next press, on the text button, turns the
        // order descending so "тревожное расстройство" leads, and the third press returns to
        // ascending codes.
        orders << dm->fdqComorbid->asString(QStringLiteral("icdcode"));
        click(editor, "tbtnSortDs");
        orders << firstText();
        click(editor, "tbtnSortCode");
        dm->fdqComorbid->first();
        orders << dm->fdqComorbid->asString(QStringLiteral("icdcode"));

        // Add appends a row with the text "...", Copy duplicates it, and Delete after a "yes"
        // removes one. That leaves 5 rows with a single "..." row, as checked after exec().
        click(editor, "tbtnAdd");
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Коморбидности для анализа (5)"));
        click(editor, "tbtnCopy");
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Коморбидности для анализа (6)"));
        messages.answers = {true};
        click(editor, "tbtnDelete");
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Коморбидности для анализа  (5)"));
        // Select all sets select1=1 on every row, which the zero count of unchosen rows confirms.
        click(editor, "tbtnSelAll");
        QTest::keyClick(&editor, Qt::Key_Escape);  // leaves like "Выход"
    });
    editor.exec();
    EXPECT_EQ(orders, (QStringList{"E11", "тревожное расстройство", "E11"}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from icd")).toInt(), 5);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from icd where dstext='...' and select1=1")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from icd where select1=0")).toInt(), 0);
    // Leaving by Escape stores the edits and ends the transaction.
    EXPECT_FALSE(dm->myFDConnection1.inTransaction());
}
