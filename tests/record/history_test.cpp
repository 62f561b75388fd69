// The windows of the change history as the physician uses them: the card's and the diary's
// "История изменений", and "Удалённые пациенты".
#include "record/fixture_diary.h"
#include "record/deletedwindow.h"
#include "record/historywindow.h"
#include "record/patientcard.h"
#include "data/historystore.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <functional>

using recordtest::typeInto;

namespace {

// Runs `step` on the window of type W once it is up as the modal one (it is opened with exec()),
// then closes it.
template <class W>
void whenShown(std::function<void(W&)> step, bool* ran)
{
    // The function sits in a shared_ptr so that it can capture itself, and each retry timer holds
    // a copy of that pointer.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [step, ran, attempt](int left) {
        // exec() blocks the caller, so the step can only run from a timer inside that nested event
        // loop.
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!window) {
            // Up to 100 retries 20 ms apart, about 2 s in all; if the window never appears, *ran
            // stays false and the caller's ASSERT_TRUE(ran) fails.
            if (left > 0)
                QTimer::singleShot(20, [attempt, left] { (*attempt)(left - 1); });
            return;
        }
        // A failed ASSERT inside step only returns from step, so the window is still accepted and
        // exec() returns.
        step(*window);
        *ran = true;
        window->accept();
    };
    // A zero-delay timer fires on the next pass of the event loop, which is the one the click
    // opens with exec().
    QTimer::singleShot(0, [attempt] { (*attempt)(100); });
}

class ChangeHistoryWindowTest : public diarytest::DiaryTest {
protected:
    // Opens the patient and creates the history tables; edits made after this call appear in the
    // history windows.
    void openWithHistory(qint64 patient)
    {
        openData(patient);
        ASSERT_TRUE(data::ensureChangeHistory(dm->myFDConnection1));
    }
    static QStringList column(const QTableWidget* grid, int c)
    {
        QStringList cells;
        for (int row = 0; row < grid->rowCount(); ++row)
            cells << grid->item(row, c)->text();
        return cells;
    }
};

}  // namespace

