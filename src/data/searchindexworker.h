#pragma once
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace data {

class BackgroundTransactions;
class Connection;
class WriteGate;
namespace fulltext {
class IncrementalBuild;
}

// Builds what the file lacks of the search indexes (patient search, full text) on a thread
// with a connection of its own, in short transactions, while the program works on: each holds
// the write lock for a few tens of milliseconds (the rows a step takes, and the pages a merge of
// the index's segments writes, follow how long the last ones took), and a store of the program
// waits for the one under way only, or stops it when it runs long (see backgroundtransactions.h).
// Stopped between two transactions; what is committed stays, and the next start goes on from
// there (see fulltextindex.h).
class SearchIndexWorker {
public:
    enum class State { Idle, Building, Built, Failed };
    struct Status {
        State state = State::Idle;
        int percent = 0;
        QString error;  // Failed: why, in the physician's words
        qint64 longestStepMs = 0;  // the longest a transaction of the build held the write lock
    };

    // Works on the file `main` is open on; puts the write gate on `main`.
    explicit SearchIndexWorker(Connection& main);
    ~SearchIndexWorker();
    SearchIndexWorker(const SearchIndexWorker&) = delete;
    SearchIndexWorker& operator=(const SearchIndexWorker&) = delete;

    // Starts on the main connection's file unless it runs already; a read-only file or one
    // with every index whole ends at once with nothing done (Idle).
    void start();
    // Asks the thread to stop and waits for it: at most the transaction under way.
    void stop();
    bool running() const;
    Status status() const;
    // The message of a failed build, once: empty after it was taken, and without a failure.
    QString takeFailure();

    // What a transaction aims to hold the write lock for, and the rows the first one takes.
    static constexpr int kStepTargetMs = 40;
    void setFirstStepRows(int rows) { firstStepRows_ = rows; }
    // A pause after each transaction (tests and the bench watch a build under way).
    void setPauseMs(int ms) { pauseMs_ = ms; }

private:
    void work(const QString& path);
    // Repeats the transaction until it is stored; false when the worker was stopped first.
    bool storeWhenFree(BackgroundTransactions& transactions, const std::function<void()>& work);
    // Merges the segments the steps wrote, in steps of their own; returns the pages per step
    // to begin with next time.
    int mergeSegments(BackgroundTransactions& transactions, fulltext::IncrementalBuild& build, int pages);
    // Waits, waking at once when the worker is stopped.
    void sleep(int ms);
    void publish(qint64 done, qint64 total);
    void finish(State state, const QString& error = {});

    Connection& main_;
    std::shared_ptr<WriteGate> gate_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{false};
    std::atomic<State> state_{State::Idle};
    std::atomic<qint64> done_{0};
    std::atomic<qint64> total_{0};
    std::atomic<qint64> longestStepMs_{0};
    mutable std::mutex errorMutex_;
    QString error_;
    bool failureTaken_ = false;
    std::mutex sleepMutex_;
    std::condition_variable wake_;
    int firstStepRows_ = 200;
    int pauseMs_ = 0;
};

}  // namespace data
