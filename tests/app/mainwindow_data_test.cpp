// The main window over a real copy of the shipped database.
#include "app/longlivedwindows.h"
#include "app/mainwindow.h"
#include "record/patientcard.h"
#include "core/recordkinds.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "platform/desktop.h"
#include "support/sqlfile.h"
#include "support/tempappdir.h"
#include "support/widgettest.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Direct SQL on the test's database file, for fixtures and for checking what was stored.
class SqlFile {
public:
    // Opens nothing itself; each call hands the path to the testsupport SQL helpers.
    explicit SqlFile(QString path) : path_(std::move(path)) {}
    void exec(const QString& sql) { testsupport::execSql(path_, sql); }
    QString scalar(const QString& sql) { return testsupport::scalarSql(path_, sql).toString(); }

private:
    QString path_;
};

// Puts the scripted message, file dialog and desktop services into one AppContext together with
// the data module. It writes the ini with the documents folder's real path and creates that
// folder.
struct Fixture {
    testsupport::TempAppDir dir;
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    // Declared after messages so that, by member order, messages already exists when dm is built
    // with it.
    TdmDoctor dm{messages};
    AppContext context;

    explicit Fixture(const QByteArray& ini = "[System]\nDataBase=main.sqlite\nDocCatalog=DOCS\n")
    {
        context.messages = &messages;
        context.files = &files;
        context.desktop = &desktop;
        context.dm = &dm;
        QByteArray text = ini;
        // Replaces the DOCS placeholder in any given ini with the absolute path of the docs
        // folder.
        text.replace("DOCS", dir.file("docs").toUtf8());
        dir.write("Nimbrel.ini", text);
        QDir().mkpath(dir.file("docs"));
    }

    // Three patients; Петров (updated last) has four diary records.
    void addPractice()
    {
        SqlFile sql(dir.dbPath());
        sql.exec("insert into fmain (number, fam, name1, data_last) values "
                 "(1, 'Сидоров', 'Пётр', '2024-01-10'), (2, 'Петров', 'Иван', '2024-03-01'), "
                 "(3, 'Алексеева', 'Анна', '2024-02-15')");
        sql.exec("insert into fdata (number, dateinvest, type1, text1, file_pic) values "
                 "(2, '2024-01-05', 'advice', 'осмотр', ''), (2, '2024-02-01', 'rh', 'рентген', 'missing.jpg'), "
                 "(2, '2024-02-20', 'rh', 'КТ', 'scan.jpg'), (2, '2023-12-01', 'ecg', 'ЭКГ', 'ecg.JPG'), "
                 "(1, '2024-01-10', 'rh', 'чужая запись', '')");
    }
};

// Reads EditRole, so dates come back as stored (ISO) rather than as displayed. A marker row is
// returned when there is no model, so a comparison fails readably.
QStringList column(QTableView* view, int col = 0)
{
    QStringList values;
    if (!view->model())
        return {"<no model>"};
    for (int r = 0; r < view->model()->rowCount(); ++r)
        values << view->model()->index(r, col).data(Qt::EditRole).toString();
    return values;
}

}  // namespace

TEST(MainWindowDatabase, MissingDatabaseFileWarnsAndTheProgramGoesOnWithoutData)
{
    Fixture f("[System]\nDataBase=absent.sqlite\n");
    TfmMain window(f.context, f.dir.path());
    // The warning names settings().Dir joined with the configured file name. The program stays up
    // without data: delete and sort are disabled and the count is 0.
    EXPECT_EQ(f.messages.texts(), QStringList{"Ошибка связи с базой данных " + window.settings().Dir + "absent.sqlite"});
    EXPECT_FALSE(window.databaseReady());
    window.show();
    EXPECT_FALSE(window.action("mnDelete")->isEnabled());
    EXPECT_FALSE(window.findChild<QToolButton*>("tbtnSortFam1")->isEnabled());
    EXPECT_EQ(window.lblPatientCount->text(), "Всего пациентов: 0");
    EXPECT_TRUE(window.close());
}

// Without a "DataBase" key the path is the program folder itself: a folder is no database.
TEST(MainWindowDatabase, EmptyDatabaseNameWarnsInsteadOfOpeningTheFolder)
{
    Fixture f("[System]\nDefence=0\n");
    TfmMain window(f.context, f.dir.path());
    // With no file name the warning names the folder alone.
    EXPECT_EQ(f.messages.texts(), QStringList{"Ошибка связи с базой данных " + window.settings().Dir});
    EXPECT_FALSE(window.databaseReady());
}

