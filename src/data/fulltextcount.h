#pragma once
#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;

namespace data {

// Counts all hits of a full-text search on a thread of its own, through a read-only connection
// of its own, so the search window shows the first page at once and the count when it is
// ready. A newer count, or cancel(), drops the one under way: its result never arrives.
class FullTextCounter : public QObject {
    Q_OBJECT
public:
    explicit FullTextCounter(QObject* parent = nullptr);
    // Stops a count under way and waits for the thread.
    ~FullTextCounter() override;

    // Starts counting the hits of `typed` in the database file `path`.
    void start(const QString& path, const QString& typed);
    void cancel();
    // Whether a count was started and neither arrived nor was dropped.
    bool isCounting() const { return pending_; }

signals:
    void counted(qint64 hits);
    void failed(const QString& text);

private:
    struct Job {
        quint64 generation;
        QString path;
        QString typed;
    };
    void run();
    void count(const Job& job);
    void deliver(quint64 generation, qint64 hits, const QString& error);
    sqlite3* connectionFor(const QString& path);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;
    bool stopping_ = false;
    quint64 generation_ = 0;  // of the latest start or cancel; guarded by mutex_
    sqlite3* db_ = nullptr;   // the worker's, guarded by mutex_ for interrupts
    QString dbPath_;          // worker thread only
    bool pending_ = false;    // GUI thread only
    std::thread worker_;
};

}  // namespace data