TEST_F(ChangeHistoryWindowTest, TheCardShowsEarlierDiagnosesWithTheChangedWordsAndRestoresOne)
{
    const qint64 patient = addPatient(QStringLiteral("Орлова"), QStringLiteral("ds_main='гипертоническая болезнь II стадии'"));
    openWithHistory(patient);
    TfmDataEdit card(context);
    card.selectPage(TfmDataEdit::DiagnosisPage);
    card.setModal(true);
    card.show();
    QApplication::processEvents();
    auto* diagnosis = recordtest::child<QPlainTextEdit>(card, "dbmDs1");
    // Typing changes "II" to "III", and that edit is the one change the history should list.
    typeInto(diagnosis, QStringLiteral("гипертоническая болезнь III стадии"));

    bool ran = false;
    // In the diff, the removed "II " is struck through in the old version and the added "III " is
    // marked in the current one, while an unchanged word such as "болезнь" gets no span of its
    // own.
    whenShown<TfmHistory>([](TfmHistory& w) {
        ASSERT_EQ(w.grdVersions->rowCount(), 1);
        EXPECT_EQ(w.grdVersions->item(0, 1)->text(), QStringLiteral("изменение"));
        EXPECT_EQ(w.grdVersions->item(0, 2)->text(), QStringLiteral("Диагноз"));
        // The stamp as dd.mm.yyyy hh:mm:ss, today.
        EXPECT_TRUE(w.grdVersions->item(0, 0)->text().startsWith(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy "))));
        const QString version = w.txtVersion->toHtml();
        const QString current = w.txtCurrent->toHtml();
        EXPECT_TRUE(version.contains(QStringLiteral("line-through"))) << version.toStdString();
        EXPECT_TRUE(version.contains(QStringLiteral(">II </span>"))) << version.toStdString();
        EXPECT_TRUE(current.contains(QStringLiteral(">III </span>"))) << current.toStdString();
        EXPECT_FALSE(current.contains(QStringLiteral(">болезнь")));
    }, &ran);
    recordtest::child<QToolButton>(card, "sbtnHistory")->click();
    ASSERT_TRUE(ran);
    // Opening the history has stored the typed diagnosis.
    EXPECT_EQ(stored(patient, QStringLiteral("ds_main")).toString(), QStringLiteral("гипертоническая болезнь III стадии"));

    // A second edit leaves two earlier versions, newest first, so row 1 holds the original "II"
    // diagnosis.
    typeInto(diagnosis, QStringLiteral("ИБС"));
    // One yes for the confirmation asked before restoring.
    messages.answers = {true};
    ran = false;
    whenShown<TfmHistory>([](TfmHistory& w) {
        ASSERT_EQ(w.grdVersions->rowCount(), 2);
        w.grdVersions->setCurrentCell(1, 0);  // the first diagnosis
        w.tbtnRestore->click();
        EXPECT_TRUE(w.restored());
        // The restore adds its own row at the top, which makes three rows.
        ASSERT_EQ(w.grdVersions->rowCount(), 3);
        EXPECT_EQ(w.grdVersions->item(0, 1)->text(), QStringLiteral("восстановлена прежняя версия"));
    }, &ran);
    // Ctrl+Shift+H on the diagnosis field opens the same window as the button; the card is
    // activated first so that the key reaches it.
    card.activateWindow();
    QApplication::processEvents();
    QTest::keyClick(diagnosis, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(messages.texts().value(0).startsWith(QStringLiteral("Сделать текущей версию")));
    // The card shows the restored diagnosis and stores on closing without a conflict.
    EXPECT_EQ(diagnosis->toPlainText(), QStringLiteral("гипертоническая болезнь II стадии"));
    recordtest::child<QPushButton>(card, "bbtnOK")->click();
    QApplication::processEvents();
    EXPECT_FALSE(card.isVisible());
    // The restore confirmation stays the only message, so closing the card raised no conflict with
    // the stored value.
    EXPECT_EQ(messages.texts().size(), 1) << messageTexts().toStdString();
    EXPECT_EQ(stored(patient, QStringLiteral("ds_main")).toString(), QStringLiteral("гипертоническая болезнь II стадии"));
}

TEST_F(ChangeHistoryWindowTest, TheDiaryRestoresAnEarlierTextAndARecordDeletedAlone)
{
    const qint64 patient = addPatient(QStringLiteral("Зайцев"));
    const qint64 kept = addRecordOf(patient, QStringLiteral("2024-03-01"), QStringLiteral("ecg"), QStringLiteral("ритм синусовый"));
    const qint64 lost = addRecordOf(patient, QStringLiteral("2024-02-01"), QStringLiteral("advice"), QStringLiteral("жалобы на одышку"));
    openWithHistory(patient);
    // Edited directly in SQL after the history is set up: kept's text changes and lost is deleted.
    exec(QStringLiteral("update fdata set text1 = 'ритм синусовый, блокада' where number1 = %1; delete from fdata where number1 = %2")
             .arg(kept).arg(lost));
    openDiary(patient);
    // The diary opens on kept, the only record left.
    ASSERT_EQ(dm->fdqData->asInt(QStringLiteral("number1")), kept);

    messages.answers = {true};
    bool ran = false;
    whenShown<TfmHistory>([](TfmHistory& w) {
        ASSERT_EQ(w.grdVersions->rowCount(), 2);
        // The deleted record is found by its label, so the test does not depend on the order of
        // the two rows.
        const int deleted = column(w.grdVersions, 1).indexOf(QStringLiteral("удалена запись от 01.02.2024 (прием)"));
        ASSERT_GE(deleted, 0) << column(w.grdVersions, 1).join(QLatin1Char('|')).toStdString();
        w.grdVersions->setCurrentCell(deleted, 0);
        EXPECT_TRUE(w.txtVersion->toPlainText().contains(QStringLiteral("жалобы на одышку")));
        w.tbtnRestore->click();
    }, &ran);
    // Ctrl+Shift+H on the diary grid opens the history.
    QTest::keyClick(window->pDBGridEh1, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(ran);
    // The record comes back under its old number1 with its old text, and the diary moves to it.
    EXPECT_EQ(scalar(QStringLiteral("select text1 from fdata where number1 = %1").arg(lost)).toString(), QStringLiteral("жалобы на одышку"));
    EXPECT_EQ(dm->fdqData->asInt(QStringLiteral("number1")), lost);  // the diary shows it

    // Back on kept, whose history now holds just the text change.
    ASSERT_TRUE(dm->fdqData->locate(QStringLiteral("number1"), kept));
    messages.answers = {true};
    ran = false;
    whenShown<TfmHistory>([](TfmHistory& w) {
        ASSERT_EQ(w.grdVersions->rowCount(), 1);
        EXPECT_EQ(w.grdVersions->item(0, 2)->text(), QStringLiteral("Текст"));
        w.tbtnRestore->click();
    }, &ran);
    click("tbtnHistory");
    ASSERT_TRUE(ran);
    EXPECT_EQ(scalar(QStringLiteral("select text1 from fdata where number1 = %1").arg(kept)).toString(), QStringLiteral("ритм синусовый"));
    // The restored text reaches both the table and the diary's text field.
    EXPECT_EQ(window->dbmDiary2->toPlainText(), QStringLiteral("ритм синусовый"));
    closeDiary();
}

TEST_F(ChangeHistoryWindowTest, ADeletedPatientIsListedAndComesBackOrIsRefusedWhenItsNumberIsTaken)
{
    const qint64 first = addPatient(QStringLiteral("Белова"), QStringLiteral("birthday='1950-05-04'"));
    const qint64 second = addPatient(QStringLiteral("Соколов"));
    addRecord(first, QStringLiteral("2024-01-01"), QStringLiteral("первая"));
    addRecord(first, QStringLiteral("2024-01-02"), QStringLiteral("вторая"));
    openWithHistory(second);
    {
        // With no deleted patient the window shows its empty label and disables restoring.
        TfmDeleted empty(context);
        EXPECT_TRUE(empty.lblEmpty->isVisibleTo(&empty));
        EXPECT_FALSE(empty.tbtnRestore->isEnabled());
    }
    // Answers queued for the prompts of the two deletions.
    messages.answers = {true, true};
    ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), first));
    ASSERT_TRUE(dm->fdqMain->deleteRecord());
    ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), second));
    ASSERT_TRUE(dm->fdqMain->deleteRecord());
    // A new patient takes second's number.
    exec(QStringLiteral("insert into fmain (number, fam) values (%1, 'Новый')").arg(second));  // the number given out again

    TfmDeleted window(context);
    // Newest deletion first; column 3 counts each patient's diary records, and column 4 marks a
    // number another patient now holds.
    ASSERT_EQ(window.grdDeleted->rowCount(), 2);
    EXPECT_EQ(column(window.grdDeleted, 1), (QStringList{QStringLiteral("Соколов Анна Петровна"), QStringLiteral("Белова Анна Петровна")}));
    EXPECT_EQ(column(window.grdDeleted, 2), (QStringList{QString(), QStringLiteral("04.05.1950")}));
    EXPECT_EQ(column(window.grdDeleted, 3), (QStringList{QStringLiteral("0"), QStringLiteral("2")}));
    EXPECT_EQ(column(window.grdDeleted, 4), (QStringList{QStringLiteral("%1 (занят другим)").arg(second), QString::number(first)}));

    messages.clear();
    messages.answers = {true};
    // The new row 0, whose number is taken: after the confirmation, a second message refuses the
    // restore and the list keeps both rows.
    window.tbtnRestore->click();  // the newest: its number is taken
    EXPECT_EQ(window.restoredPatient(), 0);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("уже занят"))) << messageTexts().toStdString();
    EXPECT_EQ(window.grdDeleted->rowCount(), 2);

    messages.answers = {true};
    // Row 1 holds the first patient, whose number is still free.
    window.grdDeleted->setCurrentCell(1, 0);
    window.tbtnRestore->click();
    EXPECT_EQ(window.restoredPatient(), first);
    // A successful restore also accepts the dialog.
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Both diary records come back under the patient's number, in date order.
    EXPECT_EQ(rows(QStringLiteral("select number, text1 from fdata order by dateinvest")),
              (QList<QVariantList>{{first, QStringLiteral("первая")}, {first, QStringLiteral("вторая")}}));
}
