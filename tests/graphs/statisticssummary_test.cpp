// The statistics read from the summary the triggers keep must equal a count over the rows
// themselves after any stores, edits, deletes and restores, and on a file that gets the summary
// only when opened.
#include "graphsfixture.h"

#include "data/databasesnapshot.h"
#include "data/historystore.h"
#include "data/statisticssummary.h"
#include "data/statisticssummarybuild.h"
#include "graphs/practicestatistics.h"
#include "support/sqlfile.h"

#include <QRandomGenerator>

using namespace core::stats;
using testsupport::scalarSql;

namespace {

// Only values stored as integer or real count as an age. Text such as '45' or '', and NULL, become
// null, so they drop out of the bands, the mean and the bounds.
const QString kAge = QStringLiteral("(case when typeof(age) in ('integer','real') then age end)");

// Dates as they may stand in a file: well-formed ones at the year bounds, and odd ones that
// compare with the bounds as text (a bare year, month 13 or 00, day 32, a tail, a blob, a
// number, empty, missing).
const QStringList kOddDates = {
    QStringLiteral("'2019-12-31'"), QStringLiteral("'2020-01-01'"), QStringLiteral("''"), QStringLiteral("NULL"),
    QStringLiteral("'2019'"), QStringLiteral("'2019-13-01'"), QStringLiteral("'2020-00-10'"), QStringLiteral("'2019-12-32'"),
    QStringLiteral("'2019-12-31x'"), QStringLiteral("'2020-1-5'"), QStringLiteral("x'323031392D30352D3035'"),
    QStringLiteral("2020"), QStringLiteral("'12.05.2019'"), QStringLiteral("'2019-06-15 '"),
    QStringLiteral("CAST(x'323031392D31322D333100' AS TEXT)"),  // "2019-12-31" and a NUL
};
// Only the exact lower-case 'м' counts as a man in the reference count. An upper-case 'М', empty
// or NULL does not.
const QStringList kSexes = {QStringLiteral("'м'"), QStringLiteral("'ж'"), QStringLiteral("''"), QStringLiteral("NULL"),
                            QStringLiteral("'М'")};
// Towns are compared exactly, so 'тверь' is not Тверь, and NULL or empty matches no home town.
const QStringList kTowns = {QStringLiteral("'Тверь'"), QStringLiteral("'Клин'"), QStringLiteral("NULL"), QStringLiteral("''"),
                            QStringLiteral("'тверь'")};
// Fractions near band bounds, text and a negative value. For example, 17.9 is below 18, so it
// falls into the first band only.
const QStringList kOddAges = {QStringLiteral("NULL"), QStringLiteral("''"),   QStringLiteral("'нет'"), QStringLiteral("30.5"),
                              QStringLiteral("17.9"), QStringLiteral("'45'"), QStringLiteral("59.99"), QStringLiteral("-1")};
// Only exact 'advice' and 'adviceonline' are consultations. 'Advice', 'ecg', empty and NULL are
// records only.
const QStringList kKinds = {QStringLiteral("'advice'"), QStringLiteral("'adviceonline'"), QStringLiteral("'ecg'"),
                            QStringLiteral("NULL"), QStringLiteral("'Advice'"), QStringLiteral("''")};

// The whole span, single years, a span over the turn of 2019/2020, the years before, and years
// mostly past the generated dates, which reach 2022.
const QList<YearRange> kRanges = {{2009, 2099}, {2019, 2019}, {2020, 2020}, {2018, 2021}, {2009, 2018}, {2021, 2030}};
// The empty town checks that no town is counted at all.
const QStringList kHomeTowns = {QStringLiteral("Тверь"), QStringLiteral("Клин"), QString()};

// Counted the way the statistics are defined: one statement over the rows per number.
PracticeCounts countedByRows(const QString& db, const YearRange& y, const QString& town)
{
    // Both bounds are string comparisons, so odd dates fall in or out by text order. For example,
    // '2019-12-32' sorts after '2019-12-31', so it is outside {2019, 2019} but inside {2018,
    // 2021}.
    const QString p = QStringLiteral("data_input >= '%1' and data_input <= '%2'").arg(yearStart(y.first), yearEnd(y.last));
    const QString r = QStringLiteral("dateinvest >= '%1' and dateinvest <= '%2'").arg(yearStart(y.first), yearEnd(y.last));
    // Each number is a count of a subquery's rows, read from the file by path rather than through
    // the data module.
    const auto rows = [&](const QString& sql) {
        return scalarSql(db, QStringLiteral("select count(*) from (%1)").arg(sql)).toLongLong();
    };
    // Works out the age as `a` for every patient, then keeps those meeting the condition who were
    // entered within the range.
    const auto patientsAged = [&](const QString& condition) {
        return rows(QStringLiteral("select * from (select *, %1 as a from fmain) where %2 and %3").arg(kAge, condition, p));
    };
    PracticeCounts c;
    c.patients = rows(QStringLiteral("select * from fmain where ") + p);
    c.men = rows(QStringLiteral("select * from fmain where (sex='м') and (%1)").arg(p));
    c.records = rows(QStringLiteral("select * from fdata where ") + r);
    c.consultations = rows(QStringLiteral("select * from fdata where (type1='advice' or type1='adviceonline') and (%1)").arg(r));
    c.online = rows(QStringLiteral("select * from fdata where (type1='adviceonline') and (%1)").arg(r));
    // An empty home town gives zero without a query.
    c.town = town.isEmpty() ? 0 : rows(QStringLiteral("select * from fmain where city='%1' and %2").arg(town, p));
    // Whole years bound the bands, so that an age of 17.9 falls into one of them only.
    c.working = patientsAged(QStringLiteral("sex='м' and a >= 16 and a < 60")) + patientsAged(QStringLiteral("sex='ж' and a >= 16 and a < 55"));
    // Half-open bands: 59.99 falls into 45–59, and -1 falls into the first band.
    c.bands = {patientsAged(QStringLiteral("a < 18")), patientsAged(QStringLiteral("a >= 18 and a < 45")),
               patientsAged(QStringLiteral("a >= 45 and a < 60")), patientsAged(QStringLiteral("a >= 60 and a < 75")),
               patientsAged(QStringLiteral("a >= 75"))};
    // avg skips null ages, so with no numeric age in range the mean stays empty rather than zero.
    const QString ages = QStringLiteral("(select %1 as a from fmain where %2)").arg(kAge, p);
    const QVariant mean = scalarSql(db, QStringLiteral("select avg(a) from ") + ages);
    if (!mean.isNull())
        c.meanAge = mean.toDouble();
    // The minimum and maximum are cast to whole years, so 17.9 gives 17. With no ages, the null
    // result reads as 0.
    c.minAge = scalarSql(db, QStringLiteral("select cast(min(a) as integer) from ") + ages).toLongLong();
    c.maxAge = scalarSql(db, QStringLiteral("select cast(max(a) as integer) from ") + ages).toLongLong();
    return c;
}

// One single-year count per year, first to last inclusive, with no town.
QList<YearVisits> visitsByRows(const QString& db, int first, int last)
{
    QList<YearVisits> result;
    for (int year = first; year <= last; ++year) {
        const PracticeCounts c = countedByRows(db, {year, year}, {});
        result.append({year, c.patients, c.consultations});
    }
    return result;
}

void expectEqual(const PracticeCounts& got, const PracticeCounts& want)
{
    EXPECT_EQ(got.patients, want.patients);
    EXPECT_EQ(got.men, want.men);
    EXPECT_EQ(got.records, want.records);
    EXPECT_EQ(got.consultations, want.consultations);
    EXPECT_EQ(got.online, want.online);
    EXPECT_EQ(got.town, want.town);
    EXPECT_EQ(got.working, want.working);
    EXPECT_EQ(got.bands, want.bands);
    // Asserts presence first, so the dereferences below never touch an empty mean.
    ASSERT_EQ(got.meanAge.has_value(), want.meanAge.has_value());
    if (got.meanAge)  // the same sum in another order may differ in the last bit of a fraction
        EXPECT_NEAR(*got.meanAge, *want.meanAge, 1e-9);
    EXPECT_EQ(got.minAge, want.minAge);
    EXPECT_EQ(got.maxAge, want.maxAge);
}

// "2019: 3 / 5" per year: new patients, consultations.
QStringList shown(const QList<YearVisits>& years)
{
    QStringList out;
    for (const YearVisits& y : years)
        out << QStringLiteral("%1: %2 / %3").arg(y.year).arg(y.newPatients).arg(y.consultations);
    return out;
}

class StatisticsSummaryTest : public graphstest::GraphsTest {
protected:
    // Every test starts with the data module open on a fresh database.
    StatisticsSummaryTest() { openData(); }

