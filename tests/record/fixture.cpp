/*
 * Gives each record test a new SQLite file in its own temp dir, made from the program schema, with
 * the data module built over it. The raw SQL helpers reach that file through testsupport. openData
 * connects the data module only the first time it is needed.
 */
#include "record/fixture.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/fulltextindex.h"
#include "support/sqlfile.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTest>


namespace recordtest {


// The ISO form matches the dates written in the records and in generated file names.
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// dir is declared before dbPath, so the temp dir exists when the path is taken from it.
RecordTest::RecordTest() : dbPath(dir.filePath(QStringLiteral("main.sqlite")))
{
    testsupport::createProgramDatabase(dbPath);
    makeDataModule();
}

// The data module is released before the temp dir and its file are removed.
RecordTest::~RecordTest() { dm.reset(); }

void RecordTest::exec(const QString& sql) const { testsupport::execSql(dbPath, sql); }

QList<QVariantList> RecordTest::rows(const QString& sql) const { return testsupport::querySql(dbPath, sql); }

QVariant RecordTest::scalar(const QString& sql) const { return testsupport::scalarSql(dbPath, sql); }

QVariant RecordTest::stored(qint64 patient, const QString& column) const
{
    return scalar(QStringLiteral("select %1 from fmain where number=%2").arg(column).arg(patient));
}

qint64 RecordTest::addPatient(const QString& fam, const QString& extra)
{
    // The new number is read back as the highest one.
    exec(QStringLiteral("insert into fmain (fam, name1, name2) values ('%1', 'Анна', 'Петровна')").arg(fam));
    const qint64 number = scalar(QStringLiteral("select max(number) from fmain")).toLongLong();
    if (!extra.isEmpty())
        exec(QStringLiteral("update fmain set %1 where number=%2").arg(extra).arg(number));
    return number;
}

qint64 RecordTest::addRecord(qint64 patient, const QString& date, const QString& text)
{
    // The kind is always "inform". The two-argument arg fills date and text in one pass, so a '%'
    // inside the text is not substituted again.
    exec(QStringLiteral("insert into fdata (number, dateinvest, type1, text1) values (%1, '%2', 'inform', '%3')")
             .arg(patient)
             .arg(date, text));
    return scalar(QStringLiteral("select max(number1) from fdata")).toLongLong();
}

void RecordTest::openData(qint64 patient)
{
    // The data module connects and opens once; later calls only move to the patient. A patient of
    // 0 leaves the current row where it is.
    if (!ready()) {
        dm->connectTo(dbPath);
        dm->openAll();
    }
    if (patient != 0)
        ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), patient));
}

void RecordTest::buildFullTextIndex()
{
    data::Connection& c = dm->myFDConnection1;
    // The whole index is built inside one transaction on the data module's connection.
    c.startTransaction();
    data::fulltext::buildIndex(c.handle());
    c.commit();
}

void RecordTest::runIndexBuild()
{
    dm->searchIndex.start();
    // Waits up to a minute, then fails with the worker's error if the build failed.
    ASSERT_TRUE(testsupport::waitFor([&] { return !dm->searchIndex.running(); }, 60000));
    ASSERT_NE(dm->searchIndex.status().state, data::SearchIndexWorker::State::Failed) << dm->searchIndex.status().error.toStdString();
}

}  // namespace recordtest
