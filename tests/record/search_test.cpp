/*
 * Tests the patient search window TfmSeekFam and the SQL query window TfmSetQuery against the
 * record-test fixture. SearchTest seeds five patients whose names hold quotes, hyphens and mixed
 * case, and found() reads back the surnames the list shows. QueryTest also sets a report catalog
 * and runs from another working folder, restoring it when the test ends. The tests click the
 * windows' buttons and check the list dataset, the recorded messages, the file dialog requests
 * answered by the fixture, the files written and, through SQLite's trace and query plans, the
 * statements the search runs.
 */
#include "core/patientsearch.h"
#include "core/safefile.h"
#include "core/textexport.h"
#include "data/patientsearchindex.h"
#include "data/queryconnection.h"
#include "data/queryrows.h"
#include "record/fixture.h"
#include "record/searchindexbuild.h"
#include "record/querywindow.h"
#include "record/seekwindow.h"
#include "support/smalldisk.h"
#include "support/tempappdir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

using namespace recordtest;

namespace {

// Fixture holding five patients chosen so each search field finds a known subset.
class SearchTest : public RecordTest {
protected:
    SearchTest()
    {
        addPatient(QStringLiteral("Петров"), QStringLiteral("city='Москва', age=5, ds_main='ЛНПГ, ИБС', icd10='I10'"));
        // Surname holds the first patient's surname inside it with other case, and its diagnosis
        // is lower case, so case-insensitive substring search finds both.
        addPatient(QStringLiteral("Иванова-Петрова"), QStringLiteral("city='Тверь', age=15, ds_main='лнпг', icd10='I25'"));
        addPatient(QStringLiteral("Сидоров"), QStringLiteral("city='Москва', age=50, ds_main='ИБС', icd10='E11'"));
        // A double quote inside the surname, to check quotes are searched as plain characters.
        addPatient(QStringLiteral("О\"Нил"), QStringLiteral("city='Дублин', age=71, ds_main='АГ', icd10='I11'"));
        // SQL's doubled single quote, so the stored surname holds one apostrophe, as the cases
        // below expect.
        addPatient(QStringLiteral("Д''Артаньян"), QStringLiteral("city='Париж', age=61, ds_main='АГ', icd10='I10'"));
        // Opened after the inserts so the list holds all five patients.
        openData();
    }

    QStringList found() const
    {
        QStringList names;
        // Reads the view of the list dataset, which a search narrows to the patients found.
        const data::Dataset& m = *dm->fdqMain;
        for (int row = 0; row < m.viewRowCount(); ++row)
            names << m.value(row, m.fieldIndex(QStringLiteral("fam"))).toString();
        // Sorted so the checks do not depend on the order the search returns rows in.
        names.sort();
        return names;
    }
};

}  // namespace