    // Writes go through the data module's own connection. The reference counts read the file
    // through scalarSql.
    void run(const QString& sql) { dm->myFDConnection1.exec(sql); }

    // Picks one entry uniformly.
    QString pick(const QStringList& values) { return values.at(int(random.bounded(qsizetype(values.size())))); }
    // One date in four is odd. The others have a year from 2008 to 2022 and a day of at most 28,
    // so every generated date exists.
    QString date()
    {
        if (random.bounded(4) == 0)
            return pick(kOddDates);
        return QStringLiteral("'%1-%2-%3'")
            .arg(2008 + random.bounded(15))
            .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
            .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'));
    }
    // One age in six is odd. The others are whole years from 0 to 99.
    QString age() { return random.bounded(6) == 0 ? pick(kOddAges) : QString::number(random.bounded(100)); }
    // A random existing patient number; an empty table reads as 0.
    qint64 anyPatient() { return scalarSql(dbPath, QStringLiteral("select number from fmain order by random() limit 1")).toLongLong(); }

    // Each patient gets a random sex, town, age and entry date, plus zero to three diary rows with
    // their own random dates and kinds.
    void storePatients(int count)
    {
        for (int i = 0; i < count; ++i) {
            run(QStringLiteral("insert into fmain (fam, sex, city, age, data_input) values ('П', %1, %2, %3, %4)")
                    .arg(pick(kSexes), pick(kTowns), age(), date()));
            // The new patient's number is taken as the largest number, so its diary rows attach to
            // it.
            const qint64 patient = scalarSql(dbPath, QStringLiteral("select max(number) from fmain")).toLongLong();
            for (int r = int(random.bounded(4)); r > 0; --r)
                run(QStringLiteral("insert into fdata (number, type1, dateinvest) values (%1, %2, %3)")
                        .arg(patient)
                        .arg(pick(kKinds), date()));
        }
    }

