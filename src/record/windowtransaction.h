#pragma once
#include <QString>

#include <initializer_list>

struct AppContext;

namespace data {
class Connection;
class Dataset;
}  // namespace data

// One editing cycle of a shared dataset in a transaction of the window's own (a savepoint when
// another window's transaction is open): begin() when the window is shown, commit() or leave()
// when it closes. Nothing outlives the window, so what it stored is in the file once it closed.
class WindowTransaction {
public:
    WindowTransaction(AppContext& context, data::Dataset& dataset);

    bool active() const { return active_; }
    // Starts the transaction and puts the current row into editing (opening the dataset first
    // when it is closed). False, with the data layer's message shown, when that failed.
    // `deferred`: no transaction is held while the window is open; the edits wait in the change
    // log and commit() stores them in one short transaction of its own.
    bool begin(bool deferred = false);
    // Posts the row, stores the dataset's pending changes and commits. On failure the
    // transaction is rolled back, the data layer's message shown and false returned; the edits
    // stay pending in the dataset, so nothing typed is lost.
    bool commit();
    // Ends the transaction storing nothing: the edits stay pending in the dataset.
    void leave();
    // After a failed commit() the physician chose to give the edits up: the dataset drops its
    // pending changes and shows again what the file holds.
    void discard();

    // Closing the window: stores like commit(). A store that keeps failing (a lock held by
    // another program) must not trap the window: `question` answered "Да" gives the edits up
    // (GivenUp), "Нет" keeps them and starts the next try as begin() did (Kept).
    enum class Closing { Stored, GivenUp, Kept };
    Closing commitOnClose(const QString& question);

private:
    data::Connection& connection() const;
    void failed(const QString& message);

    AppContext& context_;
    data::Dataset& dataset_;
    bool active_ = false;
    bool deferred_ = false;
    bool beganDeferred_ = false;  // how the last begin() started, for the next try
};

// Storing on closing failed and the message said why: asks `question` ("… Закрыть без
// сохранения?"). "Да" drops the pending changes of `datasets`, so memory shows what the file
// holds, and the window may close (true).
bool closeWithoutStoring(AppContext& context, const QString& question,
                         std::initializer_list<data::Dataset*> datasets);
