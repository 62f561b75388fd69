#pragma once
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace data {

// Lets the program's stores and the background writers of the same process (the search index
// build, the statistics summary build) take turns on the file. A background writer holds the
// gate for each of its short transactions; a store waits for the one under way to end and then
// goes first. SQLite alone would not do: a connection that holds a read lock and then asks for
// the write lock while the other writer waits to commit is refused at once, with no busy wait
// ("database is locked").
class WriteGate {
public:
    // How long a store waits for a background transaction before it asks it to stop: that
    // transaction is then rolled back and done again after the store.
    static constexpr std::chrono::milliseconds kStorePatience{30};

    // A store: waits for the background transaction under way, never for a next one.
    void lock()
    {
        ++waiting_;
        if (!mutex_.try_lock_for(kStorePatience)) {
            if (interruptible_)
                interruptAsked_ = true;
            mutex_.lock();
        }
        --waiting_;
    }
    void unlock()
    {
        interruptible_ = false;
        mutex_.unlock();
    }

    bool storesWaiting() const { return waiting_.load() > 0; }

    // A transaction of the program begins (after the background transaction under way) and
    // ends: no background one begins meanwhile, so the program may read first and write later
    // in its transaction without ever meeting the other's write lock.
    void enterTransaction()
    {
        lock();
        ++transactions_;
        unlock();
    }
    void leaveTransaction() { --transactions_; }

    // A background writer: waits while a store waits or runs, or a transaction is open. An
    // `interruptible` transaction is asked to stop (interruptAsked()) when a store has waited
    // past its patience.
    void lockBackground(bool interruptible)
    {
        for (;;) {
            while (busy())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mutex_.lock();
            if (!busy())
                break;
            mutex_.unlock();
        }
        interruptAsked_ = false;
        interruptible_ = interruptible;
    }
    bool interruptAsked() const { return interruptAsked_.load(); }

private:
    bool busy() const { return waiting_.load() > 0 || transactions_.load() > 0; }

    std::timed_mutex mutex_;
    std::atomic<int> waiting_{0};
    std::atomic<int> transactions_{0};
    std::atomic<bool> interruptible_{false};
    std::atomic<bool> interruptAsked_{false};
};

}  // namespace data