TEST(MainWindowDatabase, FileThatIsNotADatabaseIsReportedAndLeftUntouched)
{
    Fixture f;
    const QByteArray garbage("this is a letter, not a database\n");
    f.dir.write("main.sqlite", garbage);
    TfmMain window(f.context, f.dir.path());
    ASSERT_EQ(f.messages.shown.size(), 1);
    // Expects one OkCancel message on a single line, captioned with the file name. The file must
    // be byte-for-byte unchanged after the window closes.
    EXPECT_EQ(f.messages.shown[0].kind, widgets::ScriptedMessageService::Kind::OkCancel);
    EXPECT_TRUE(f.messages.shown[0].text.endsWith(". База данных: " + f.dir.dbPath())) << f.messages.shown[0].text.toStdString();
    EXPECT_TRUE(f.messages.shown[0].text.startsWith("Файл не является базой данных SQLite"));
    EXPECT_FALSE(f.messages.shown[0].text.contains('\n'));  // no SQL for the physician to read
    EXPECT_EQ(f.messages.shown[0].caption, "main.sqlite");
    EXPECT_FALSE(window.databaseReady());
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_EQ(testsupport::readAll(f.dir.dbPath()), garbage);
}

TEST(MainWindowList, NewestFirstWithCountsAndTheDiaryFollowsThePatient)
{
    Fixture f;
    ASSERT_TRUE(f.dir.hasDatabase());
    f.addPractice();
    TfmMain window(f.context, f.dir.path());
    window.show();
    QApplication::processEvents();
    ASSERT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join("|").toStdString();
    ASSERT_TRUE(window.databaseReady());
    // Newest data_last first: Петров 2024-03-01, Алексеева 2024-02-15, Сидоров 2024-01-10. The
    // diary shows the first patient's four records, newest date first.
    EXPECT_EQ(column(window.DBGridEhMain), (QStringList{"Петров", "Алексеева", "Сидоров"}));
    EXPECT_EQ(window.lblPatientCount->text(), "Всего пациентов: 3");
    EXPECT_EQ(column(window.DBGridEhData), (QStringList{"2024-02-20", "2024-02-01", "2024-01-05", "2023-12-01"}));
    EXPECT_EQ(window.DBGridEhData->model()->index(0, 0).data().toString(), "20.02.2024") << "as it is read";
    EXPECT_EQ(window.lblRecordCount->text(), "Записи: 4");
    EXPECT_EQ(window.findChild<QLineEdit*>("dbedFAM")->text(), "Петров");
    EXPECT_EQ(window.findChild<QLineEdit*>("dbedDATA_LAST")->text(), "01.03.2024");

    // Row 2 is Сидоров, and the panel and diary move to him and his one rh record.
    window.DBGridEhMain->setCurrentIndex(window.DBGridEhMain->model()->index(2, 0));
    QApplication::processEvents();
    EXPECT_EQ(window.findChild<QLineEdit*>("dbedFAM")->text(), "Сидоров");
    EXPECT_EQ(column(window.DBGridEhData, 1), QStringList{"rh"});
    EXPECT_EQ(window.lblRecordCount->text(), "Записи: 1");
}

TEST(MainWindowList, OneDirectionFlagServesBothSortButtons)
{
    Fixture f;
    f.addPractice();
    TfmMain window(f.context, f.dir.path());
    window.show();
    // Both sort buttons toggle one shared flag. The first press (descending) sorts by surname. The
    // date button then flips the flag to ascending, giving 01-10, 02-15, 03-01. The surname button
    // flips it back to descending.
    window.findChild<QToolButton*>("tbtnSortFam1")->click();  // first press: descending
    EXPECT_EQ(column(window.DBGridEhMain), (QStringList{"Сидоров", "Петров", "Алексеева"}));
    window.findChild<QToolButton*>("tbtnSortDatUpdate")->click();  // the other button: ascending
    EXPECT_EQ(column(window.DBGridEhMain), (QStringList{"Сидоров", "Алексеева", "Петров"}));
    window.findChild<QToolButton*>("tbtnSortFam1")->click();
    EXPECT_EQ(column(window.DBGridEhMain), (QStringList{"Сидоров", "Петров", "Алексеева"}));
}

