#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace data {

// Lets the program's stores and a background writer of the same process (the search index
// build) take turns on the file. The background writer holds the gate for each of its short
// transactions; a store waits for the one under way to end and then goes first. SQLite alone
// would not do: a connection that holds a read lock and then asks for the write lock while the
// other writer waits to commit is refused at once, with no busy wait ("database is locked").
class WriteGate {
public:
    // A store: waits for the background writer's transaction under way, never for a next one.
    void lock()
    {
        ++waiting_;
        mutex_.lock();
        --waiting_;
    }
    void unlock() { mutex_.unlock(); }

    bool storesWaiting() const { return waiting_.load() > 0; }

    // A transaction of the program begins (after the background writer's one under way) and
    // ends: none of the background writer's begins meanwhile, so the program may read first
    // and write later in its transaction without ever meeting the other's write lock.
    void enterTransaction()
    {
        lock();
        ++transactions_;
        unlock();
    }
    void leaveTransaction() { --transactions_; }

    // The background writer: waits while a store waits or runs, or a transaction is open.
    void lockBackground()
    {
        for (;;) {
            while (busy())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mutex_.lock();
            if (!busy())
                return;
            mutex_.unlock();
        }
    }

private:
    bool busy() const { return waiting_.load() > 0 || transactions_.load() > 0; }

    std::mutex mutex_;
    std::atomic<int> waiting_{0};
    std::atomic<int> transactions_{0};
};

}  // namespace data
