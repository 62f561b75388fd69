#pragma once
#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <functional>

struct sqlite3;

namespace data {

class WriteGate;

// The short write transactions of a background writer on a connection of its own, taking turns
// with the program's stores through the write gate. A store that has waited past the gate's
// patience stops the transaction under way: it is rolled back (nothing of it stays) and the
// caller does it again, smaller where it can. A transaction that cannot be made smaller (one
// statement) is let through to its end after a few such stops, so that it ends at all.
class BackgroundTransactions {
public:
    enum class Outcome {
        Stored,
        Busy,         // another program held the file: nothing stored, try a little later
        Interrupted,  // a store of the program went first: nothing stored, try again
    };

    // `context` opens the messages of failures; `stopping` set makes every wait give up.
    BackgroundTransactions(sqlite3* db, WriteGate& gate, const std::atomic<bool>& stopping, QString context);
    ~BackgroundTransactions();
    BackgroundTransactions(const BackgroundTransactions&) = delete;
    BackgroundTransactions& operator=(const BackgroundTransactions&) = delete;

    // Runs `work` in one transaction holding the gate; throws data::DbError on any failure
    // other than the two above.
    Outcome run(const std::function<void()>& work);
    // How long the last stored transaction held the write lock.
    qint64 heldMs() const { return heldMs_; }

    static constexpr int kStopsBeforeLettingThrough = 3;

private:
    Outcome attempt(const std::function<void()>& work);
    static int busy(void* self, int count);
    static int progress(void* self);

    sqlite3* db_;
    WriteGate& gate_;
    const std::atomic<bool>& stopping_;
    QString context_;
    QElapsedTimer waiting_;
    bool holding_ = false;  // in a transaction of its own, holding the gate
    int stopsInARow_ = 0;
    qint64 heldMs_ = 0;
};

}  // namespace data
