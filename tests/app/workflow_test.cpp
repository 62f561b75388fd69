// A physician's day through the real windows: add a patient, fill the card, write a diary
// record with parameter values, close the program, start it again and find everything.
#include "runningprogram.h"
#include "app/longlivedwindows.h"
#include "app/mainwindow.h"
#include "data/datamodule.h"
#include "platform/desktop.h"
#include "platform/wordprocessor.h"
#include "record/diarywindow.h"
#include "record/patientcard.h"
#include "support/sqlfile.h"
#include "support/tempappdir.h"
#include "support/widgettest.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Shows the main window when built, so each test works on a visible program. RunningProgram
// supplies the main, windows, dm, messages and word members used below.
struct Program : RunningProgram {
    explicit Program(const QString& dir) : RunningProgram(dir) { show(); }
};

// Looks a widget up by object name. When it is absent, a failure naming it is recorded, but the
// null pointer is still returned to the caller.
template <typename T>
T* child(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace

TEST(PhysicianWorkflow, PatientCardAndDiaryRecordSurviveARestart)
{
    testsupport::TempAppDir dir;
    // The tests need the database file the temporary folder provides; the ini points the program
    // at it as main.sqlite.
    ASSERT_TRUE(dir.hasDatabase());
    dir.write("Nimbrel.ini", "[System]\nDataBase=main.sqlite\n");
    // Taken before the program starts; both the diary record's dateinvest and the patient's
    // data_last are compared against this string.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    {
        // Inner scope: the program is destroyed at the closing brace, so everything checked
        // afterwards must already be in the database file.
        Program program(dir.path());
        ASSERT_TRUE(program.messages.shown.isEmpty()) << program.messages.texts().join("|").toStdString();

        // The new patient's card opens without waiting; the physician types and closes it.
        child<QToolButton>(program.main.get(), "tbtnAdd")->click();
        TfmDataEdit& card = program.windows->patientCard();
        ASSERT_TRUE(card.isVisible());
        child<QLineEdit>(&card, "dbedFAM1")->setText("Воронцова");
        // setText does not emit textEdited, so the signal is emitted by hand to make the card
        // treat the field as edited by the user.
        emit child<QLineEdit>(&card, "dbedFAM1")->textEdited("Воронцова");
        child<QLineEdit>(&card, "dbedNAME1")->setText("Елена");
        emit child<QLineEdit>(&card, "dbedNAME1")->textEdited("Елена");
        child<QPushButton>(&card, "bbtnOK")->click();
        EXPECT_FALSE(card.isVisible());

        // F3: the diary is modal; it is worked while it is open.
        TfmPntData1& diary = program.windows->diary();
        QTimer::singleShot(0, &diary, [&diary] {
            child<QToolButton>(&diary, "tbtnAddRec21")->click();
            auto* text = child<QPlainTextEdit>(&diary, "dbmDiary2");
            text->setPlainText("Жалобы на одышку при нагрузке. АД 150/95.");
            auto* values = child<QTableView>(&diary, "DBVertGridEh2");
            // Rows 0 and 1 of the values grid come back as columns p1 and p2 of the stored record.
            values->model()->setData(values->model()->index(0, 0), "150");
            values->model()->setData(values->model()->index(1, 0), "95");
            child<QToolButton>(&diary, "tbtnExit")->click();
        });
        program.main->action("mnEditData")->trigger();
        // close() is true only if the main window agreed to close. By then the card and diary must
        // have stored their data without showing any message.
        EXPECT_TRUE(program.main->close());
        EXPECT_TRUE(program.messages.shown.isEmpty()) << program.messages.texts().join("|").toStdString();
    }

    // number links the patient to her fdata rows, so every later query on fdata goes through it.
    const QString number = testsupport::scalarSql(dir.dbPath(), "select number from fmain where fam = 'Воронцова'").toString();
    ASSERT_FALSE(number.isEmpty());
    // Only the diary record of type 'inform' is taken. Its text, p1, p2 and dateinvest are checked
    // column by column against what was typed.
    const auto record = testsupport::querySql(
        dir.dbPath(), "select type1, text1, p1, p2, dateinvest from fdata where number = " + number + " and type1 = 'inform'");
    ASSERT_EQ(record.size(), 1);
    EXPECT_EQ(record[0][1].toString(), "Жалобы на одышку при нагрузке. АД 150/95.");
    EXPECT_DOUBLE_EQ(record[0][2].toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(record[0][3].toDouble(), 95.0);
    EXPECT_EQ(record[0][4].toString(), today);
    EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "select data_last from fmain where number = " + number).toString(), today);

    // Started again, the program shows her first in the list with both diary records.
    Program again(dir.path());
    // The restarted program's main grid and card fields show the stored patient, read back from
    // the file rather than from memory.
    EXPECT_EQ(again.main->DBGridEhMain->model()->index(0, 0).data().toString(), "Воронцова");
    EXPECT_EQ(child<QLineEdit>(again.main.get(), "dbedNAME1")->text(), "Елена");
    EXPECT_EQ(again.main->DBGridEhData->model()->rowCount(), 2);
}

