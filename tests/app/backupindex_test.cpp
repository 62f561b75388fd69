// A packed backup carries the records, not the search index: a restored file holds every
// table, trigger and row, rebuilds its index and finds what the original found.
#include "app/mainwindow.h"
#include "backupfixture.h"
#include "data/backuparchive.h"
#include "data/databasebackup.h"
#include "data/fulltextindex.h"
#include "data/fulltextsearch.h"
#include "support/sqlfile.h"
#include "support/widgettest.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLayout>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class Database {
public:
    explicit Database(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db_); }
    ~Database() { sqlite3_close(db_); }
    sqlite3* get() const { return db_; }
    void exec(const char* sql) const { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    sqlite3* db_ = nullptr;
};

// A small practice whose texts share words in many records.
void fillPractice(const QString& path)
{
    const char* const words[] = {"гипертрофия", "левого", "желудочка", "фибрилляция", "предсердий", "апиксабан",
                                 "креатинин", "ёмкость", "одышка", "стенокардия", "ишемия", "отёки"};
    const int count = int(std::size(words));
    QStringList sql{QStringLiteral("begin")};
    for (int p = 1; p <= 120; ++p) {
        sql << QStringLiteral("insert into fmain (number, fam, ds_main, ar_hyst, conclusion) values (%1, 'Пациент%1', "
                              "'%2 %3', '%4 с %1 года', '%5')")
                   .arg(p)
                   .arg(QString::fromUtf8(words[p % count]), QString::fromUtf8(words[(p * 5) % count]),
                        QString::fromUtf8(words[(p * 7) % count]), QString::fromUtf8(words[(p * 3) % count]));
        for (int r = 0; r < 15; ++r) {
            const int key = p * 100 + r;
            sql << QStringLiteral("insert into fdata (number, number1, text1, test) values (%1, %2, '%3 %4 %5 запись %2', "
                                  "'%6')")
                       .arg(p)
                       .arg(key)
                       .arg(QString::fromUtf8(words[key % count]), QString::fromUtf8(words[(key / 3) % count]),
                            QString::fromUtf8(words[(key / 7) % count]), QString::fromUtf8(words[(key / 11) % count]));
        }
    }
    sql << QStringLiteral("commit");
    testsupport::execSql(path, sql.join(QStringLiteral(";\n")));
}

void buildIndex(const QString& path)
{
    Database db(path);
    db.exec("BEGIN");
    data::fulltext::buildIndex(db.get());
    db.exec("COMMIT");
}

// Patient and record of every hit, in the order shown.
QList<QPair<qint64, qint64>> hits(const QString& path, const QString& typed)
{
    Database db(path);
    data::FullTextSearch search(db.get(), typed);
    QList<QPair<qint64, qint64>> found;
    for (const data::FullTextHit& hit : search.next(100000))
        found << qMakePair(hit.patient, hit.record);
    return found;
}

// Every schema entry other than the index's, with its SQL.
QList<QVariantList> schemaWithoutIndex(const QString& path)
{
    return testsupport::querySql(path, "select type, name, sql from sqlite_schema "
                                       "where name not like '%fts%' and sql not like '%_fts%' "
                                       "and name <> 'search_index_build' order by type, name");
}

qint64 packedSize(const QString& file, const QString& folder)
{
    const QString archive = QDir(folder).filePath(QFileInfo(file).fileName() + QStringLiteral(".zip"));
    data::packFile(file, QStringLiteral("main.sqlite"), archive, 3);
    return QFileInfo(archive).size();
}

}  // namespace

