#include "data/backgroundtransactions.h"

#include "data/dberror.h"
#include "data/writegate.h"

#include <QScopeGuard>

#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace data {

namespace {

// How long a background transaction waits for a lock of another program before it lets go of
// what it holds and tries again later: while it waits to commit, nobody can start reading, and
// the program's stores wait for its turn. Reading between transactions holds nobody up and may
// wait as long as a store of the program does.
constexpr int kHoldingPatienceMs = 25;
constexpr int kReadPatienceMs = 10000;
// SQLite runs the progress check every so many virtual machine steps: a few microseconds.
constexpr int kProgressSteps = 1000;

bool isBusyCode(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

int codeOf(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db ? db->sqliteCode() : 0;
}

}  // namespace

BackgroundTransactions::BackgroundTransactions(sqlite3* db, WriteGate& gate, const std::atomic<bool>& stopping, QString context)
    : db_(db), gate_(gate), stopping_(stopping), context_(std::move(context))
{
    sqlite3_busy_handler(db_, &BackgroundTransactions::busy, this);
    sqlite3_progress_handler(db_, kProgressSteps, &BackgroundTransactions::progress, this);
}

BackgroundTransactions::~BackgroundTransactions()
{
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_busy_handler(db_, nullptr, nullptr);
}

BackgroundTransactions::Outcome BackgroundTransactions::run(const std::function<void()>& work)
{
    const Outcome outcome = attempt(work);
    if (outcome == Outcome::Interrupted)
        ++stopsInARow_;
    else if (outcome == Outcome::Stored)
        stopsInARow_ = 0;
    return outcome;
}

BackgroundTransactions::Outcome BackgroundTransactions::attempt(const std::function<void()>& work)
{
    const bool interruptible = stopsInARow_ < kStopsBeforeLettingThrough;
    gate_.lockBackground(interruptible);
    const std::unique_lock<WriteGate> turn(gate_, std::adopt_lock);
    holding_ = true;
    const auto released = qScopeGuard([this] { holding_ = false; });
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (isBusyCode(sqlite3_errcode(db_)))
            return Outcome::Busy;
        throw DbError(context_ + QString::fromUtf8(sqlite3_errmsg(db_)), sqlite3_errcode(db_) & 0xff);
    }
    QElapsedTimer held;
    held.start();
    try {
        work();
        const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(context_ + QString::fromUtf8(sqlite3_errmsg(db_)), rc & 0xff);
    } catch (const std::exception& e) {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        // Whatever failed once a store asked to go first is done again: a real fault shows
        // again then, with nobody asking.
        if ((interruptible && gate_.interruptAsked()) || stopping_)
            return Outcome::Interrupted;
        if (isBusyCode(codeOf(e)))
            return Outcome::Busy;
        throw;
    }
    heldMs_ = held.elapsed();
    return Outcome::Stored;
}

int BackgroundTransactions::busy(void* self, int count)
{
    auto* t = static_cast<BackgroundTransactions*>(self);
    if (count == 0)
        t->waiting_.start();
    // A store of the program waiting for the gate holds the read lock this one waits for.
    if (t->stopping_ || (t->holding_ && t->gate_.storesWaiting())
        || t->waiting_.elapsed() >= (t->holding_ ? kHoldingPatienceMs : kReadPatienceMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 1;
}

int BackgroundTransactions::progress(void* self)
{
    const auto* t = static_cast<const BackgroundTransactions*>(self);
    return t->holding_ && (t->gate_.interruptAsked() || t->stopping_) ? 1 : 0;
}

}  // namespace data
