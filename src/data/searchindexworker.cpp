/*
 * Builds the missing search indexes on a thread of its own, with its own connection to the main
 * file. start() resets the shared counters and launches the thread, which calls work(). work()
 * first creates each missing patient-search index, then, when the full-text index needs building,
 * indexes rows in transactions whose size nextStepWork adjusts, merging segments after each stored
 * step. The state, the progress and the longest lock hold sit in atomics that status() reads; the
 * error text sits under errorMutex_. stop() sets stopping_ under sleepMutex_ and notifies wake_,
 * so every wait ends at once and the loops leave before their next transaction.
 */
#include "data/searchindexworker.h"

#include "data/backgroundtransactions.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/fulltextindex.h"
#include "data/patientsearchindex.h"
#include "data/writegate.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace data {

namespace {

// The wait before retrying a busy file; the bounds below clamp the rows per indexing step and the
// pages per merge step.
constexpr int kBusyRetryMs = 200;
constexpr int kMinStepRows = 20;
constexpr int kMaxStepRows = 20000;
constexpr int kMinMergePages = 8;
constexpr int kMaxMergePages = 4000;

// Why the build stopped, in the physician's words.
QString reason(const std::exception& e)
{
    // An exception that is not a DbError counts as code 0 and gets the general text, with 0 as its
    // code.
    const auto* db = dynamic_cast<const DbError*>(&e);
    switch (db ? db->sqliteCode() : 0) {
    case SQLITE_FULL:
        return QStringLiteral("на диске не хватает места");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("файл базы данных доступен только для чтения");
    case SQLITE_IOERR:
        return QStringLiteral("ошибка чтения или записи файла базы данных");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("база данных повреждена");
    case SQLITE_NOMEM:
        return QStringLiteral("не хватило памяти");
    default:
        return QStringLiteral("ошибка базы данных (%1)").arg(db ? db->sqliteCode() : 0);
    }
}

// Only BUSY and LOCKED count as busy: the thread then waits and starts work() over, and any other
// failure ends the build as Failed.
bool isBusy(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && (db->sqliteCode() == SQLITE_BUSY || db->sqliteCode() == SQLITE_LOCKED);
}

// The work for the next step (rows to index, pages to merge), from how long this one held
// the lock; halved after a store stopped it.
int nextStepWork(int work, BackgroundTransactions::Outcome outcome, qint64 heldMs, int least, int most)
{
    // A Busy step never ran, so its size is kept. With a target of 40 ms: 200 rows that held the
    // lock 100 ms give 200*40/100 = 80; held 15 ms (under 20) they give 300; held 30 ms they stay
    // 200.
    const int target = SearchIndexWorker::kStepTargetMs;
    if (outcome == BackgroundTransactions::Outcome::Busy)
        return work;
    if (outcome == BackgroundTransactions::Outcome::Interrupted)
        work /= 2;
    else if (heldMs > target)
        work = int(qint64(work) * target / heldMs);
    else if (heldMs < target / 2)
        work = work * 3 / 2;
    // The clamp also catches an Interrupted halving, so 20 rows stay at 20 rather than dropping to
    // 10.
    return std::clamp(work, least, most);
}

}  // namespace

// The same WriteGate goes to main_ here and, in work(), to each BackgroundTransactions, so the
// program's stores and the thread's transactions meet on one object.
SearchIndexWorker::SearchIndexWorker(Connection& main) : main_(main), gate_(std::make_shared<WriteGate>())
{
    main_.setWriteGate(gate_);
}

// stop() joins the thread, so it never outlives the members it reaches through this.
SearchIndexWorker::~SearchIndexWorker() { stop(); }

void SearchIndexWorker::start()
{
    if (running())
        return;
    // A thread that ended on its own is still joinable; it must be joined before thread_ is
    // assigned again, because assigning to a joinable std::thread calls std::terminate.
    if (thread_.joinable())
        thread_.join();
    // Reset even when no thread starts, so a closed or read-only file reports Idle at 0%.
    state_ = State::Idle;
    done_ = total_ = longestStepMs_ = 0;
    if (!main_.isOpen() || main_.isReadOnly())
        return;
    {
        const std::lock_guard<std::mutex> lock(errorMutex_);
        error_.clear();
        failureTaken_ = false;
    }
    // Cleared before the thread starts; otherwise a stop() from an earlier run would end this one
    // at once.
    stopping_ = false;
    running_ = true;
    // Only the path is captured, and the thread opens its own connection from it.
    thread_ = std::thread([this, path = main_.path()] {
        // A file kept busy by others past every wait is no failure: the marks let the work
        // begin again where it was, a little later.
        for (;;) {
            try {
                // work() ends every run with finish(). A busy exception makes the thread wait
                // kBusyRetryMs and run work() again on a fresh connection, unless a stop was
                // asked.
                return work(path);
            } catch (const std::exception& e) {
                if (!isBusy(e) || stopping_)
                    return finish(State::Failed, reason(e));
            }
            std::unique_lock<std::mutex> lock(sleepMutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(kBusyRetryMs), [this] { return stopping_.load(); });
        }
    });
}