// The card opens without waiting, so the program can be closed under it: what was typed is kept.
TEST(PhysicianWorkflow, ClosingTheProgramWithTheCardOpenStoresTheCard)
{
    testsupport::TempAppDir dir;
    ASSERT_TRUE(dir.hasDatabase());
    dir.write("Nimbrel.ini", "[System]\nDataBase=main.sqlite\n");
    {
        Program program(dir.path());
        // The card opens and the surname is typed, but OK is never pressed. Closing the main
        // window must store the half-filled card and hide it.
        child<QToolButton>(program.main.get(), "tbtnAdd")->click();
        TfmDataEdit& card = program.windows->patientCard();
        ASSERT_TRUE(card.isVisible());
        child<QLineEdit>(&card, "dbedFAM1")->setText("Орлова");
        emit child<QLineEdit>(&card, "dbedFAM1")->textEdited("Орлова");
        EXPECT_TRUE(program.main->close());
        EXPECT_FALSE(card.isVisible());
        EXPECT_TRUE(program.messages.shown.isEmpty()) << program.messages.texts().join("|").toStdString();
    }
    // Exactly one row, so the card was stored once and not twice.
    EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "select count(*) from fmain where fam = 'Орлова'").toInt(), 1);
}

// F8: the drug base, two ticked drugs, "Сборка рецепта", "Создать рецепт": a prescription in the
// reports folder, shown in the word processor, and no tick left in the file.
TEST(PhysicianWorkflow, PrescriptionFromTheMainWindow)
{
    testsupport::TempAppDir dir;
    ASSERT_TRUE(dir.hasDatabase());
    // The prescription is built from these two templates, copied from the shipped application
    // folder into the temporary one.
    for (const char* name : {"recept1.docx", "recept3.docx"})
        QFile::copy(QDir(testsupport::shippedAppDir()).filePath(name), dir.file(name));
    QDir().mkpath(dir.file("reports"));
    // ReportCatalog ends with a slash, and the saved prescription must land in that folder.
    // DoctorName is set in the same [Report] section.
    dir.write("Nimbrel.ini", "[System]\nDataBase=main.sqlite\n[Report]\nReportCatalog=" +
                                 dir.file("reports/").toUtf8() + "\nDoctorName=Петров Сергей Иванович\n");
    // The inserted patient is the one selected when the program opens; the prescription dialog's
    // edPatient check relies on this.
    testsupport::execSql(dir.dbPath(), "insert into fmain (fam, name1, name2, birthday, data_last) "
                                       "values ('Громова', 'Вера', 'Ильинична', '1950-05-06', '2999-01-01')");
    Program program(dir.path());
    EXPECT_TRUE(program.main->action("mnRecept")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(program.main.get(), "tbtnRecept")->isEnabled());

    QString shownDrug;
    // Nested zero-delay timers. The outer lambda runs inside the drug base's modal loop started by
    // F8, and the inner one inside the recipe dialog started by tbtnMakeRep. The inner timer is
    // queued before the click, so it fires when the recipe dialog is the active modal widget.
    QTimer::singleShot(0, program.main.get(), [&] {
        auto* base = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->windowTitle(), "База лекарственных препаратов");
        auto* grid = child<QTableView>(base, "DBGridEh1");
        ASSERT_GE(grid->model()->rowCount(), 2);
        for (int row : {0, 1})
            grid->model()->setData(grid->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        QTimer::singleShot(0, base, [&] {
            auto* recept = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(recept, nullptr);
            EXPECT_EQ(recept->windowTitle(), "Подготовка рецепта");
            // The patient is shown as surname plus initials built from name1 and name2.
            EXPECT_EQ(child<QLineEdit>(recept, "edPatient")->text(), "Громова В.И.");
            // Read again after F8 returns. A non-empty value proves the inner lambda ran and a
            // drug reached the dialog.
            shownDrug = child<QLineEdit>(recept, "cbxDrug2")->text();
            child<QPushButton>(recept, "btnOK")->click();
        });
        child<QToolButton>(base, "tbtnMakeRep")->click();
        // Runs after the recipe dialog's OK has returned. Closing the drug base ends the F8
        // handling.
        child<QToolButton>(base, "tbtnExit")->click();
    });
    QTest::keyClick(program.main.get(), Qt::Key_F8);
    EXPECT_TRUE(program.messages.shown.isEmpty()) << program.messages.texts().join("|").toStdString();
    EXPECT_FALSE(shownDrug.isEmpty());
    // The report name starts with the surname and ends with "recept.docx"; the part between is
    // left to the wildcard.
    const QStringList saved = QDir(dir.file("reports")).entryList({"Громова *recept.docx"});
    ASSERT_EQ(saved.size(), 1);
    // program.word records each document handed to the word processor. There must be exactly one,
    // and it must be the saved file.
    ASSERT_EQ(program.word.shown.size(), 1);
    EXPECT_EQ(program.word.shown[0], dir.file("reports/" + saved[0]));
    // "check" is quoted because it is an SQL keyword. After the prescription, no drug may remain
    // ticked.
    EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "select count(*) from recept where \"check\" <> 0").toInt(), 0);
}