    // Edits of every counted column, of several rows at once, of the keys, and of a column the
    // statistics do not read.
    void editRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            const qint64 p = anyPatient();
            switch (random.bounded(6)) {
            // Each edit hits one random patient: entry date, sex and town together, age, every
            // diary date or kind of that patient, or a shift of the diary keys by 100000.
            case 0: run(QStringLiteral("update fmain set data_input = %1 where number = %2").arg(date()).arg(p)); break;
            case 1: run(QStringLiteral("update fmain set sex = %1, city = %2 where number = %3").arg(pick(kSexes), pick(kTowns)).arg(p)); break;
            case 2: run(QStringLiteral("update fmain set age = %1 where number = %2").arg(age()).arg(p)); break;
            case 3: run(QStringLiteral("update fdata set dateinvest = %1 where number = %2").arg(date()).arg(p)); break;
            case 4: run(QStringLiteral("update fdata set type1 = %1 where number = %2").arg(pick(kKinds)).arg(p)); break;
            default: run(QStringLiteral("update fdata set number1 = number1 + 100000 where number = %1").arg(p)); break;
            }
        }
        // Also edits many rows in one statement.
        run(QStringLiteral("update fmain set age = age + 1 where number % 3 = 0"));
        // A column the statistics never read.
        run(QStringLiteral("update fmain set fam = 'Иванов' where number % 2 = 0"));
    }

    // Through the patient list, as the physician deletes: the diary goes with the patient.
    void deletePatientsAndRecords(int count)
    {
        // Refreshed so that the list holds rows stored through run.
        dm->fdqMain->refresh();
        for (int i = 0; i < count; ++i) {
            // Answers for the questions the deletion asks before it goes ahead.
            messages.answers = {true, true};
            ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), anyPatient()));
            ASSERT_TRUE(dm->fdqMain->deleteRecord());
        }
        // Also deletes random diary rows directly, apart from any patient.
        run(QStringLiteral("delete from fdata where number1 in (select number1 from fdata order by random() limit %1)").arg(count));
    }

    void expectSummaryEqualsRows()
    {
        // Asserted first, so the comparison below goes through the summary rather than a fallback
        // count.
        ASSERT_TRUE(data::statsummary::isReady(dm->myFDConnection1.handle()));
        const PracticeStatistics statistics(dm->myFDConnection1);
        // Six ranges times three towns, each checked against the row count, then the per-year
        // visits over 2009–2030.
        for (const YearRange& years : kRanges) {
            for (const QString& town : kHomeTowns) {
                SCOPED_TRACE(QStringLiteral("%1..%2 %3").arg(years.first).arg(years.last).arg(town).toStdString());
                expectEqual(statistics.count(years, town), countedByRows(dbPath, years, town));
            }
        }
        EXPECT_EQ(shown(statistics.visits(2009, 2030)), shown(visitsByRows(dbPath, 2009, 2030)));
    }

    void dropSummary()
    {
        // Drops all three summary tables, as in a file that never had the summary.
        exec(QStringLiteral("drop table fmain_stat; drop table fdata_stat; drop table stat_upto"));
    }

    // A fixed seed, so every run stores and edits the same rows.
    QRandomGenerator random{20261213};
};

}  // namespace