void SearchIndexWorker::work(const QString& path)
{
    Connection connection;
    connection.open(path);
    // A file this connection may only read ends Idle, as start() does for main_.
    if (connection.isReadOnly())
        return finish(State::Idle);
    sqlite3* db = connection.handle();
    BackgroundTransactions transactions(db, *gate_, stopping_, QStringLiteral("Индекс поиска: "));
    bool made = false;
    // The patient search first: four statements, and it scans whole rows until they exist.
    for (int i = 0; i < patientsearch::indexCount() && !stopping_; ++i)
        storeWhenFree(transactions, [&] { made |= patientsearch::buildIndex(db, i); });
    // made tells whether any patient index was created; when no full-text work follows, the run
    // ends Built only in that case, and Idle otherwise.
    if (stopping_ || !fulltext::buildNeeded(db))
        return finish(made && !stopping_ ? State::Built : State::Idle);
    state_ = State::Building;
    fulltext::IncrementalBuild build(db);
    // If the worker is stopped before begin() is stored, the run ends Idle and the next start
    // picks up from what was committed.
    if (!storeWhenFree(transactions, [&] { build.begin(); }))
        return finish(State::Idle);
    build.countRows();
    // Published before the first step, so status() shows at once the share already indexed.
    publish(build.done(), build.total());
    int rows = firstStepRows_;
    // Merges start at 64 pages per step.
    int mergePages = kMinMergePages * 8;
    bool more = true;
    while (more && !stopping_) {
        // Called outside run(), so it takes nothing from the transaction's time.
        build.prepareAhead(rows);
        const auto outcome = transactions.run([&] { more = build.indexNext(); });
        // The next size follows this step's outcome and hold, whether or not the step was stored.
        rows = nextStepWork(rows, outcome, transactions.heldMs(), kMinStepRows, kMaxStepRows);
        // The build is told its step was not kept, and more is forced true, so the loop tries
        // those rows again.
        if (outcome != BackgroundTransactions::Outcome::Stored) {
            build.rolledBack();
            more = true;
            // Only Busy waits first; an Interrupted step retries at once with half the rows.
            if (outcome == BackgroundTransactions::Outcome::Busy)
                sleep(kBusyRetryMs);
            continue;
        }
        build.committed();
        publish(build.done(), build.total());
        longestStepMs_ = std::max<qint64>(longestStepMs_, transactions.heldMs());
        if (pauseMs_ > 0)
            sleep(pauseMs_);
        // The page count that mergeSegments returns carries over to the next merge.
        mergePages = mergeSegments(transactions, build, mergePages);
    }
    // more is still true when stopping_ ended the loop, so a stopped build is Idle and a finished
    // one Built.
    finish(more ? State::Idle : State::Built);
}

bool SearchIndexWorker::storeWhenFree(BackgroundTransactions& transactions, const std::function<void()>& work)
{
    // The same work runs again after each rollback. Busy outcomes wait kBusyRetryMs first;
    // Interrupted ones retry at once.
    while (!stopping_) {
        const auto outcome = transactions.run(work);
        if (outcome == BackgroundTransactions::Outcome::Stored) {
            longestStepMs_ = std::max<qint64>(longestStepMs_, transactions.heldMs());
            return true;
        }
        if (outcome == BackgroundTransactions::Outcome::Busy)
            sleep(kBusyRetryMs);
    }
    return false;
}

int SearchIndexWorker::mergeSegments(BackgroundTransactions& transactions, fulltext::IncrementalBuild& build, int pages)
{
    while (!stopping_) {
        bool more = true;
        // A round ends when mergeNext reports nothing left, or on stop. Pages adapt as rows do: 64
        // pages that held the lock 80 ms give 32 for the next round.
        const auto outcome = transactions.run([&] { more = build.mergeNext(pages); });
        if (outcome == BackgroundTransactions::Outcome::Stored) {
            longestStepMs_ = std::max<qint64>(longestStepMs_, transactions.heldMs());
            if (!more)
                break;
        } else if (outcome == BackgroundTransactions::Outcome::Busy) {
            sleep(kBusyRetryMs);
        }
        pages = nextStepWork(pages, outcome, transactions.heldMs(), kMinMergePages, kMaxMergePages);
    }
    return pages;
}

void SearchIndexWorker::sleep(int ms)
{
    std::unique_lock<std::mutex> lock(sleepMutex_);
    // stop() sets stopping_ under this same mutex, so a notify cannot slip in between the
    // predicate check and the wait.
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void SearchIndexWorker::publish(qint64 done, qint64 total)
{
    done_ = done;
    total_ = total;
}

void SearchIndexWorker::finish(State state, const QString& error)
{
    // The state and its error text change together, so takeFailure never sees Failed without its
    // text.
    const std::lock_guard<std::mutex> lock(errorMutex_);
    error_ = error;
    state_ = state;
    running_ = false;
}

void SearchIndexWorker::stop()
{
    {
        // Setting stopping_ under sleepMutex_ pairs it with the predicate check in sleep() and in
        // the retry wait.
        const std::lock_guard<std::mutex> lock(sleepMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    running_ = false;
}

QString SearchIndexWorker::takeFailure()
{
    const std::lock_guard<std::mutex> lock(errorMutex_);
    // failureTaken_ is reset only by start(), so the message of one failed run comes out once.
    if (state_ != State::Failed || failureTaken_)
        return {};
    failureTaken_ = true;
    return QStringLiteral("Индекс поиска не достроен: %1. Программа работает дальше; поиск по тексту находит только "
                          "записи, уже внесённые в индекс, и достроит его при следующем запуске.")
        .arg(error_);
}

bool SearchIndexWorker::running() const { return running_; }

SearchIndexWorker::Status SearchIndexWorker::status() const
{
    Status status;
    status.state = state_;
    const qint64 total = total_;
    // done*100/total, capped at 100: 150 of 600 rows gives 25, and a total of 0 gives 0.
    status.percent = total > 0 ? int(std::min<qint64>(100, done_ * 100 / total)) : 0;
    status.longestStepMs = longestStepMs_;
    // Only error_ needs the mutex; the other fields are atomics.
    const std::lock_guard<std::mutex> lock(errorMutex_);
    status.error = error_;
    return status;
}

}  // namespace data