TEST(MainWindowDiary, KindFilterAndTitleSortingStayWithTheCurrentPatient)
{
    Fixture f;
    f.addPractice();
    TfmMain window(f.context, f.dir.path());
    window.show();
    window.DBComboBoxEh1->setCurrentIndex(14);  // "лучевая Ds"
    EXPECT_EQ(window.DBComboBoxEh1->currentText(), "лучевая Ds");
    // Only Петров's two rh records pass this kind filter; Сидоров's rh record stays hidden.
    EXPECT_EQ(column(window.DBGridEhData, 1), (QStringList{"rh", "rh"}));
    EXPECT_EQ(window.DBComboBoxEh1->count(), 29);

    // Index 28 lets all four dates through, as the first and last sorted rows show.
    window.DBComboBoxEh1->setCurrentIndex(28);
    window.DBGridEhDataTitleClick(0);  // first click: descending
    EXPECT_EQ(column(window.DBGridEhData).first(), "2024-02-20");
    window.DBGridEhDataTitleClick(0);
    EXPECT_EQ(column(window.DBGridEhData).first(), "2023-12-01");
    // The third click flips the shared flag back to descending, now by kind, so "rh" comes first
    // ahead of ecg and advice.
    window.DBGridEhDataTitleClick(1);  // the flag is shared: descending kinds now
    EXPECT_EQ(column(window.DBGridEhData, 1).first(), "rh");
}

TEST(MainWindowDiary, DoubleClickOpensTheDocumentOrSaysItIsMissing)
{
    // With the external viewer on, the command line from GraphView is started with the document's
    // full path as its second part.
    Fixture f("[System]\nDataBase=main.sqlite\nDocCatalog=DOCS\nIsExternalGrView=1\nGraphView=viewer --full\n");
    f.addPractice();
    f.dir.write("docs/scan.jpg", "jpeg");
    f.dir.write("docs/ecg.JPG", "jpeg");
    TfmMain window(f.context, f.dir.path());
    window.show();
    auto openRecord = [&](int row) {
        window.DBGridEhData->setCurrentIndex(window.DBGridEhData->model()->index(row, 0));
        window.DBGridEhDataDblClick();
    };
    openRecord(0);  // scan.jpg: the external viewer
    ASSERT_EQ(f.desktop.started.size(), 1);
    EXPECT_EQ(f.desktop.started[0], (QStringList{"viewer --full", f.dir.file("docs/scan.jpg")}));
    openRecord(3);  // ecg.JPG: a picture whatever the letter case of its extension
    ASSERT_EQ(f.desktop.started.size(), 2);
    EXPECT_EQ(f.desktop.started[1], (QStringList{"viewer --full", f.dir.file("docs/ecg.JPG")}));
    EXPECT_TRUE(f.desktop.opened.isEmpty());
    openRecord(1);  // missing.jpg
    // A named file that is absent gives one message with its full path and starts nothing.
    EXPECT_EQ(f.messages.texts(), QStringList{"Файла нет: " + f.dir.file("docs/missing.jpg")});

    int textViews = 0;  // no document: the record's text, not the documents folder
    // Row 2 has no file_pic, so the double-click goes to the text view hook counted here.
    window.windows.textView = [&textViews] { ++textViews; };
    openRecord(2);
    EXPECT_EQ(textViews, 1);
    EXPECT_TRUE(f.desktop.opened.isEmpty());
}

TEST(MainWindowPatients, PanelEditsAreStoredWhenTheWindowCloses)
{
    Fixture f;
    f.addPractice();
    {
        TfmMain window(f.context, f.dir.path());
        window.show();
        auto* surname = window.findChild<QLineEdit*>("dbedFAM");
        surname->selectAll();
        QTest::keyClicks(surname, "Petrov-Vodkin");
        auto* birthday = window.findChild<QLineEdit*>("dbedBIRTHDAY");
        // The invalid date is refused with one message naming it. The valid date set afterwards
        // gets no editingFinished, yet closing the window still stores it as 1970-02-28.
        birthday->setText("30.02.1970");
        emit birthday->editingFinished();  // not a date: refused with a message
        birthday->setText("28.02.1970");
        EXPECT_TRUE(window.close());
    }
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_TRUE(f.messages.shown[0].text.contains("30.02.1970"));
    SqlFile sql(f.dir.dbPath());
    EXPECT_EQ(sql.scalar("select fam from fmain where number = 2"), "Petrov-Vodkin");
    EXPECT_EQ(sql.scalar("select birthday from fmain where number = 2"), "1970-02-28");
}