// Every field with its case preparation; quotes are only characters to find; every field ignores
// letter case in Cyrillic too. A search that finds nobody says so and leaves the list as it was.
TEST_F(SearchTest, FindsByEachFieldWithItsCasePreparation)
{
    TfmSeekFam window(context);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Поиск пациентов"));
    // The window opens on the first field with the text box focused.
    EXPECT_EQ(window.lboxField->currentRow(), 0);
    EXPECT_TRUE(window.edFamSeek->hasFocus());

    struct Case {
        int field;
        QString text;
        bool enter;
        // Field indices as the cases use them: 0 surname, 1 diagnosis, 2 code, 3 age, 4 city,
        // judging by the seeded columns each one finds.
        QStringList expected;  // empty: nobody found, the list stays as the case before left it
    };
    const QList<Case> cases = {
        {0, QStringLiteral("петров"), false, {QStringLiteral("Иванова-Петрова"), QStringLiteral("Петров")}},
        {0, QStringLiteral("  ПЕТРОВ "), true, {QStringLiteral("Иванова-Петрова"), QStringLiteral("Петров")}},
        {0, QStringLiteral("о\"нил"), false, {QStringLiteral("О\"Нил")}},
        {0, QStringLiteral("д'артаньян"), true, {QStringLiteral("Д'Артаньян")}},
        {0, QStringLiteral("\" or 1=1 --"), false, {}},
        {1, QStringLiteral("ЛНПГ"), false, {QStringLiteral("Иванова-Петрова"), QStringLiteral("Петров")}},
        {1, QStringLiteral("иБс"), false, {QStringLiteral("Петров"), QStringLiteral("Сидоров")}},
        {1, QStringLiteral("инфаркт"), false, {}},
        {2, QStringLiteral("i10"), false, {QStringLiteral("Д'Артаньян"), QStringLiteral("Петров")}},
        {3, QStringLiteral("5"), false, {QStringLiteral("Иванова-Петрова"), QStringLiteral("Петров"), QStringLiteral("Сидоров")}},
        {4, QStringLiteral("москва"), true, {QStringLiteral("Петров"), QStringLiteral("Сидоров")}},
        {4, QStringLiteral("москва"), false, {QStringLiteral("Петров"), QStringLiteral("Сидоров")}},
        {4, QStringLiteral(" Москва"), false, {}},  // the button takes the text as typed, blank included
        {4, QStringLiteral(" Москва"), true, {QStringLiteral("Петров"), QStringLiteral("Сидоров")}},
    };
    for (const Case& c : cases) {
        // Taken before each case, because a case that finds nobody must leave the list exactly as
        // the previous case left it.
        const QStringList before = found();
        messages.clear();
        window.lboxField->setCurrentRow(c.field);
        window.edFamSeek->setText(c.text);
        if (c.enter)
            QTest::keyClick(window.edFamSeek, Qt::Key_Return);
        else
            window.btnSeek->click();
        const bool nobody = c.expected.isEmpty();
        EXPECT_EQ(found(), nobody ? before : c.expected) << c.field << " " << c.text.toStdString();
        EXPECT_EQ(messageTexts(), nobody ? QStringLiteral("Пациенты не найдены") : QString()) << c.text.toStdString();
        // After a hit focus moves to Next; after a miss it stays in the text for retyping.
        EXPECT_TRUE(nobody ? window.edFamSeek->hasFocus() : window.btnNext->hasFocus()) << c.text.toStdString();
    }
    // No search changed the file.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from fmain")).toInt(), 5);
    window.lboxField->setCurrentRow(1);
    // The label above the text box follows the chosen field.
    EXPECT_EQ(window.lblText->text(), QStringLiteral("Текст"));
}

// Leaving the search, however it is left, brings back the list it found, on the patient found;
// a search that finds nobody keeps the current patient too.
TEST_F(SearchTest, LeavingBringsBackTheWholeListOnTheFoundPatient)
{
    // The statement of the whole list, to compare with what leaving the search brings back.
    const QString wholeList = dm->fdqMain->sql();
    TfmSeekFam window(context);
    const auto search = [&](int field, const QString& text) {
        window.lboxField->setCurrentRow(field);
        window.edFamSeek->setText(text);
        window.btnSeek->click();
    };
    // Both ways of leaving, the Close button and the Escape key, must behave the same.
    for (const bool byEscape : {false, true}) {
        window.show();
        QApplication::processEvents();
        search(4, QStringLiteral("Москва"));
        ASSERT_EQ(dm->fdqMain->recordCount(), 2);
        // Moves to the second patient found, so the checks show the chosen patient, not simply the
        // first row, is kept.
        window.btnNext->click();
        const QString chosen = dm->fdqMain->asString(QStringLiteral("fam"));
        // A miss after a hit keeps the two found and the chosen patient.
        search(0, QStringLiteral("Никого"));
        EXPECT_EQ(dm->fdqMain->recordCount(), 2);
        EXPECT_EQ(dm->fdqMain->asString(QStringLiteral("fam")), chosen);
        if (byEscape)
            QTest::keyClick(&window, Qt::Key_Escape);
        else
            window.btnClose->click();
        EXPECT_FALSE(window.isVisible());
        // After leaving, all five patients are back under the original statement, still on the
        // chosen patient.
        EXPECT_EQ(dm->fdqMain->recordCount(), 5) << byEscape;
        EXPECT_EQ(dm->fdqMain->sql(), wholeList);
        EXPECT_EQ(dm->fdqMain->asString(QStringLiteral("fam")), chosen);
    }
    // One "nobody found" message from each of the two passes, joined by the fixture's separator.
    EXPECT_EQ(messageTexts(), QStringLiteral("Пациенты не найдены | Пациенты не найдены"));
}

