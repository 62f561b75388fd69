#include "data/searchindexworker.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "data/fulltextindex.h"
#include "data/patientsearchindex.h"
#include "data/writegate.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace data {

namespace {

// How long the worker, in its transaction, waits for a lock of another connection before it
// lets go of what it holds and tries again later: while it waits to commit, nobody can start
// reading, and the program's stores wait for its turn. Reading between transactions holds
// nobody up and may wait as long as a store of the program does.
constexpr int kBusyPatienceMs = 25;
constexpr int kReadPatienceMs = 10000;
constexpr int kBusyRetryMs = 200;
constexpr int kMinStepRows = 20;
constexpr int kMaxStepRows = 20000;

// Why the build stopped, in the physician's words.
QString reason(const std::exception& e)
{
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

bool isBusy(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && (db->sqliteCode() == SQLITE_BUSY || db->sqliteCode() == SQLITE_LOCKED);
}

// Rows for the next step, from how long this one held the lock.
int nextStepRows(int rows, qint64 heldMs)
{
    const int target = SearchIndexWorker::kStepTargetMs;
    if (heldMs > target)
        rows = int(qint64(rows) * target / heldMs);
    else if (heldMs < target / 2)
        rows = rows * 3 / 2;
    return std::clamp(rows, kMinStepRows, kMaxStepRows);
}

}  // namespace

// One run of the thread: its connection's short transactions.
class SearchIndexWorker::Run {
public:
    Run(SearchIndexWorker& owner, sqlite3* db) : owner_(owner), db_(db) { sqlite3_busy_handler(db_, &Run::busy, this); }
    ~Run() { sqlite3_busy_handler(db_, nullptr, nullptr); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Runs `work` in one transaction holding the write gate. False when another connection
    // kept the lock (nothing is stored then, try again later); throws on any other failure.
    bool transaction(const std::function<void()>& work)
    {
        owner_.gate_->lockBackground();
        const std::unique_lock<WriteGate> turn(*owner_.gate_, std::adopt_lock);
        holding_ = true;
        const std::unique_ptr<bool, void (*)(bool*)> released(&holding_, [](bool* h) { *h = false; });
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            if (isBusyCode(sqlite3_errcode(db_)))
                return false;
            throw DbError(QStringLiteral("Индекс поиска: ") + QString::fromUtf8(sqlite3_errmsg(db_)), sqlite3_errcode(db_) & 0xff);
        }
        QElapsedTimer held;
        held.start();
        try {
            work();
            const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                throw DbError(QStringLiteral("Индекс поиска: ") + QString::fromUtf8(sqlite3_errmsg(db_)), rc & 0xff);
        } catch (const std::exception& e) {
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            if (isBusy(e))
                return false;
            throw;
        }
        heldMs_ = held.elapsed();
        return true;
    }
    // Repeats transaction() until it stores, unless the worker is stopped first.
    bool transactionWhenFree(const std::function<void()>& work)
    {
        while (!owner_.stopping_) {
            if (transaction(work))
                return true;
            sleep(kBusyRetryMs);
        }
        return false;
    }
    qint64 heldMs() const { return heldMs_; }

    // Waits, waking at once when the worker is stopped.
    void sleep(int ms)
    {
        std::unique_lock<std::mutex> lock(owner_.sleepMutex_);
        owner_.wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return owner_.stopping_.load(); });
    }

private:
    static bool isBusyCode(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }
    static int busy(void* self, int count)
    {
        auto* run = static_cast<Run*>(self);
        if (count == 0)
            run->waiting_.start();
        // A store of the program waiting for the gate holds the read lock this one waits for.
        if (run->owner_.stopping_ || (run->holding_ && run->owner_.gate_->storesWaiting())
            || run->waiting_.elapsed() >= (run->holding_ ? kBusyPatienceMs : kReadPatienceMs))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 1;
    }

    SearchIndexWorker& owner_;
    sqlite3* db_;
    QElapsedTimer waiting_;
    bool holding_ = false;  // in a transaction of its own, holding the write gate
    qint64 heldMs_ = 0;
};

SearchIndexWorker::SearchIndexWorker(Connection& main) : main_(main), gate_(std::make_shared<WriteGate>())
{
    main_.setWriteGate(gate_);
}

SearchIndexWorker::~SearchIndexWorker() { stop(); }

void SearchIndexWorker::start()
{
    if (running())
        return;
    if (thread_.joinable())
        thread_.join();
    state_ = State::Idle;
    done_ = total_ = longestStepMs_ = 0;
    if (!main_.isOpen() || main_.isReadOnly())
        return;
    {
        const std::lock_guard<std::mutex> lock(errorMutex_);
        error_.clear();
        failureTaken_ = false;
    }
    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this, path = main_.path()] {
        // A file kept busy by others past every wait is no failure: the marks let the work
        // begin again where it was, a little later.
        for (;;) {
            try {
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
    if (connection.isReadOnly())
        return finish(State::Idle);
    sqlite3* db = connection.handle();
    Run run(*this, db);
    bool made = false;
    // The patient search first: four statements, and it scans whole rows until they exist.
    for (int i = 0; i < patientsearch::indexCount() && !stopping_; ++i)
        run.transactionWhenFree([&] { made |= patientsearch::buildIndex(db, i); });
    if (stopping_ || !fulltext::buildNeeded(db))
        return finish(made && !stopping_ ? State::Built : State::Idle);
    state_ = State::Building;
    fulltext::IncrementalBuild build(db);
    if (!run.transactionWhenFree([&] { build.begin(); }))
        return finish(State::Idle);
    build.countRows();
    publish(build.done(), build.total());
    int rows = firstStepRows_;
    bool more = true;
    while (more && !stopping_) {
        build.prepareAhead(rows);
        if (!run.transaction([&] { more = build.indexNext(); })) {
            build.rolledBack();
            more = true;
            run.sleep(kBusyRetryMs);
            continue;
        }
        build.committed();
        publish(build.done(), build.total());
        longestStepMs_ = std::max<qint64>(longestStepMs_, run.heldMs());
        rows = nextStepRows(rows, run.heldMs());
        if (pauseMs_ > 0)
            run.sleep(pauseMs_);
    }
    finish(more ? State::Idle : State::Built);
}

void SearchIndexWorker::publish(qint64 done, qint64 total)
{
    done_ = done;
    total_ = total;
}

void SearchIndexWorker::finish(State state, const QString& error)
{
    const std::lock_guard<std::mutex> lock(errorMutex_);
    error_ = error;
    state_ = state;
    running_ = false;
}

void SearchIndexWorker::stop()
{
    {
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
    status.percent = total > 0 ? int(std::min<qint64>(100, done_ * 100 / total)) : 0;
    status.longestStepMs = longestStepMs_;
    const std::lock_guard<std::mutex> lock(errorMutex_);
    status.error = error_;
    return status;
}

}  // namespace data