TEST(MainWindowPatients, AddingOpensTheCardOnTheNewPatientAndDeletingAsksFirst)
{
    Fixture f;
    f.addPractice();
    TfmMain window(f.context, f.dir.path());
    QList<std::pair<int, bool>> cardCalls;
    // Records each card request as a page and a modal flag instead of opening the card.
    window.windows.patientCard = [&](int page, bool modal) { cardCalls.append({page, modal}); };
    window.enableWindowCommands();
    window.show();

    window.findChild<QToolButton*>("tbtnAdd")->click();
    // Adding opens page 0 without waiting. The new patient has the highest number, comes with one
    // diary row, and brings the count to 4.
    ASSERT_EQ(cardCalls, (QList<std::pair<int, bool>>{{0, false}}));
    SqlFile sql(f.dir.dbPath());
    const QString added = sql.scalar("select max(number) from fmain");
    EXPECT_EQ(f.dm.fdqMain->asString("number"), added);  // the card edits the new patient
    EXPECT_EQ(sql.scalar("select count(*) from fdata where number = " + added), "1");
    EXPECT_EQ(window.lblPatientCount->text(), "Всего пациентов: 4");

    window.action("mnEditPntData")->trigger();
    window.findChild<QToolButton*>("tbtnEditPntData")->click();
    window.action("mnHyst")->trigger();
    // mnEditPntData asks for page 1, tbtnEditPntData for page -1 and mnHyst for page 2, all modal.
    EXPECT_EQ(cardCalls.mid(1), (QList<std::pair<int, bool>>{{1, true}, {-1, true}, {2, true}}));

    // The first question is answered no and nothing is deleted. The second is answered yes, and
    // the patient and the diary row go. Both questions name card 4 and its one diary record.
    f.messages.answers = {false};
    window.findChild<QToolButton*>("tbtnDelete")->click();
    EXPECT_EQ(sql.scalar("select count(*) from fmain"), "4");
    f.messages.answers = {true};
    window.findChild<QToolButton*>("tbtnDelete")->click();
    EXPECT_EQ(sql.scalar("select count(*) from fmain"), "3");
    EXPECT_EQ(sql.scalar("select count(*) from fdata where number = " + added), "0");
    ASSERT_EQ(f.messages.shown.size(), 2);
    for (const auto& question : f.messages.shown) {
        EXPECT_TRUE(question.text.startsWith("Удалить пациента?")) << question.text.toStdString();
        EXPECT_TRUE(question.text.contains("Карта: № 4")) << question.text.toStdString();
        EXPECT_TRUE(question.text.endsWith("записи дневника: 1.")) << question.text.toStdString();
    }
}

TEST(MainWindowPatients, LongReferrerTownAndClinicAreShownWhole)
{
    Fixture f;
    f.addPractice();
    SqlFile(f.dir.dbPath()).exec("update fmain set send = 'терапевт поликлиники № 3', city = 'Светлогорск Калининградской обл.',"
                                 " policlinic = 'Ведомственная поликлиника' where number = 2");
    TfmMain window(f.context, f.dir.path());
    window.show();
    QApplication::processEvents();
    for (const char* name : {"dbedSEND", "dbedCITY", "dbedPOLICLINIC"}) {
        auto* edit = window.findChild<QLineEdit*>(name);
        ASSERT_NE(edit, nullptr) << name;
        // Allows 8 pixels of frame and margin: the text's advance must fit within the rest of the
        // field's contents width.
        EXPECT_GE(edit->contentsRect().width() - 8, edit->fontMetrics().horizontalAdvance(edit->text()))
            << name << " " << edit->text().toStdString();
    }
}