TEST_F(SearchTest, NextMovesThroughTheFoundPatients)
{
    TfmSeekFam window(context);
    window.show();
    window.lboxField->setCurrentRow(4);
    window.edFamSeek->setText(QStringLiteral("Москва"));
    window.btnSeek->click();
    ASSERT_EQ(dm->fdqMain->recordCount(), 2);
    EXPECT_EQ(dm->fdqMain->currentRow(), 0);
    window.btnNext->click();
    EXPECT_EQ(dm->fdqMain->currentRow(), 1);
    window.btnNext->click();
    // At the last found patient Next does not move further.
    EXPECT_EQ(dm->fdqMain->currentRow(), 1);
    window.btnClose->click();
    EXPECT_FALSE(window.isVisible());
}

namespace {

// Statements of one connection as SQLite runs them, bound values expanded.
int collectStatement(unsigned, void* context, void* statement, void*)
{
    // sqlite3_expanded_sql can return null, and what it returns must be released with
    // sqlite3_free.
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement))) {
        static_cast<QStringList*>(context)->append(QString::fromUtf8(sql));
        sqlite3_free(sql);
    }
    // SQLite ignores the return value of a statement trace callback.
    return 0;
}

}  // namespace

// A file made before the search indexes gets them once, and then no search field reads the
// patients' whole rows (4 KB each): each scans an index of its own column.
TEST_F(SearchTest, AnOlderFileGetsItsSearchIndexesAndEverySearchScansOne)
{
    sqlite3* db = dm->myFDConnection1.handle();
    // Dropping the four search indexes makes the file look like one made before they existed.
    for (const char* index : {"fmain_ds_main", "fmain_icd10", "fmain_age", "fmain_city"})
        dm->myFDConnection1.exec(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(index));
    ASSERT_FALSE(data::patientsearch::hasIndexes(db));
    // Made in the background, while the window works on.
    runIndexBuild();
    EXPECT_TRUE(data::patientsearch::hasIndexes(db));

    TfmSeekFam window(context);
    QStringList statements;
    // Records every statement the connection runs from here on, into statements.
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &collectStatement, &statements);
    for (int field = 0; field < core::kSearchFieldCount; ++field) {
        window.lboxField->setCurrentRow(field);
        // "5" is text every field can search, the age field included.
        window.edFamSeek->setText(QStringLiteral("5"));
        window.btnSeek->click();
    }
    // Tracing is turned off before statements leaves scope, so the callback never writes into a
    // destroyed list.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    // A search that finds nobody brings back the list before it: the age search runs twice.
    QStringList searches = statements.filter(QRegularExpression(QStringLiteral("FROM fmain WHERE .*like"),
                                                                QRegularExpression::CaseInsensitiveOption));
    searches.removeDuplicates();
    // One distinct search statement for each search field.
    ASSERT_EQ(searches.size(), core::kSearchFieldCount) << statements.join(QLatin1Char('\n')).toStdString();
    for (const QString& sql : searches) {
        QStringList plan;
        data::Statement explain(dm->myFDConnection1, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        while (explain.step())
            plan << explain.column(explain.columnCount() - 1).toString();
        // A covering index means the search reads only that index and never the table rows.
        EXPECT_TRUE(plan.join(QLatin1Char(' ')).contains(QLatin1String("COVERING INDEX")))
            << sql.toStdString() << " -> " << plan.join(QLatin1Char(' ')).toStdString();
    }
}

namespace {

class QueryTest : public SearchTest {
protected:
    QueryTest()
    {
        // The report catalog lives in the fixture's folder and is created before any window needs
        // it.
        settings.ReportCatalog = dir.filePath(QStringLiteral("reports"));
        QDir().mkpath(settings.ReportCatalog);
        // Started from another folder: the window must still read the database in use.
        QDir::setCurrent(QDir::tempPath());
    }
    // Restores the folder the test started in, so later tests run from it.
    ~QueryTest() override { QDir::setCurrent(startFolder); }

    // Member initializers run before the constructor body, so this captures the folder before
    // setCurrent changes it.
    const QString startFolder = QDir::currentPath();

