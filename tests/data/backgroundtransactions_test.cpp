// A background writer's transaction that a store of the program finds under way: the store,
// having waited its patience, stops it; nothing of the stopped transaction stays, and after a
// few stops in a row one that cannot be made smaller is let through to its end.
#include "testdb.h"

#include "data/backgroundtransactions.h"
#include "data/connection.h"
#include "data/writegate.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace {

using Outcome = data::BackgroundTransactions::Outcome;

// Counting to this takes SQLite seconds: far longer than a store waits, short enough that a
// run let through ends.
constexpr int kLongCount = 5000000;

struct Practice {
    TestDb db;
    std::shared_ptr<data::WriteGate> gate = std::make_shared<data::WriteGate>();
    data::Connection main;
    data::Connection background;
    std::atomic<bool> stopping{false};
    std::unique_ptr<data::BackgroundTransactions> transactions;

    Practice()
    {
        main.open(db.path());
        main.setWriteGate(gate);
        background.open(db.path());
        transactions = std::make_unique<data::BackgroundTransactions>(background.handle(), *gate, stopping, QStringLiteral("Проба: "));
    }

    // A background transaction that writes a row, then counts long; the program stores a row
    // as soon as the count is under way. Returns the background outcome.
    Outcome storeDuringALongTransaction(int attempt)
    {
        std::promise<void> counting;
        std::future<void> started = counting.get_future();
        std::future<Outcome> outcome = std::async(std::launch::async, [&] {
            return transactions->run([&] {
                background.exec(QStringLiteral("insert into fbuffer (text1) values ('фон %1')").arg(attempt));
                counting.set_value();
                background.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                               "select count(*) from n")
                                    .arg(kLongCount));
            });
        });
        started.wait();
        EXPECT_EQ(errorOf([&] { main.exec(QStringLiteral("insert into fbuffer (text1) values ('приём %1')").arg(attempt)); }), QString());
        return outcome.get();
    }

    int rowsNamed(const QString& text) const
    {
        return db.scalar(QStringLiteral("select count(*) from fbuffer where text1 = '%1'").arg(text)).toInt();
    }
};

TEST(BackgroundTransactions, AWaitingStoreStopsTheTransactionUnderWayWhichLeavesNothing)
{
    Practice practice;
    ASSERT_EQ(practice.storeDuringALongTransaction(1), Outcome::Interrupted);
    EXPECT_EQ(practice.rowsNamed(QStringLiteral("приём 1")), 1);
    EXPECT_EQ(practice.rowsNamed(QStringLiteral("фон 1")), 0);

    // Nobody waiting: the same work is stored.
    EXPECT_EQ(practice.transactions->run([&] { practice.background.exec(QStringLiteral("insert into fbuffer (text1) values ('фон')")); }),
              Outcome::Stored);
    EXPECT_EQ(practice.rowsNamed(QStringLiteral("фон")), 1);
    EXPECT_EQ(practice.db.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
}

TEST(BackgroundTransactions, AfterAFewStopsInARowTheTransactionIsLetThrough)
{
    Practice practice;
    const int stops = data::BackgroundTransactions::kStopsBeforeLettingThrough;
    for (int attempt = 1; attempt <= stops; ++attempt)
        ASSERT_EQ(practice.storeDuringALongTransaction(attempt), Outcome::Interrupted) << attempt;
    // The store waits for this one: both are in the file.
    ASSERT_EQ(practice.storeDuringALongTransaction(stops + 1), Outcome::Stored);
    EXPECT_EQ(practice.rowsNamed(QStringLiteral("фон %1").arg(stops + 1)), 1);
    EXPECT_EQ(practice.rowsNamed(QStringLiteral("приём %1").arg(stops + 1)), 1);
    // And the next one may be stopped again.
    EXPECT_EQ(practice.storeDuringALongTransaction(stops + 2), Outcome::Interrupted);
}

TEST(BackgroundTransactions, StoppingTheWriterEndsItsTransactionAtOnce)
{
    Practice practice;
    std::future<Outcome> outcome = std::async(std::launch::async, [&] {
        return practice.transactions->run([&] {
            practice.background.exec(QStringLiteral("insert into fbuffer (text1) values ('фон')"));
            practice.background.exec(
                QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) select count(*) from n")
                    .arg(kLongCount * 50));
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    practice.stopping = true;
    EXPECT_EQ(outcome.get(), Outcome::Interrupted);
    EXPECT_EQ(practice.rowsNamed(QStringLiteral("фон")), 0);
}

}  // namespace