// Start-up reads each list once, and the diary opened and closed leaves the footer right.
TEST(MainWindowList, StartReadsEachListOnceAndTheFooterSurvivesTheDiary)
{
    Fixture f;
    f.addPractice();
    QMap<QString, int> loads;
    // Counts resets by object name; opening the window must load each dataset exactly once.
    for (data::Dataset* ds : {f.dm.fdqMain, f.dm.fdqData})
        QObject::connect(ds, &data::Dataset::aboutToReset, [&loads, ds] { ++loads[ds->objectName()]; });
    TfmMain window(f.context, f.dir.path());
    LongLivedWindows longLived(f.context, window);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(loads.value("fdqMain"), 1);
    EXPECT_EQ(loads.value("fdqData"), 1);
    EXPECT_EQ(window.lblRecordCount->text(), "Записи: 4");

    for (int showing = 0; showing < 2; ++showing) {
        // Queued before diary() because that call blocks while the diary runs as a modal window.
        // The queued call closes it so diary() returns, twice in a row.
        QTimer::singleShot(0, [] {
            if (QWidget* diary = QApplication::activeModalWidget())
                diary->close();
        });
        window.windows.diary();
        QApplication::processEvents();
        EXPECT_EQ(window.lblRecordCount->text(), "Записи: 4") << "after showing " << showing;
        EXPECT_EQ(window.DBGridEhData->model()->rowCount(), 4);
    }
    EXPECT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join("|").toStdString();
}

// The card shown without waiting comes forward on F2 instead of being shown a second time.
TEST(MainWindowList, SecondCallOfTheOpenCardBringsItForward)
{
    Fixture f;
    f.addPractice();
    TfmMain window(f.context, f.dir.path());
    LongLivedWindows longLived(f.context, window);
    window.show();
    QApplication::processEvents();
    // Page 0 without waiting, as after adding a patient. The card is then open but not modal.
    window.windows.patientCard(0, false);  // as for a new patient: shown without waiting
    QApplication::processEvents();
    // If the second call showed the card again modally, this queued call would close it, and the
    // visibility check below would fail.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();  // a second, modal showing would be closed here
    });
    window.windows.patientCard(1, true);  // F2 meanwhile
    QApplication::processEvents();
    EXPECT_TRUE(longLived.patientCard().isVisible());
    EXPECT_FALSE(longLived.patientCard().isModal());
    EXPECT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join("|").toStdString();
    longLived.patientCard().close();
}

// An older file gets the search indexes in the background after it opens; a search hit moves the
// list to its patient and the diary to its record, whatever kind the diary was filtered by.
TEST(MainWindowDatabase, OlderFileGetsTheSearchIndexesAndAHitMovesListAndDiary)
{
    Fixture f;
    f.addPractice();
    SqlFile sql(f.dir.dbPath());
    // Removes the full-text table, its triggers and the city index, as in an older file. After
    // opening, the background job must rebuild them within 30 s.
    sql.exec("drop trigger if exists fdata_fts_ai; drop trigger if exists fdata_fts_ad; "
             "drop trigger if exists fdata_fts_au; drop table if exists fdata_fts; drop index fmain_city");
    TfmMain window(f.context, f.dir.path());
    window.show();
    ASSERT_TRUE(testsupport::waitFor([&] { return !f.dm.searchIndex.running(); }, 30000));
    EXPECT_EQ(sql.scalar("select count(*) from fdata_fts where fdata_fts match '\"рентген\"'"), "1");
    EXPECT_EQ(sql.scalar("select count(*) from sqlite_master where name = 'fmain_city'"), "1");
    // Four triggers whose names contain key_kept must exist after the rebuild.
    EXPECT_EQ(sql.scalar("select count(*) from sqlite_master where type = 'trigger' and name like '%key_kept%'"), "4");
    // Filters the diary to a kind that hides the rh record, so showPatientRecord must reset the
    // filter to reach it.
    window.DBComboBoxEh1->setCurrentIndex(2);  // ЭКГ only
    const qint64 record = sql.scalar("select number1 from fdata where text1 = 'рентген'").toLongLong();
    ASSERT_TRUE(window.showPatientRecord(2, record));
    EXPECT_EQ(f.dm.fdqMain->asString("fam"), "Петров");
    EXPECT_EQ(f.dm.fdqData->asString("text1"), "рентген");
    EXPECT_EQ(window.DBComboBoxEh1->currentIndex(), core::kAllRecordsIndex);
    // An unknown patient returns false without any message.
    EXPECT_FALSE(window.showPatientRecord(99, 0));
    EXPECT_EQ(f.messages.texts(), QStringList{});
    EXPECT_TRUE(window.close());
}