    void run(TfmSetQuery& window, const QString& sql)
    {
        // Puts the statement in the editor and runs it as the user would, then handles queued
        // events so the grid and label are updated.
        window.Memo1->setPlainText(sql);
        window.tbtnSQL->click();
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(QueryTest, RunsStatementsOnTheDatabaseInUseAndSelectsAPatient)
{
    // Gives the fifth patient, aged 61, a diagnosis that the window's initial statement matches.
    exec(QStringLiteral("update fmain set ds_main='блокада ЛНПГ' where fam='Д''Артаньян'"));
    TfmSetQuery window(context);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Запросы SQL"));
    EXPECT_EQ(window.Memo1->toPlainText(), QStringLiteral("SELECT * FROM fmain WHERE ds_main like \"%ЛНПГ%\" AND age>50"));
    // The first result is the window's own initial statement.
    EXPECT_EQ(window.fdqSQL->rowCount(), 2);
    EXPECT_EQ(window.lblRows->text(), QStringLiteral("Найдено строк: 2"));
    EXPECT_EQ(window.lboxFieldNames->count(), dm->fdqMain->fieldCount());
    EXPECT_EQ(window.lboxFieldNames->item(0)->text(), QStringLiteral("adress"));
    QStringList titles;
    for (int c = 0; c < window.DBGrid1->model()->columnCount(); ++c)
        titles << window.DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
    // Patient rows are shown with this fixed set of columns, not every fmain column.
    EXPECT_EQ(titles, (QStringList{"fam", "name1", "name2", "data_input", "data_last", "age", "sex"}));

    // Running the editor's statement finds only the patient changed above, the one with age over
    // 50.
    window.tbtnSQL->click();
    ASSERT_EQ(window.fdqSQL->rowCount(), 1);
    EXPECT_EQ(window.fdqSQL->value(0, QStringLiteral("fam")), QStringLiteral("Д'Артаньян"));

    // Any other result shows the columns it selects.
    run(window, QStringLiteral("select count(*) as n, max(age) from fmain"));
    ASSERT_EQ(window.fdqSQL->columnCount(), 2);
    // A column without an alias is titled with its expression text.
    EXPECT_EQ(window.fdqSQL->headerData(1, Qt::Horizontal).toString(), QStringLiteral("max(age)"));
    EXPECT_EQ(window.fdqSQL->index(0, 0).data().toInt(), 5);

    // Matches the two surnames ending in "ров"; the hyphenated surname ends otherwise.
    run(window, QStringLiteral("select * from fmain where fam like '%ров'"));
    EXPECT_EQ(window.fdqSQL->rowCount(), 2);
    window.DBGrid1->selectRow(1);
    const qint64 chosen = window.fdqSQL->value(1, QStringLiteral("number")).toLongLong();
    // Showing the selected row closes the window and leaves the list holding only that patient.
    window.tbtnShowRec->click();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(dm->fdqMain->recordCount(), 1);
    EXPECT_EQ(dm->fdqMain->asInt(QStringLiteral("number")), chosen);
    EXPECT_EQ(messageTexts(), QString());
}

// The window only reads: whatever would change the file is refused with a message and the file
// stays as it was; a statement SQLite rejects shows SQLite's message. The window stays open.
TEST_F(QueryTest, RefusesEveryStatementThatWouldChangeTheDatabase)
{
    // A snapshot of every row, compared after all the refused statements.
    const QList<QVariantList> before = rows(QStringLiteral("select * from fmain order by number"));
    TfmSetQuery window(context);
    window.show();
    QApplication::processEvents();
    const QStringList refused = {
        QStringLiteral("delete from fmain"),
        QStringLiteral("update fmain set fam='x'"),
        QStringLiteral("insert into fmain (fam) values ('x')"),
        QStringLiteral("drop table fmain"),
        QStringLiteral("create table t (x)"),
        QStringLiteral("PRAGMA query_only=0"),
        QStringLiteral("attach database '%1' as other").arg(dir.filePath(QStringLiteral("other.sqlite"))),
        QStringLiteral("begin immediate"),
        QStringLiteral("with x as (select 1) delete from fmain"),
    };
    for (const QString& sql : refused) {
        messages.clear();
        run(window, sql);
        ASSERT_EQ(messages.shown.size(), 1) << sql.toStdString();
        // Every refusal shows the same text, whatever the statement.
        EXPECT_EQ(messages.shown[0].text, data::QueryConnection::refusedText()) << sql.toStdString();
    }
    messages.clear();
    // A misspelled keyword reaches SQLite, whose own message is shown.
    run(window, QStringLiteral("selec * from fmain"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("syntax error")));
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_EQ(rows(QStringLiteral("select * from fmain order by number")), before);
    // The refused ATTACH did not even create the other file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other.sqlite"))));
}

// Three lines a patient in Windows-1251 with CR LF; what the code page lacks becomes "?".
TEST_F(QueryTest, WritesTheFoundPatientsToAWindows1251TextFile)
{
    // The second patient's middle name is a character Windows-1251 cannot encode.
    exec(QStringLiteral("update fmain set data_last='2024-03-01', name1='Иван', name2='Ильич' where fam='Петров';"
                        "update fmain set data_last='2024-02-02', name1='Ли', name2='中' where fam='Сидоров'"));
    TfmSetQuery window(context);
    window.show();
    QApplication::processEvents();
    run(window, QStringLiteral("select * from fmain where city='Москва' order by fam"));
    const QString path = QDir(settings.ReportCatalog).filePath(QStringLiteral("москва.txt"));
    // The fixture's file dialog answers with this path.
    files.answers = {path};
    window.tbtnSendToFile->click();
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].caption, QStringLiteral("Сохранить как..."));
    // The dialog proposes sql.txt inside the report catalog.
    EXPECT_EQ(files.requests[0].dir, QDir(settings.ReportCatalog).filePath(QStringLiteral("sql.txt")));
    EXPECT_EQ(files.requests[0].filter, QStringLiteral("Текстовый файл (*.txt)|*.TXT|Все файлы (*.*)|*.*"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each patient gives "surname first middle, age, dd.MM.yyyy", then "Ds: " and the diagnosis,
    // then an empty line, in the statement's order by surname; the character the code page lacks
    // becomes "?".
    const QByteArray expected = core::toWindows1251(QStringLiteral("Петров Иван Ильич, 5, 01.03.2024\r\nDs: ЛНПГ, ИБС\r\n\r\n"
                                                                   "Сидоров Ли ?, 50, 02.02.2024\r\nDs: ИБС\r\n\r\n"));
    EXPECT_EQ(file.readAll(), expected);
    // Compared with literal bytes as well, so the encoding itself is checked and not only a round
    // trip through toWindows1251.
    EXPECT_EQ(expected.left(6), QByteArray("\xCF\xE5\xF2\xF0\xEE\xE2"));

    // An empty result gives an empty file.
    run(window, QStringLiteral("select * from fmain where age>200"));
    files.answers = {path};
    window.tbtnSendToFile->click();
    // An empty result writes an empty file and shows no message.
    EXPECT_EQ(QFile(path).size(), 0);
    EXPECT_EQ(messageTexts(), QString());
}

// The export reads the whole result, not only the rows the grid has shown; a name already
// taken is not proposed again.
TEST_F(QueryTest, ExportWritesEveryRowAndProposesAFreeName)
{
    // Adds kPage + 50 patients aged 30, generated by a recursive CTE, so the result is longer than
    // one page.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                        "insert into fmain (fam, age) select 'Пациент' || i, 30 from n")
             .arg(data::QueryRowsModel::kPage + 50));
    // A file already under the usual proposed name.
    ASSERT_TRUE(core::writeFileAtomically(QDir(settings.ReportCatalog).filePath(QStringLiteral("sql.txt")), "old"));
    TfmSetQuery window(context);
    window.show();
    QApplication::processEvents();
    run(window, QStringLiteral("select * from fmain where age=30"));
    // The grid has read only its first page so far.
    EXPECT_EQ(window.fdqSQL->rowCount(), data::QueryRowsModel::kPage);
    const QString path = dir.filePath(QStringLiteral("all.txt"));
    files.answers = {path};
    window.tbtnSendToFile->click();
    ASSERT_EQ(files.requests.size(), 1);
    // sql.txt is taken, so the proposal is "sql (2).txt".
    EXPECT_EQ(files.requests[0].dir, QDir(settings.ReportCatalog).filePath(QStringLiteral("sql (2).txt")));
    // Every patient's record ends with an empty line, so the count of CR LF pairs doubled equals
    // the number of rows written: all of them, not only the page shown.
    EXPECT_EQ(testsupport::readAll(path).count("\r\n\r\n"), data::QueryRowsModel::kPage + 50);
    // The existing file under the taken name is left alone.
    EXPECT_EQ(testsupport::readAll(QDir(settings.ReportCatalog).filePath(QStringLiteral("sql.txt"))), "old");
    EXPECT_EQ(messageTexts(), QString());
}

// A full disk: the reason in Russian, and nothing under the name (no empty file), or the old
// file as it was.
TEST_F(QueryTest, ExportOnAFullDiskSaysWhyAndLeavesNoEmptyFile)
{
    testsupport::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk needs mounting rights";
    TfmSetQuery window(context);
    window.show();
    QApplication::processEvents();
    run(window, QStringLiteral("select * from fmain"));
    // An old file on the small disk, written before it fills up.
    ASSERT_TRUE(core::writeFileAtomically(disk.file(QStringLiteral("old.txt")), "old"));
    disk.fill();
    // First a new name, then the name of the existing file; both must fail with the Russian
    // reason.
    for (const QString& name : {QStringLiteral("new.txt"), QStringLiteral("old.txt")}) {
        messages.clear();
        files.answers = {disk.file(name)};
        window.tbtnSendToFile->click();
        ASSERT_EQ(messages.shown.size(), 1) << name.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("на диске нет места"))) << messageTexts().toStdString();
    }
    // The failed export left no empty file under the new name.
    EXPECT_FALSE(QFile::exists(disk.file(QStringLiteral("new.txt"))));
    // The old file kept its contents.
    EXPECT_EQ(testsupport::readAll(disk.file(QStringLiteral("old.txt"))), "old");
    disk.release();
    // After release only the old file is on the disk, so the failed exports left no temporary
    // files either.
    EXPECT_EQ(disk.names(), QStringList{QStringLiteral("old.txt")});
}

