#include "core/patientsearch.h"
#include "core/textexport.h"
#include "data/patientsearchindex.h"
#include "data/queryconnection.h"
#include "record/fixture.h"
#include "record/searchindexbuild.h"
#include "record/querywindow.h"
#include "record/seekwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

using namespace recordtest;

namespace {

class SearchTest : public RecordTest {
protected:
    SearchTest()
    {
        addPatient(QStringLiteral("Петров"), QStringLiteral("city='Москва', age=5, ds_main='ЛНПГ, ИБС', icd10='I10'"));
        addPatient(QStringLiteral("Иванова-Петрова"), QStringLiteral("city='Тверь', age=15, ds_main='лнпг', icd10='I25'"));
        addPatient(QStringLiteral("Сидоров"), QStringLiteral("city='Москва', age=50, ds_main='ИБС', icd10='E11'"));
        addPatient(QStringLiteral("О\"Нил"), QStringLiteral("city='Дублин', age=71, ds_main='АГ', icd10='I11'"));
        addPatient(QStringLiteral("Д''Артаньян"), QStringLiteral("city='Париж', age=61, ds_main='АГ', icd10='I10'"));
        openData();
    }

    QStringList found() const
    {
        QStringList names;
        const data::Dataset& m = *dm->fdqMain;
        for (int row = 0; row < m.viewRowCount(); ++row)
            names << m.value(row, m.fieldIndex(QStringLiteral("fam"))).toString();
        names.sort();
        return names;
    }
};

}  // namespace

// Every field with its case preparation; quotes are only characters to find; surnames and towns
// ignore letter case in Cyrillic too, the diagnosis keeps it ("Текст (регистр)").
TEST_F(SearchTest, FindsByEachFieldWithItsCasePreparation)
{
    TfmSeekFam window(context);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Поиск пациентов"));
    EXPECT_EQ(window.lboxField->currentRow(), 0);
    EXPECT_TRUE(window.edFamSeek->hasFocus());

    struct Case {
        int field;
        QString text;
        bool enter;
        QStringList expected;
    };
    const QList<Case> cases = {
        {0, QStringLiteral("петров"), false, {QStringLiteral("Иванова-Петрова"), QStringLiteral("Петров")}},
        {0, QStringLiteral("  ПЕТРОВ "), true, {QStringLiteral("Иванова-Петрова"), QStringLiteral("Петров")}},
        {0, QStringLiteral("о\"нил"), false, {QStringLiteral("О\"Нил")}},
        {0, QStringLiteral("д'артаньян"), true, {QStringLiteral("Д'Артаньян")}},
        {0, QStringLiteral("\" or 1=1 --"), false, {}},
        {1, QStringLiteral("ЛНПГ"), false, {QStringLiteral("Петров")}},
        {1, QStringLiteral("лнпг"), false, {QStringLiteral("Иванова-Петрова")}},
        {2, QStringLiteral("i10"), false, {QStringLiteral("Д'Артаньян"), QStringLiteral("Петров")}},
        {3, QStringLiteral("5"), false, {QStringLiteral("Иванова-Петрова"), QStringLiteral("Петров"), QStringLiteral("Сидоров")}},
        {4, QStringLiteral("москва"), true, {QStringLiteral("Петров"), QStringLiteral("Сидоров")}},
        {4, QStringLiteral("москва"), false, {QStringLiteral("Петров"), QStringLiteral("Сидоров")}},
        {4, QStringLiteral(" Москва"), false, {}},  // the button takes the text as typed, blank included
        {4, QStringLiteral(" Москва"), true, {QStringLiteral("Петров"), QStringLiteral("Сидоров")}},
    };
    for (const Case& c : cases) {
        window.lboxField->setCurrentRow(c.field);
        window.edFamSeek->setText(c.text);
        if (c.enter)
            QTest::keyClick(window.edFamSeek, Qt::Key_Return);
        else
            window.btnSeek->click();
        EXPECT_EQ(found(), c.expected) << c.field << " " << c.text.toStdString();
        EXPECT_TRUE(window.btnNext->hasFocus());
    }
    EXPECT_EQ(messageTexts(), QString());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from fmain")).toInt(), 5);

    window.lboxField->setCurrentRow(1);
    EXPECT_EQ(window.lblText->text(), QStringLiteral("Текст (регистр)"));
    window.lboxField->setCurrentRow(2);
    EXPECT_EQ(window.lblText->text(), QStringLiteral("Текст"));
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
    EXPECT_EQ(dm->fdqMain->currentRow(), 1);
    window.btnClose->click();
    EXPECT_FALSE(window.isVisible());
}

namespace {

// Statements of one connection as SQLite runs them, bound values expanded.
int collectStatement(unsigned, void* context, void* statement, void*)
{
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement))) {
        static_cast<QStringList*>(context)->append(QString::fromUtf8(sql));
        sqlite3_free(sql);
    }
    return 0;
}

}  // namespace