TEST(BackupOfThePractice, LeavesTheSearchIndexOutAndARestoredFileFindsTheSame)
{
    BackupFixture f;
    fillPractice(f.dir.dbPath());
    if (!data::fulltext::hasIndex(Database(f.dir.dbPath()).get()))
        buildIndex(f.dir.dbPath());

    data::BackupJob job;
    job.database = f.dir.dbPath();
    job.folder = f.backupFolder();
    job.zipBaseName = QStringLiteral("practice");
    data::BackupProgress progress;
    const data::BackupOutcome outcome = data::runBackup(job, progress);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    expectSoundZip(outcome.result);
    QTemporaryDir out;
    const QString restored = extractWithPython(outcome.result, QStringLiteral("main.sqlite"), out.path());

    // Whole: every other table, trigger and index, every row; the search index absent.
    EXPECT_EQ(shellIntegrity(restored), "ok");
    const QList<QVariantList> schema = schemaWithoutIndex(f.dir.dbPath());
    EXPECT_EQ(schemaWithoutIndex(restored), schema);
    EXPECT_FALSE(data::fulltext::hasIndex(Database(restored).get()));
    EXPECT_EQ(testsupport::scalarSql(restored, "select count(*) from sqlite_schema where name like '%fts%' "
                                               "or name = 'search_index_build'").toInt(),
              0);
    for (const QVariantList& entry : schema) {
        if (entry[0].toString() != QLatin1String("table"))
            continue;
        const QString rows = QStringLiteral("select * from \"%1\"").arg(entry[1].toString());
        EXPECT_EQ(testsupport::querySql(restored, rows), testsupport::querySql(f.dir.dbPath(), rows)) << entry[1].toString().toStdString();
    }

    // The index's pages pack to nothing: the archive is as small as one of a file that never had
    // the index (made here by dropping it and rewriting the file).
    const QString never = out.filePath(QStringLiteral("never.sqlite"));
    ASSERT_TRUE(QFile::copy(f.dir.dbPath(), never));
    {
        Database db(never);
        data::fulltext::dropIndex(db.get());
        db.exec("VACUUM");
    }
    const qint64 withIndex = packedSize(f.dir.dbPath(), out.path());
    const qint64 neverHad = packedSize(never, out.path());
    EXPECT_LE(QFileInfo(outcome.result).size(), neverHad * 105 / 100) << withIndex << " with the index";
    EXPECT_LT(QFileInfo(outcome.result).size(), withIndex);

    // Restored into a program folder and opened there, it gets its index again in the
    // background (as an older file does), the status bar counting it up, and finds the same
    // records.
    BackupFixture program;
    program.dm.closeAll();
    program.context.settings = nullptr;
    ASSERT_TRUE(QFile::remove(program.dir.dbPath()));
    ASSERT_TRUE(QFile::copy(restored, program.dir.dbPath()));
    {
        TfmMain window(program.context, program.dir.path());
        window.show();
        if (const QString shots = qEnvironmentVariable("QUORVALE_SCREENSHOTS"); !shots.isEmpty())
            window.grab().save(shots + QStringLiteral("/restored-practice.png"));
        ASSERT_TRUE(testsupport::waitFor([&] { return !program.dm.searchIndex.running(); }, 120000));
        EXPECT_TRUE(testsupport::waitFor([&] { return window.lblIndexBuild->text() == QStringLiteral("Индекс поиска построен"); }))
            << window.lblIndexBuild->text().toStdString();
        // The hot-key reminder and the index label share the status line, neither cut off.
        auto* hints = window.findChild<QLabel*>("StatusBar1Panel");
        window.statusBar()->layout()->activate();
        EXPECT_LE(QFontMetrics(hints->font()).horizontalAdvance(hints->text()), hints->contentsRect().width());
        EXPECT_LE(window.lblIndexBuild->sizeHint().width(), window.lblIndexBuild->width());
        EXPECT_TRUE(program.messages.shown.isEmpty()) << program.messages.texts().join('\n').toStdString();
    }
    EXPECT_TRUE(data::fulltext::hasIndex(Database(program.dir.dbPath()).get()));
    for (const char* typed : {"гипертрофия", "фибрилляция апиксабан", "ёмкость", "ст", "\"левого желудочка\"", "запись 4507"}) {
        const auto expected = hits(f.dir.dbPath(), QString::fromUtf8(typed));
        EXPECT_FALSE(expected.isEmpty()) << typed;
        EXPECT_EQ(hits(program.dir.dbPath(), QString::fromUtf8(typed)), expected) << typed;
    }
}