// The full-text index is read like any table (MATCH included); writing it stays refused.
TEST_F(QueryTest, ReadsTheFullTextTablesAndRefusesToWriteThem)
{
    buildFullTextIndex();
    TfmSetQuery window(context);
    window.show();
    QApplication::processEvents();
    // The full-text table's rowid equals the patient number, which is how the join finds the
    // patients.
    run(window, QStringLiteral("select fmain.* from fmain_fts join fmain on fmain.number = fmain_fts.rowid "
                               "where fmain_fts match 'лнпг' order by fam"));
    ASSERT_EQ(window.fdqSQL->rowCount(), 2) << messageTexts().toStdString();
    // In surname order, the hyphenated surname comes first, so this patient is second.
    EXPECT_EQ(window.fdqSQL->value(1, QStringLiteral("fam")), QStringLiteral("Петров"));
    // The other full-text table is readable too.
    run(window, QStringLiteral("select count(*) from fdata_fts"));
    EXPECT_EQ(messageTexts(), QString());

    // Counts the full-text index's internal data table, which a refused write must not change.
    const QVariant before = scalar(QStringLiteral("select count(*) from fmain_fts_data"));
    // The special 'delete-all' insert is a write and is refused like plain DML.
    for (const QString& sql : {QStringLiteral("insert into fmain_fts(fmain_fts) values('delete-all')"),
                               QStringLiteral("delete from fmain_fts"), QStringLiteral("drop table fmain_fts")}) {
        messages.clear();
        run(window, sql);
        EXPECT_EQ(messageTexts(), data::QueryConnection::refusedText()) << sql.toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from fmain_fts_data")), before);

    // Another program rebuilding the index changes the schema under the open window.
    exec(QStringLiteral("drop table fmain_fts"));
    buildFullTextIndex();
    messages.clear();
    run(window, QStringLiteral("select rowid from fmain_fts where fmain_fts match 'ибс'"));
    // The open window copes with the changed schema and finds the two patients with that
    // diagnosis.
    EXPECT_EQ(window.fdqSQL->rowCount(), 2) << messageTexts().toStdString();
}

namespace {

// Rows of every patient times `times`, made by SQLite itself.
QString multiplied(int times)
{
    // Joins every patient with the numbers 1 to times, so the result has 5 × times rows.
    return QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                          "select fmain.*, n.i from fmain, n")
        .arg(times);
}

}  // namespace