TEST_F(StatisticsSummaryTest, EqualsACountOfTheRowsAfterStoresEditsDeletesAndRestores)
{
    storePatients(120);
    expectSummaryEqualsRows();
    editRows(80);
    expectSummaryEqualsRows();

    // Enables the change history before the deletions, so the deleted rows can be restored below.
    ASSERT_TRUE(data::ensureChangeHistory(dm->myFDConnection1));
    deletePatientsAndRecords(10);
    expectSummaryEqualsRows();

    data::ChangeHistory history(dm->myFDConnection1);
    const QList<data::DeletedRow> patients = history.deletedPatients();
    ASSERT_FALSE(patients.isEmpty());
    // Brings back the first deleted patient.
    history.restoreDeletedPatient(patients.first().deletion);
    const qint64 alive = anyPatient();
    // Stores and at once deletes a diary row of a living patient, so that patient has a deleted
    // record to restore.
    run(QStringLiteral("insert into fdata (number, type1, dateinvest) values (%1, 'advice', '2019-12-31')").arg(alive));
    run(QStringLiteral("delete from fdata where number1 = last_insert_rowid()"));
    history.restoreDeletedRecord(history.deletedRecordsOf(alive).first().deletion);
    const qint64 edited = anyPatient();
    // Keeps the patient's current row, changes its entry date and age, then restores the kept
    // version. The summary must follow both changes.
    const core::RowState before = history.current(data::HistoryTable::Patients, edited);
    run(QStringLiteral("update fmain set data_input = '2020-01-01', age = 75 where number = %1").arg(edited));
    ASSERT_TRUE(history.restoreVersion(data::HistoryTable::Patients, edited, *before));
    expectSummaryEqualsRows();
}

TEST_F(StatisticsSummaryTest, WithoutTheSummaryTheRowsAreCountedAlike)
{
    storePatients(60);
    const PracticeStatistics statistics(dm->myFDConnection1);
    // Counted while the summary still exists.
    const PracticeCounts fromSummary = statistics.count({2018, 2021}, QStringLiteral("Тверь"));
    dm->closeAll();
    // Dropped with the data module closed.
    dropSummary();
    dm->myFDConnection1.open(dbPath);  // not through the data module: no build starts
    ASSERT_FALSE(data::statsummary::isReady(dm->myFDConnection1.handle()));
    // The count without the summary must match the one taken with it, and the row count on the
    // next check.
    expectEqual(statistics.count({2018, 2021}, QStringLiteral("Тверь")), fromSummary);
    expectEqual(statistics.count({2018, 2021}, QStringLiteral("Тверь")),
                countedByRows(dbPath, {2018, 2021}, QStringLiteral("Тверь")));
    EXPECT_EQ(shown(statistics.visits(2009, 2030)), shown(visitsByRows(dbPath, 2009, 2030)));
}

