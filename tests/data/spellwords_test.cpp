/*
 * Tests the spell-word store against a real database file, always checking the result through
 * TestDb's own connection rather than the store's. On a file without the spellword table, load
 * creates it, a word added twice is stored once, and the word is in the file as soon as add
 * returns and is still there after reopening. A word added inside a transaction that is later
 * rolled back still reaches the file, within five seconds. A write failure injected through the
 * fault VFS surfaces as a DbError message and leaves earlier words untouched, and the same add
 * then succeeds.
 */
#include "data/connection.h"
#include "data/spellwords.h"
#include "support/faultvfs.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Reads through a separate connection, so only what is committed to the file shows up; ORDER BY
// word keeps comparisons independent of insertion order.
QStringList storedWords(const TestDb& db)
{
    QStringList words;
    for (const QVariantList& row : db.rows(QStringLiteral("SELECT word FROM spellword ORDER BY word")))
        words << row.at(0).toString();
    return words;
}

}  // namespace

TEST(SpellWords, AnOlderFileGetsTheTableAndWordsAreFoundAfterARestart)
{
    TestDb db;
    // load below must create the table again, since it starts out missing.
    db.exec(QStringLiteral("DROP TABLE spellword"));  // a file made before the table existed
    {
        data::Connection connection;
        connection.open(db.path());
        data::SpellWords words(connection);
        EXPECT_TRUE(words.load().isEmpty());
        words.add(QStringLiteral("Ковальчукович"));
        words.add(QStringLiteral("Ковальчукович"));  // added twice, kept once
        // Checked while the first connection is still open, so the word must already be committed,
        // not held until close.
        EXPECT_EQ(storedWords(db), QStringList{QStringLiteral("Ковальчукович")}) << "in the file when add returns";
    }
    data::Connection again;
    again.open(db.path());
    EXPECT_EQ(data::SpellWords(again).load(), QStringList{QStringLiteral("Ковальчукович")});
}

TEST(SpellWords, AWordAddedInsideAWindowsRolledBackTransactionIsStoredAfterwards)
{
    TestDb db;
    data::Connection connection;
    connection.open(db.path());
    data::SpellWords words(connection);
    words.load();
    connection.startTransaction();  // a modal card holding its own transaction
    words.add(QStringLiteral("амлодипинум"));
    connection.rollback();  // the card was left without storing
    // Straight after the rollback the word is not yet in the file.
    EXPECT_TRUE(storedWords(db).isEmpty());
    QElapsedTimer clock;
    clock.start();
    // qWait keeps the event loop running, so deferred work can run; polls every 50 ms and gives up
    // after 5000 ms.
    while (storedWords(db).isEmpty() && clock.elapsed() < 5000)
        QTest::qWait(50);
    EXPECT_EQ(storedWords(db), QStringList{QStringLiteral("амлодипинум")});
}

TEST(SpellWords, AFullDiskIsReportedAndTheFileKeepsWhatItHad)
{
    TestDb db;
    // Kept alive for the whole test, so it covers the connection opened after it.
    faultvfs::Scope faults;
    data::Connection connection;
    connection.open(db.path());
    data::SpellWords words(connection);
    words.load();
    words.add(QStringLiteral("первое"));
    faultvfs::arm(faultvfs::Op::Write, 1, SQLITE_FULL);
    // The failed add must raise a DbError with a non-empty message; errorOf returns empty when
    // nothing was thrown.
    EXPECT_FALSE(errorOf([&] { words.add(QStringLiteral("второе")); }).isEmpty());
    faultvfs::disarm();
    EXPECT_EQ(storedWords(db), QStringList{QStringLiteral("первое")});
    words.add(QStringLiteral("второе"));  // the retry the message offers
    // "второе" sorts before "первое" because of ORDER BY word, not because of insertion order.
    EXPECT_EQ(storedWords(db), (QStringList{QStringLiteral("второе"), QStringLiteral("первое")}));
}