// A huge result shows its first rows at once and never keeps more than the cap; counting on
// request gives the whole size.
TEST_F(QueryTest, AHugeResultIsReadAsShownAndCountedOnRequest)
{
    TfmSetQuery window(context);
    window.show();
    QApplication::processEvents();
    // 5 × (kMaxHeld / 5 + 1000) is at least kMaxHeld + 4996, so the result is always larger than
    // the cap.
    const int times = data::QueryRowsModel::kMaxHeld / 5 + 1000;  // five patients
    run(window, multiplied(times));
    data::QueryRowsModel& rows = *window.fdqSQL;
    EXPECT_EQ(rows.rowCount(), data::QueryRowsModel::kPage);
    EXPECT_TRUE(rows.canFetchMore({}));
    // The label tells the user more rows come on scrolling.
    EXPECT_TRUE(window.lblRows->text().contains(QStringLiteral("при прокрутке"))) << window.lblRows->text().toStdString();

    // Scrolling to the end of the grid reads the next page.
    window.DBGrid1->scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(rows.rowCount(), data::QueryRowsModel::kPage);
    // Fetching stops at the cap, not at the end of the result.
    while (rows.canFetchMore({}))
        rows.fetchMore({});
    EXPECT_EQ(rows.rowCount(), data::QueryRowsModel::kMaxHeld);
    EXPECT_TRUE(rows.capped());
    // Once capped, the label asks the user to narrow the statement.
    EXPECT_TRUE(window.lblRows->text().contains(QStringLiteral("уточните запрос")));

    // Counting runs over the whole result, not only the rows held.
    window.tbtnCount->click();
    EXPECT_EQ(rows.total(), 5 * times);
    // The label shows both numbers in locale format.
    EXPECT_EQ(window.lblRows->text(), QStringLiteral("Найдено строк: %1, показаны первые %2.")
                                          .arg(QLocale().toString(5 * times), QLocale().toString(rows.rowCount())));
    // After counting, the count button is disabled.
    EXPECT_FALSE(window.tbtnCount->isEnabled());
    EXPECT_EQ(messageTexts(), QString());
}