// A file made before the search indexes gets them once, and then no search field reads the
// patients' whole rows (4 KB each): each scans an index of its own column.
TEST_F(SearchTest, AnOlderFileGetsItsSearchIndexesAndEverySearchScansOne)
{
    sqlite3* db = dm->myFDConnection1.handle();
    for (const char* index : {"fmain_ds_main", "fmain_icd10", "fmain_age", "fmain_city"})
        dm->myFDConnection1.exec(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(index));
    ASSERT_FALSE(data::patientsearch::hasIndexes(db));
    ASSERT_EQ(ensurePatientSearchIndexes(dm->myFDConnection1, nullptr), IndexBuild::Built);
    EXPECT_TRUE(data::patientsearch::hasIndexes(db));
    EXPECT_EQ(ensurePatientSearchIndexes(dm->myFDConnection1, nullptr), IndexBuild::Present);

    TfmSeekFam window(context);
    QStringList statements;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &collectStatement, &statements);
    for (int field = 0; field < core::kSearchFieldCount; ++field) {
        window.lboxField->setCurrentRow(field);
        window.edFamSeek->setText(QStringLiteral("5"));
        window.btnSeek->click();
    }
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    const QStringList searches = statements.filter(QRegularExpression(QStringLiteral("FROM fmain WHERE .*like"),
                                                                      QRegularExpression::CaseInsensitiveOption));
    ASSERT_EQ(searches.size(), core::kSearchFieldCount) << statements.join(QLatin1Char('\n')).toStdString();
    for (const QString& sql : searches) {
        QStringList plan;
        data::Statement explain(dm->myFDConnection1, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        while (explain.step())
            plan << explain.column(explain.columnCount() - 1).toString();
        EXPECT_TRUE(plan.join(QLatin1Char(' ')).contains(QLatin1String("COVERING INDEX")))
            << sql.toStdString() << " -> " << plan.join(QLatin1Char(' ')).toStdString();
    }
}

namespace {

class QueryTest : public SearchTest {
protected:
    QueryTest()
    {
        settings.ReportCatalog = dir.filePath(QStringLiteral("reports"));
        QDir().mkpath(settings.ReportCatalog);
        // Started from another folder: the window must still read the database in use.
        QDir::setCurrent(QDir::tempPath());
    }
    ~QueryTest() override { QDir::setCurrent(startFolder); }

    const QString startFolder = QDir::currentPath();

    void run(TfmSetQuery& window, const QString& sql)
    {
        window.Memo1->setPlainText(sql);
        window.tbtnSQL->click();
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(QueryTest, RunsStatementsOnTheDatabaseInUseAndSelectsAPatient)
{
    exec(QStringLiteral("update fmain set ds_main='блокада ЛНПГ' where fam='Д''Артаньян'"));
    TfmSetQuery window(context);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Запросы SQL"));
    EXPECT_EQ(window.Memo1->toPlainText(), QStringLiteral("SELECT * FROM fmain WHERE ds_main like \"%ЛНПГ%\" AND age>50"));
    // The first result is the window's own initial statement.
    EXPECT_EQ(window.fdqSQL->recordCount(), 2);
    EXPECT_EQ(window.lboxFieldNames->count(), dm->fdqMain->fieldCount());
    EXPECT_EQ(window.lboxFieldNames->item(0)->text(), QStringLiteral("adress"));
    QStringList titles;
    for (int c = 0; c < window.DBGrid1->model()->columnCount(); ++c)
        titles << window.DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"fam", "name1", "name2", "data_input", "data_last", "age", "sex"}));

    window.tbtnSQL->click();
    ASSERT_EQ(window.fdqSQL->recordCount(), 1);
    EXPECT_EQ(window.fdqSQL->asString(QStringLiteral("fam")), QStringLiteral("Д'Артаньян"));

    run(window, QStringLiteral("select * from fmain where fam like '%ров'"));
    EXPECT_EQ(window.fdqSQL->recordCount(), 2);
    window.fdqSQL->setCurrentRow(1);
    const qint64 chosen = window.fdqSQL->asInt(QStringLiteral("number"));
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
        EXPECT_EQ(messages.shown[0].text, data::QueryConnection::refusedText()) << sql.toStdString();
    }
    messages.clear();
    run(window, QStringLiteral("selec * from fmain"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("syntax error")));
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_EQ(rows(QStringLiteral("select * from fmain order by number")), before);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other.sqlite"))));
}

// Three lines a patient in Windows-1251 with CR LF; what the code page lacks becomes "?".
TEST_F(QueryTest, WritesTheFoundPatientsToAWindows1251TextFile)
{
    exec(QStringLiteral("update fmain set data_last='2024-03-01', name1='Иван', name2='Ильич' where fam='Петров';"
                        "update fmain set data_last='2024-02-02', name1='Ли', name2='中' where fam='Сидоров'"));
    TfmSetQuery window(context);
    window.show();
    QApplication::processEvents();
    run(window, QStringLiteral("select * from fmain where city='Москва' order by fam"));
    const QString path = QDir(settings.ReportCatalog).filePath(QStringLiteral("москва.txt"));
    files.answers = {path};
    window.tbtnSendToFile->click();
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].caption, QStringLiteral("Сохранить как..."));
    EXPECT_EQ(files.requests[0].dir, QDir(settings.ReportCatalog).filePath(QStringLiteral("sql.txt")));
    EXPECT_EQ(files.requests[0].filter, QStringLiteral("Текстовый файл (*.txt)|*.TXT|Все файлы (*.*)|*.*"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray expected = core::toWindows1251(QStringLiteral("Петров Иван Ильич, 5, 01.03.2024\r\nDs: ЛНПГ, ИБС\r\n\r\n"
                                                                   "Сидоров Ли ?, 50, 02.02.2024\r\nDs: ИБС\r\n\r\n"));
    EXPECT_EQ(file.readAll(), expected);
    EXPECT_EQ(expected.left(6), QByteArray("\xCF\xE5\xF2\xF0\xEE\xE2"));

    // An empty result gives an empty file.
    run(window, QStringLiteral("select * from fmain where age>200"));
    files.answers = {path};
    window.tbtnSendToFile->click();
    EXPECT_EQ(QFile(path).size(), 0);
    EXPECT_EQ(messageTexts(), QString());
}