// What is typed into the panel is in the file as soon as the physician moves to another patient
// (a crash then loses nothing); under another program's lock the move says why and the change
// is stored at the next move.
TEST(MainWindowList, TypedChangesAreStoredWhenThePatientIsLeft)
{
    Fixture f;
    f.addPractice();
    TfmMain window(f.context, f.dir.path());
    window.show();
    QApplication::processEvents();
    auto* work = window.findChild<QLineEdit*>("dbedWORK");
    auto* first = window.findChild<QToolButton*>("tbtnFirstMain");
    auto* last = window.findChild<QToolButton*>("tbtnLastMain");
    // Edits the work field of the first patient, then moves to the last one. Leaving the patient
    // is what must store the edit.
    const auto typeWork = [&](const QString& text) {
        first->click();
        QApplication::processEvents();
        work->setFocus();
        work->selectAll();
        QTest::keyClicks(work, text);
        last->click();
        QApplication::processEvents();
    };
    // The text is pasted into the SQL as is, which the fixed words used here allow.
    const auto stored = [&](const QString& text) {
        return SqlFile(f.dir.dbPath()).scalar("select count(*) from fmain where work = '" + text + "'") == "1";
    };

    typeWork("watchman");
    EXPECT_TRUE(stored("watchman"));
    EXPECT_FALSE(f.dm.fdqMain->hasPendingChanges());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(f.dir.dbPath().toUtf8().constData(), &other), SQLITE_OK);
    // A second connection holding BEGIN IMMEDIATE keeps the write lock. The 50 ms busy timeout
    // makes the store fail quickly.
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);  // others may read, not write
    f.dm.myFDConnection1.setBusyTimeout(50);
    typeWork("fitter");
    EXPECT_FALSE(stored("fitter"));
    // The failed store keeps the change pending and shows one "busy" message. After the rollback,
    // the next move stores it without a second message.
    EXPECT_TRUE(f.dm.fdqMain->hasPendingChanges());
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_TRUE(f.messages.shown[0].text.startsWith("База данных занята другой программой")) << f.messages.texts().join("|").toStdString();
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    first->click();
    QApplication::processEvents();
    EXPECT_TRUE(stored("fitter"));
    EXPECT_FALSE(f.dm.fdqMain->hasPendingChanges());
    EXPECT_EQ(f.messages.shown.size(), 1);
}

// A date typed into the panel and left by a tool button (which takes no focus) goes into its own
// patient, or is refused with the date message.
TEST(MainWindowList, DateTypedInThePanelIsKeptWhenAToolButtonMovesTheList)
{
    Fixture f;
    f.addPractice();
    TfmMain window(f.context, f.dir.path());
    window.show();
    QApplication::processEvents();
    auto* date = window.findChild<QLineEdit*>("dbedDATA_LAST");
    ASSERT_NE(date, nullptr);
    window.findChild<QToolButton*>("tbtnFirstMain")->click();
    const QString patient = window.findChild<QLineEdit*>("dbedFAM")->text();
    date->setFocus();
    date->selectAll();
    // Digits only, as typed into the date field, meaning 06.05.2024. The tool button takes no
    // focus, so the move itself must pick up the typed date for the patient being left.
    QTest::keyClicks(date, "06052024");
    window.findChild<QToolButton*>("tbtnLastMain")->click();
    QApplication::processEvents();
    EXPECT_NE(window.findChild<QLineEdit*>("dbedFAM")->text(), patient);
    // Forces any pending change into the file before it is read.
    f.dm.fdqMain->applyUpdates();
    EXPECT_EQ(SqlFile(f.dir.dbPath()).scalar("select data_last from fmain where fam='" + patient + "'"), "2024-05-06");
    EXPECT_TRUE(f.messages.shown.isEmpty()) << f.messages.texts().join("|").toStdString();

    // No date at all: refused with the date message, the stored date stays.
    window.findChild<QToolButton*>("tbtnFirstMain")->click();
    const QString other = window.findChild<QLineEdit*>("dbedFAM")->text();
    const QString before = SqlFile(f.dir.dbPath()).scalar("select data_last from fmain where fam='" + other + "'");
    date->setFocus();
    date->selectAll();
    // 30.02.2024 is no date: one message, and the patient's stored date is unchanged.
    QTest::keyClicks(date, "30022024");
    window.findChild<QToolButton*>("tbtnLastMain")->click();
    QApplication::processEvents();
    f.dm.fdqMain->applyUpdates();
    EXPECT_EQ(SqlFile(f.dir.dbPath()).scalar("select data_last from fmain where fam='" + other + "'"), before);
    EXPECT_EQ(f.messages.shown.size(), 1);
}
