/*
 * Runs full-text counts on one worker thread. start() replaces the single waiting job, bumps
 * generation_ and interrupts any count under way; run() waits for a job, takes it and calls
 * count(), which opens or reuses a read-only connection and counts through FullTextSearch.
 * deliver() posts the result back to this object's thread, where it is emitted only if no later
 * start() or cancel() has bumped the generation. mutex_ guards the job, generation, stop flag and
 * connection pointer, while pending_ is touched only on the GUI thread.
 */
#include "data/fulltextcount.h"

#include "data/dberror.h"
#include "data/fulltextsearch.h"

#include <sqlite3.h>

namespace data {

namespace {

// A store by the program holds the file's lock for a moment; the count waits that out.
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

// worker_ is the last member, so the thread starts only after the fields it reads are constructed.
FullTextCounter::FullTextCounter(QObject* parent) : QObject(parent), worker_([this] { run(); }) {}

FullTextCounter::~FullTextCounter()
{
    {
        std::lock_guard lock(mutex_);
        // The flag ends run()'s wait, the interrupt ends a count under way so join() need not wait
        // for it, and the bumped generation drops any result already posted.
        stopping_ = true;
        ++generation_;
        if (db_)
            sqlite3_interrupt(db_);
    }
    wake_.notify_one();
    worker_.join();
    // Closed only after join(), since until then the connection belongs to the worker.
    sqlite3_close(db_);
}

void FullTextCounter::start(const QString& path, const QString& typed)
{
    {
        std::lock_guard lock(mutex_);
        // A job not yet taken is overwritten, so only the newest text is counted.
        job_ = Job{++generation_, path, typed};
        if (db_)
            sqlite3_interrupt(db_);  // the count under way is of no use any more
    }
    pending_ = true;
    wake_.notify_one();
}

void FullTextCounter::cancel()
{
    // Clearing job_ keeps run() from taking it; the new generation makes count() skip, or
    // deliver() drop, a job already taken.
    std::lock_guard lock(mutex_);
    ++generation_;
    job_.reset();
    pending_ = false;
    if (db_)
        sqlite3_interrupt(db_);
}

void FullTextCounter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || job_; });
            if (stopping_)
                return;
            // The job is copied out so the lock is free during the count and start() or cancel()
            // can interrupt it.
            job = *job_;
            job_.reset();
        }
        count(job);
    }
}

void FullTextCounter::count(const Job& job)
{
    try {
        sqlite3* db = connectionFor(job.path);
        // A job dropped between being taken and the connection being ready is not started.
        {
            std::lock_guard lock(mutex_);
            if (job.generation != generation_)
                return;
        }
        const qint64 hits = FullTextSearch(db, job.typed).count();
        deliver(job.generation, hits, {});
    } catch (const std::exception& e) {
        deliver(job.generation, 0, errorText(e));
    }
}

sqlite3* FullTextCounter::connectionFor(const QString& path)
{
    if (db_ && dbPath_ == path)
        return db_;
    sqlite3* old = nullptr;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure; it must still be closed.
        sqlite3_close(db);
        throw DbError(QStringLiteral("Поиск по тексту: база данных не открылась для подсчёта"), rc);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    {
        // Swapped under the lock so an interrupt from another thread never reaches a connection
        // being closed.
        std::lock_guard lock(mutex_);
        old = db_;
        db_ = db;
    }
    sqlite3_close(old);
    dbPath_ = path;
    return db;
}

void FullTextCounter::deliver(quint64 generation, qint64 hits, const QString& error)
{
    // Queued to this object's thread, so pending_ and the signals are touched only there.
    QMetaObject::invokeMethod(
        this,
        [this, generation, hits, error] {
            {
                std::lock_guard lock(mutex_);
                if (generation != generation_)
                    return;  // dropped, or a newer count is under way
            }
            pending_ = false;
            if (error.isEmpty())
                emit counted(hits);
            else
                emit failed(error);
        },
        Qt::QueuedConnection);
}

}  // namespace data