// "Отмена" stops a statement that runs long before its first row; the window goes on working.
TEST_F(QueryTest, CancelStopsALongStatement)
{
    TfmSetQuery window(context);
    window.show();
    QApplication::processEvents();
    bool clicked = false;
    // Polls for the window's progress dialog and presses its cancel as soon as it is visible.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = window.findChild<QProgressDialog*>(QStringLiteral("pdQuery")); box && box->isVisible()) {
            clicked = true;
            box->cancel();
        }
    });
    poll.start(50);
    QElapsedTimer took;
    took.start();
    // count(*) yields its only row after all the rows are produced, so the statement runs long
    // with no result until cancelled.
    run(window, QStringLiteral("select count(*) from (%1)").arg(multiplied(1000000000)));
    poll.stop();
    EXPECT_TRUE(clicked);
    // Cancelling must stop the statement well within a minute.
    EXPECT_LT(took.elapsed(), 60000);
    EXPECT_EQ(messageTexts(), QStringLiteral("Запрос прерван."));
    // The cancelled statement leaves no rows in the grid.
    EXPECT_EQ(window.fdqSQL->rowCount(), 0);

    messages.clear();
    // The window runs the next statement normally after a cancel.
    run(window, QStringLiteral("select * from fmain"));
    EXPECT_EQ(window.fdqSQL->rowCount(), 5);
    EXPECT_EQ(messageTexts(), QString());
}

// A text of 100 kB in any search field: a Russian message, no search, the list as it was.
TEST_F(SearchTest, AHugeSearchTextIsRefusedInRussian)
{
    TfmSeekFam window(context);
    window.show();
    const int before = dm->fdqMain->recordCount();
    for (int field = 0; field < core::kSearchFieldCount; ++field) {
        messages.clear();
        window.lboxField->setCurrentRow(field);
        // 100 KiB of wildcard characters, far over the limit.
        window.edFamSeek->setText(QString(100 * 1024, QLatin1Char('%')));
        window.btnSeek->click();
        ASSERT_EQ(messages.shown.size(), 1) << field;
        EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Текст для поиска слишком длинный (")))
            << messages.shown[0].text.toStdString();
        // The message names the limit of 200 characters.
        EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral("введите не более 200.")));
        EXPECT_EQ(dm->fdqMain->recordCount(), before);
    }
    // The longest text allowed is searched.
    messages.clear();
    window.lboxField->setCurrentRow(1);
    // Text exactly at the limit is searched; all five patients are listed afterwards.
    window.edFamSeek->setText(QString(core::kMaxSearchTextLength, QLatin1Char('%')));
    window.btnSeek->click();
    EXPECT_EQ(messageTexts(), QString());
    EXPECT_EQ(dm->fdqMain->recordCount(), 5);
}
