// The full-text index built a few rows at a time while the file is written: by steps
// interleaved with stores, by the background worker beside a working connection, and after a
// build killed in the middle. Each time the index ends with exactly the words a build of the
// final rows at once makes, and FTS5's own integrity check passes.
#include "testdb.h"
#include "support/sqlfile.h"

#include "data/connection.h"
#include "data/fulltextindex.h"
#include "data/patientsearchindex.h"
#include "data/searchindexworker.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <csignal>
#include <random>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kPatients = 40;
constexpr int kRecords = 300;

QString words(const char* what, qint64 key, int version)
{
    // A word of its own per row and version, and one all rows share.
    return QStringLiteral("%1%2в%3 общее ёлка").arg(QString::fromUtf8(what)).arg(key).arg(version);
}

void fillPractice(const TestDb& db)
{
    db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                           "insert into fmain (number, fam, ds_main, conclusion) select i, 'Пациент', 'диагноз' || i || 'в0 общее', "
                           "case when i % 3 = 0 then null else 'заключение' || i || 'в0' end from n")
                .arg(kPatients));
    db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                           "insert into fdata (number, number1, text1, test) select 1 + i % %2, i * 3, 'запись' || (i * 3) || 'в0 общее ёлка', "
                           "case when i % 4 = 0 then null else 'тест' || (i * 3) || 'в0' end from n")
                .arg(kRecords)
                .arg(kPatients));
}