// Records copied into the buffer and not yet stored by a window are stored when the program ends;
// the search, viewer and query commands open their windows.
TEST(PhysicianWorkflow, BufferRowsSurviveTheProgramsEndAndRecordToolsOpen)
{
    testsupport::TempAppDir dir;
    ASSERT_TRUE(dir.hasDatabase());
    dir.write("Nimbrel.ini", "[System]\nDataBase=main.sqlite\n");
    testsupport::execSql(dir.dbPath(), "insert into fmain (fam) values ('Белова')");
    {
        Program program(dir.path());
        QMap<QString, QString> opened;
        // A zero-delay timer is queued for each command before trigger(). It records the class
        // name of the modal window that opened and closes it, so trigger() returns. A command that
        // opened nothing leaves no entry, and the map comparison then fails.
        for (const char* item : {"mnPics", "mnSeek", "mnSQL"}) {
            QAction* action = program.main->action(QString::fromLatin1(item));
            ASSERT_TRUE(action->isEnabled()) << item;
            QTimer::singleShot(0, [&opened, item] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    opened[QString::fromLatin1(item)] = QString::fromLatin1(modal->metaObject()->className());
                    modal->close();
                }
            });
            action->trigger();
        }
        EXPECT_EQ(opened, (QMap<QString, QString>{{"mnPics", "TfmShowPic"}, {"mnSeek", "TfmSeekFam"}, {"mnSQL", "TfmSetQuery"}}));
        for (const char* button : {"tbtnPicsShow", "tbtnSeek"})
            EXPECT_TRUE(program.main->toolButton(QString::fromLatin1(button))->isEnabled()) << button;

        // Rows are appended and posted to the buffer dataset but stored by no window. Closing the
        // main window must write them to fbuffer.
        data::Dataset& buffer = *program.dm.fdqBuffer;
        for (const char* date : {"2024-01-01", "2024-02-02"}) {
            buffer.append();
            buffer.setFieldValue(QStringLiteral("dateinvest"), QString::fromLatin1(date));
            buffer.setFieldValue(QStringLiteral("type1"), QStringLiteral("ecg"));
            buffer.post();
        }
        EXPECT_TRUE(program.main->close());
        EXPECT_TRUE(program.messages.shown.isEmpty()) << program.messages.texts().join("|").toStdString();
    }
    // Both posted rows reached the file.
    EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "select count(*) from fbuffer where type1 = 'ecg'").toInt(), 2);
}