// Steps of a few rows with stores, edits and deletes between them, below and above the rows
// counted so far, as the physician works during the build; then a restart that goes on.
TEST_F(StatisticsSummaryTest, ABuildInStepsStaysExactWhileThePracticeChanges)
{
    storePatients(80);
    dropSummary();
    // The raw handle is used by the summary functions.
    sqlite3* db = dm->myFDConnection1.handle();
    run(QStringLiteral("begin"));
    // Installs the summary empty, inside one transaction.
    data::statsummary::install(db);
    run(QStringLiteral("commit"));
    for (int step = 0; step < 6; ++step) {
        run(QStringLiteral("begin"));
        // Each step counts at most 25 rows, and with 80 patients and their diary the build is not
        // expected to finish within six steps.
        EXPECT_FALSE(data::statsummary::countStep(db, 25));
        run(QStringLiteral("commit"));
        storePatients(3);
        editRows(4);
        deletePatientsAndRecords(1);
        // A negative key sorts below every positive key, among those already counted.
        run(QStringLiteral("insert into fmain (number, sex, age, data_input) values (%1, 'м', 40, '2019-05-05')").arg(-step - 1));
        // Rows moving from the counted keys to those not yet counted, and back.
        for (const QString table : {QStringLiteral("fmain"), QStringLiteral("fdata")}) {
            const QString key = table == u"fmain" ? QStringLiteral("number") : QStringLiteral("number1");
            // Moves the row with the largest key to a negative key, and the next statement moves
            // the smallest positive key far above the rest. Rows thus cross between keys already
            // counted and keys still to count.
            run(QStringLiteral("update %1 set %2 = %3 where %2 = (select max(%2) from %1)").arg(table, key).arg(-100 - step));
            run(QStringLiteral("update %1 set %2 = %2 + %3 where %2 = (select min(%2) from %1 where %2 > 0)")
                    .arg(table, key)
                    .arg(1000000 * (step + 1)));
        }
    }
    dm->closeAll();  // the program ends in the middle of the build

    // A fresh data module finds the build unfinished and goes on with it.
    makeDataModule();
    openData();
    data::StatisticsSummaryBuild* build = data::summaryBuildOf(*dm);
    ASSERT_NE(build, nullptr);
    storePatients(10);  // while it runs
    // Waits up to a minute for the build to finish.
    ASSERT_TRUE(build->wait(60000));
    expectSummaryEqualsRows();
}

TEST_F(StatisticsSummaryTest, ABackupKeepsTheSummaryAndAnOlderOneGetsItOnOpen)
{
    storePatients(40);
    const QString copy = dir.filePath(QStringLiteral("backup.sqlite"));
    // A snapshot of the file with the summary, leaving out the search index.
    data::snapshotDatabase(dbPath, copy);
    data::leaveOutSearchIndex(copy);
    const PracticeCounts before = PracticeStatistics(dm->myFDConnection1).count({2009, 2099}, QStringLiteral("Клин"));

    dm->closeAll();
    ASSERT_TRUE(QFile::remove(dbPath));
    // The backup replaces the database file before it is reopened.
    ASSERT_TRUE(QFile::copy(copy, dbPath));
    makeDataModule();
    openData();
    EXPECT_EQ(data::summaryBuildOf(*dm), nullptr);  // nothing to build
    // The summary carried in the backup gives the same counts as before.
    expectEqual(PracticeStatistics(dm->myFDConnection1).count({2009, 2099}, QStringLiteral("Клин")), before);

    dm->closeAll();
    dropSummary();  // as a backup made before the summary
    makeDataModule();
    openData();
    // Without the summary tables, opening starts a build.
    ASSERT_NE(data::summaryBuildOf(*dm), nullptr);
    ASSERT_TRUE(data::summaryBuildOf(*dm)->wait(60000));
    expectSummaryEqualsRows();
}