// Every word the index holds with its row, column and position.
QStringList indexedWords(const QString& path)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QStringList out;
    for (const char* fts : {"fdata_fts", "fmain_fts"}) {
        const QByteArray vocab = QStringLiteral("create virtual table temp.%1_w using fts5vocab(main, %1, instance)").arg(QLatin1String(fts)).toUtf8();
        EXPECT_EQ(sqlite3_exec(db, vocab.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        const QByteArray select = QStringLiteral("select term || ' ' || doc || ' ' || col || ' ' || offset from temp.%1_w").arg(QLatin1String(fts)).toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, select.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QLatin1String(fts) + QLatin1Char(' ') + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// The words a build of the rows as they are now makes at once (on a copy).
QStringList wordsOfAFullBuild(const TestDb& db)
{
    const QString copy = db.dir() + QStringLiteral("/reference.sqlite");
    QFile::remove(copy);
    db.exec(QStringLiteral("vacuum into '%1'").arg(copy));
    sqlite3* handle = nullptr;
    EXPECT_EQ(sqlite3_open(copy.toUtf8().constData(), &handle), SQLITE_OK);
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    data::fulltext::buildIndex(handle);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    return indexedWords(copy);
}

void expectSoundIndex(const TestDb& db)
{
    for (const char* fts : {"fdata_fts", "fmain_fts"})
        db.exec(QStringLiteral("insert into %1(%1) values('integrity-check')").arg(QLatin1String(fts)));
    EXPECT_EQ(db.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
}

int hitCount(const TestDb& db, const char* fts, const QString& word)
{
    return db.scalar(QStringLiteral("select count(*) from %1 where %1 match '\"%2\"'").arg(QLatin1String(fts), word)).toInt();
}

// Stores, changes, deletes and restores of both tables, some behind the build and some ahead
// of it, as the physician and another program make them. Keeps what each row holds now.
class Writer {
public:
    explicit Writer(const TestDb& db) : db_(db) {}

    void randomChange(std::mt19937& random)
    {
        const bool card = random() % 4 == 0;
        const qint64 key = card ? qint64(1 + random() % kPatients) : qint64(3 * (1 + random() % kRecords));
        const int version = ++version_;
        switch (random() % 4) {
        case 0:  // text changed, key kept
            if (card)
                db_.exec(QStringLiteral("update fmain set ds_main = '%1' where number = %2").arg(words("диагноз", key, version)).arg(key));
            else
                db_.exec(QStringLiteral("update fdata set text1 = '%1' where number1 = %2").arg(words("запись", key, version)).arg(key));
            break;
        case 1:  // deleted; brought back later with its key
            if (card) {
                db_.exec(QStringLiteral("delete from fmain where number = %1").arg(key));
            } else if (db_.scalar(QStringLiteral("select count(*) from fdata where number1 = %1").arg(key)).toInt() > 0) {
                db_.exec(QStringLiteral("delete from fdata where number1 = %1").arg(key));
                deleted_.append(key);
            }
            break;
        case 2:  // a deleted record restored, or a new one (its key past every other)
            if (!deleted_.isEmpty()) {
                const qint64 back = deleted_.takeFirst();
                db_.exec(QStringLiteral("insert into fdata (number, number1, text1) values (1, %1, '%2')").arg(back).arg(words("запись", back, version)));
            } else {
                db_.exec(QStringLiteral("insert into fdata (number, text1) values (1, '%1')").arg(words("новая", version, version)));
            }
            break;
        default:  // a card stored anew under its key
            db_.exec(QStringLiteral("delete from fmain where number = %1; insert into fmain (number, fam, ds_main) values (%1, 'Пациент', '%2')")
                         .arg(key)
                         .arg(words("диагноз", key, version)));
            break;
        }
    }

private:
    const TestDb& db_;
    int version_ = 0;
    QList<qint64> deleted_;
};

TEST(IncrementalIndexBuild, StoresBetweenAndDuringStepsAreIndexedExactlyOnce)
{
    TestDb db;
    fillPractice(db);
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.path().toUtf8().constData(), &handle), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(handle, &sqlite3_close);
    data::fulltext::IncrementalBuild build(handle);
    ASSERT_TRUE(data::fulltext::buildNeeded(handle));
    sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    build.begin();
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    build.countRows();
    EXPECT_EQ(build.done(), 0);
    EXPECT_EQ(build.total(), kPatients + kRecords);

    Writer writer(db);
    std::mt19937 random(24);
    bool more = true;
    int steps = 0;
    int merges = 0;
    while (more) {
        ASSERT_LT(++steps, 1000);
        // Rows read ahead and split into words, then changed before their step.
        build.prepareAhead(7);
        for (int i = 0; i < 3; ++i)
            writer.randomChange(random);
        sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        more = build.indexNext();
        if (steps % 5 == 0) {  // a step that did not reach the file
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            build.rolledBack();
            more = true;
            continue;
        }
        ASSERT_EQ(sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        build.committed();
        // The segments the steps wrote, merged in transactions of their own (one undone).
        if (steps % 3 == 0) {
            sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            merges += build.mergeNext(2) ? 1 : 0;
            sqlite3_exec(handle, steps % 9 == 0 ? "ROLLBACK" : "COMMIT", nullptr, nullptr, nullptr);
        }
        if (steps % 4 == 0)
            expectSoundIndex(db);
    }
    EXPECT_GT(merges, 0);
    // FTS5 merges as it writes again once the build is over.
    for (const char* fts : {"fdata_fts", "fmain_fts"})
        EXPECT_EQ(db.scalar(QStringLiteral("select group_concat(k || '=' || v, ' ') from %1_config where k like '%merge' order by k")
                                .arg(QLatin1String(fts)))
                      .toString(),
                  QStringLiteral("automerge=4 crisismerge=16"));
    EXPECT_FALSE(data::fulltext::buildNeeded(handle));
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from search_index_build")).toInt(), 0);
    expectSoundIndex(db);
    EXPECT_EQ(indexedWords(db.path()), wordsOfAFullBuild(db));

    // Every row found by its own word, once; the words of old versions and deleted rows not at all.
    for (const QVariantList& row : db.rows(QStringLiteral("select number1, text1 from fdata"))) {
        const QString own = row[1].toString().section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(hitCount(db, "fdata_fts", own), 1) << own.toStdString();
    }
    EXPECT_EQ(hitCount(db, "fdata_fts", QStringLiteral("общее")),
              db.scalar(QStringLiteral("select count(*) from fdata")).toInt());
    EXPECT_EQ(hitCount(db, "fmain_fts", QStringLiteral("общее")),
              db.scalar(QStringLiteral("select count(*) from fmain where ds_main like '%общее%'")).toInt());
}

// Stores of a working connection (reading first, then writing in the same transaction, as
// the windows do) while the worker builds: none is refused, and the index ends whole.
TEST(SearchIndexWorker, BuildsBesideAWorkingConnectionThatNeverGetsRefused)
{
    TestDb db;
    fillPractice(db);
    for (const char* index : {"fmain_ds_main", "fmain_icd10", "fmain_age", "fmain_city"})
        db.exec(QStringLiteral("drop index if exists ") + QLatin1String(index));
    data::Connection main;
    main.open(db.path());
    data::SearchIndexWorker worker(main);
    worker.setFirstStepRows(5);
    worker.setPauseMs(1);
    worker.start();
    data::Statement read(main, QStringLiteral("select count(*) from fdata"));
    int stores = 0;
    for (; worker.running() || stores < 20; ++stores) {
        ASSERT_LT(stores, 20000);
        main.startTransaction();
        read.reset();
        read.step();  // a read lock held while the worker may hold the write lock
        const qint64 key = 3 * (1 + stores % kRecords);
        ASSERT_EQ(errorOf([&] {
                      main.exec(QStringLiteral("update fdata set text1 = '%1' where number1 = %2").arg(words("запись", key, stores)).arg(key));
                      main.exec(QStringLiteral("insert into fdata (number, text1) values (2, '%1')").arg(words("новая", stores, stores)));
                  }),
                  QString());
        read.reset();
        main.commit();
        QThread::msleep(1);
    }
    ASSERT_EQ(worker.status().state, data::SearchIndexWorker::State::Built) << worker.status().error.toStdString();
    EXPECT_EQ(worker.status().percent, 100);
    EXPECT_TRUE(data::patientsearch::hasIndexes(main.handle()));
    expectSoundIndex(db);
    EXPECT_EQ(indexedWords(db.path()), wordsOfAFullBuild(db));

    // Stopped in the middle and started again, it goes on from where it was.
    data::fulltext::dropIndex(main.handle());
    worker.setPauseMs(20);
    worker.start();
    QThread::msleep(100);
    worker.stop();
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from search_index_build")).toInt() > 0, true);
    worker.setPauseMs(0);
    worker.start();
    while (worker.running())
        QThread::msleep(5);
    EXPECT_EQ(worker.status().state, data::SearchIndexWorker::State::Built);
    expectSoundIndex(db);
    EXPECT_EQ(indexedWords(db.path()), wordsOfAFullBuild(db));
}

// The build killed (SIGKILL) in the middle, on a file that lacked the patient-search indexes
// too, leaves a sound file and index; the next start finishes it.
TEST(SearchIndexWorker, AKilledBuildIsFinishedByTheNextStart)
{
    for (const int killAt : {40, 200}) {
        SCOPED_TRACE("killed past row " + std::to_string(killAt));
        TestDb db;
        fillPractice(db);
        for (const char* index : {"fmain_ds_main", "fmain_icd10", "fmain_age", "fmain_city"})
            db.exec(QStringLiteral("drop index if exists ") + QLatin1String(index));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                data::Connection main;
                main.open(db.path());
                data::SearchIndexWorker worker(main);
                worker.setFirstStepRows(5);
                worker.setPauseMs(50);
                worker.start();
                for (;;)
                    pause();
            } catch (...) {
                _exit(2);
            }
        }
        // Until the build is past that row of the diary (or on the cards).
        for (int i = 0; i < 5000; ++i) {
            if (db.scalar(QStringLiteral("select count(*) from sqlite_master where name = 'search_index_build'")).toInt() > 0
                && db.scalar(QStringLiteral("select coalesce((select next_key from search_index_build where source = 'fdata'), 1000000)"))
                           .toLongLong()
                       > 3 * killAt)
                break;
            QThread::msleep(2);
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        expectSoundIndex(db);
        EXPECT_GT(db.scalar(QStringLiteral("select count(*) from search_index_build")).toInt(), 0);
        data::Connection main;
        main.open(db.path());
        data::SearchIndexWorker worker(main);
        worker.start();
        while (worker.running())
            QThread::msleep(5);
        ASSERT_EQ(worker.status().state, data::SearchIndexWorker::State::Built) << worker.status().error.toStdString();
        expectSoundIndex(db);
        EXPECT_TRUE(data::patientsearch::hasIndexes(main.handle()));
        EXPECT_EQ(indexedWords(db.path()), wordsOfAFullBuild(db));
        EXPECT_EQ(hitCount(db, "fdata_fts", QStringLiteral("общее")), kRecords);
    }
}

}  // namespace