namespace {

// Under a real display (xvfb-run) the history windows can be looked at: QUORVALE_SCREENSHOT_DIR
// names a folder their pictures are saved to.
void keepPicture(QWidget* window, const char* name)
{
    // An unset or empty variable turns every picture off.
    const QString folder = qEnvironmentVariable("QUORVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

}  // namespace

// Two diagnoses and a diary text changed, the patient deleted, the program started again: the
// patient comes back from "Удалённые пациенты" with the record, and the card's history gives
// the first diagnosis back.
TEST(PhysicianWorkflow, ADeletedPatientAndAnEarlierDiagnosisComeBackFromTheHistory)
{
    testsupport::TempAppDir dir;
    ASSERT_TRUE(dir.hasDatabase());
    dir.write("Nimbrel.ini", "[System]\nDataBase=main.sqlite\n");
    // Seed: one patient with a stage II diagnosis and one 'advice' diary record dated 2025-11-02.
    testsupport::execSql(dir.dbPath(), "insert into fmain (fam, name1, name2, birthday, ds_main, data_last) values "
                                       "('Лебедева', 'Анна', 'Сергеевна', '1958-03-14', 'гипертоническая болезнь II стадии', '2999-01-01');"
                                       "insert into fdata (number, dateinvest, type1, text1) select number, '2025-11-02', 'advice', "
                                       "'жалобы на головную боль' from fmain where fam = 'Лебедева'");
    const QString number = testsupport::scalarSql(dir.dbPath(), "select number from fmain where fam = 'Лебедева'").toString();
    {
        Program program(dir.path());
        // Twice, the card opened by mnEditPntData gets a new diagnosis typed and OK pressed. These
        // two saves are the two "изменение: Диагноз" rows the history shows later.
        for (const char* diagnosis : {"гипертоническая болезнь III стадии, риск 3", "гипертоническая болезнь III стадии, риск 4"}) {
            QTimer::singleShot(0, program.main.get(), [diagnosis] {
                auto* card = qobject_cast<TfmDataEdit*>(QApplication::activeModalWidget());
                ASSERT_NE(card, nullptr);
                testsupport::typeInto(child<QPlainTextEdit>(card, "dbmDs1"), QString::fromUtf8(diagnosis));
                child<QPushButton>(card, "bbtnOK")->click();
            });
            program.main->action("mnEditPntData")->trigger();
        }
        // Changes the existing diary text. fdata_fts must later find the new word "утрам".
        QTimer::singleShot(0, program.main.get(), [] {
            auto* diary = qobject_cast<TfmPntData1*>(QApplication::activeModalWidget());
            ASSERT_NE(diary, nullptr);
            testsupport::typeInto(child<QPlainTextEdit>(diary, "dbmDiary2"), "жалобы на головную боль по утрам");
            keepPicture(diary, "diary.png");
            child<QToolButton>(diary, "tbtnExit")->click();
        });
        program.main->action("mnEditData")->trigger();
        // A single true answer confirms the delete question. After close, that question is the
        // only message, and it names the patient in full.
        program.messages.answers = {true};
        child<QToolButton>(program.main.get(), "tbtnDelete")->click();
        EXPECT_TRUE(program.main->close());
        ASSERT_EQ(program.messages.texts().size(), 1);
        EXPECT_TRUE(program.messages.texts().first().startsWith("Удалить пациента?\n\nЛебедева Анна Сергеевна"));
    }
    // Deleting removed her row from fmain, not just hid it.
    EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "select count(*) from fmain where number = " + number).toInt(), 0);

    Program again(dir.path());
    // The first true answer confirms the restore from the deleted-patients list.
    again.messages.answers = {true};
    QTimer::singleShot(0, again.main.get(), [] {
        auto* deleted = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(deleted, nullptr);
        EXPECT_EQ(deleted->windowTitle(), "Удалённые пациенты");
        keepPicture(deleted, "deleted-patients.png");
        child<QToolButton>(deleted, "tbtnRestore")->click();
    });
    again.main->action("mnDeleted")->trigger();
    // After the restore the main window selects her, and her one diary record came back with her.
    EXPECT_EQ(child<QLineEdit>(again.main.get(), "dbedNAME1")->text(), "Анна");
    EXPECT_EQ(again.main->DBGridEhData->model()->rowCount(), 1);

    // This true answer confirms the restore from the history.
    again.messages.answers = {true};
    // Nested timers: the card opened by mnEditPntData, then the history dialog opened from
    // sbtnHistory inside the card's modal loop.
    QTimer::singleShot(0, again.main.get(), [] {
        auto* card = qobject_cast<TfmDataEdit*>(QApplication::activeModalWidget());
        ASSERT_NE(card, nullptr);
        QTimer::singleShot(0, card, [] {
            auto* history = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(history, nullptr);
            EXPECT_EQ(history->windowTitle(), "История изменений");
            auto* versions = child<QTableWidget>(history, "grdVersions");
            QStringList shown;
            for (int row = 0; row < versions->rowCount(); ++row)
                shown << versions->item(row, 1)->text() + ": " + versions->item(row, 2)->text();
            // Newest first: restore, delete, then the two diagnosis changes. Column 2 shows "вся
            // запись" for the delete and "—" for the restore.
            EXPECT_EQ(shown, (QStringList{"пациент восстановлен: —", "пациент удалён: вся запись", "изменение: Диагноз",
                                          "изменение: Диагноз"}));
            ASSERT_EQ(versions->rowCount(), 4);
            versions->setCurrentCell(3, 0);  // before the first change
            // The oldest version's text holds the seeded stage II diagnosis; tbtnRestore below
            // puts it back into the card.
            EXPECT_TRUE(child<QTextBrowser>(history, "txtVersion")->toPlainText().contains("II стадии"));
            keepPicture(history, "history.png");
            child<QToolButton>(history, "tbtnRestore")->click();
            keepPicture(history, "history-restored.png");
            history->accept();
        });
        child<QToolButton>(card, "sbtnHistory")->click();
        // Checked after the history dialog has returned and before OK stores the card.
        EXPECT_EQ(child<QPlainTextEdit>(card, "dbmDs1")->toPlainText(), "гипертоническая болезнь II стадии");
        keepPicture(card, "card-after-restore.png");
        child<QPushButton>(card, "bbtnOK")->click();
    });
    again.main->action("mnEditPntData")->trigger();
    EXPECT_TRUE(again.main->close());
    // Two questions in this run: the restore from the deleted list and the restore from the
    // history.
    EXPECT_EQ(again.messages.shown.size(), 2) << again.messages.texts().join("|").toStdString();

    EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "select ds_main from fmain where number = " + number).toString(),
              "гипертоническая болезнь II стадии");
    EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "select text1 from fdata where number = " + number).toString(),
              "жалобы на головную боль по утрам");
    EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "pragma integrity_check").toString(), "ok");
    for (const char* fts : {"fmain_fts", "fdata_fts"})
        testsupport::execSql(dir.dbPath(), QStringLiteral("insert into %1(%1, rank) values ('integrity-check', 1)").arg(fts));
    // The full-text index follows the edited diary text: the new word is found in exactly one row.
    EXPECT_EQ(testsupport::scalarSql(dir.dbPath(), "select count(*) from fdata_fts where fdata_fts match 'утрам'").toInt(), 1);
}
