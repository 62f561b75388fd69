/*
 * Implements the window's editing cycle over the data module's shared connection. begin() opens
 * and edits the dataset, starting a transaction unless deferred. commit() and leave() each clear
 * the active flag first, so any repeat call returns at once. dropPendingChanges serves both
 * discard() and closeWithoutStoring.
 */
#include "record/windowtransaction.h"

#include "data/datamodule.h"
#include "data/dberror.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"

#include <utility>

using data::errorText;

namespace {

// Memory shows what the file holds again. A file that cannot be read back (still locked) closes
// the dataset: its next use reads it afresh instead of showing an empty list.
void dropPendingChanges(data::Dataset& dataset)
{
    if (!dataset.isOpen())
        return;
    try {
        dataset.cancelUpdates();
    } catch (const std::exception&) {
        try {
            // Errors from close() are swallowed, so dropping changes never throws.
            dataset.close();
        } catch (...) {
        }
    }
}

}  // namespace

WindowTransaction::WindowTransaction(AppContext& context, data::Dataset& dataset)
    : context_(context), dataset_(dataset)
{
}

data::Connection& WindowTransaction::connection() const { return context_.dm->myFDConnection1; }

void WindowTransaction::failed(const QString& message) { context_.messages->error(message); }

bool WindowTransaction::begin(bool deferred)
{
    // A second begin() while active returns true without starting another transaction.
    if (active_)
        return true;
    try {
        // A closed dataset is opened first, so edit() has a current row to put into editing.
        if (!dataset_.isOpen())
            dataset_.open();
        if (!deferred)
            connection().startTransaction();
        deferred_ = deferred;
        beganDeferred_ = deferred;
        active_ = true;
        dataset_.edit();
    } catch (const std::exception& e) {
        failed(errorText(e));
        return false;
    }
    return true;
}

bool WindowTransaction::commit()
{
    if (!active_)
        return true;
    active_ = false;
    // Example: begin(true) leaves deferred_ true, so ours starts false and the transaction is
    // opened here, just around the store.
    bool ours = !std::exchange(deferred_, false);  // a transaction of this window is open
    try {
        if (!ours) {
            connection().startTransaction();
            ours = true;
        }
        if (dataset_.isOpen()) {
            dataset_.post();
            dataset_.applyUpdates();
            dataset_.commitUpdates();
        }
        connection().commit();
    } catch (const std::exception& e) {
        try {
            // Rollback happens only when a transaction was started; if startTransaction() itself
            // threw, there is nothing to roll back.
            if (ours)
                connection().rollback();
        } catch (...) {
            // The first failure is the one the physician needs to read.
        }
        failed(errorText(e));
        return false;
    }
    return true;
}

void WindowTransaction::leave()
{
    if (!active_)
        return;
    active_ = false;
    if (std::exchange(deferred_, false))
        return;  // nothing was started
    try {
        connection().commit();
    } catch (const std::exception& e) {
        try {
            connection().rollback();
        } catch (...) {
        }
        failed(errorText(e));
    }
}

void WindowTransaction::discard() { dropPendingChanges(dataset_); }

WindowTransaction::Closing WindowTransaction::commitOnClose(const QString& question)
{
    if (commit())
        return Closing::Stored;
    if (closeWithoutStoring(context_, question, {&dataset_}))
        return Closing::GivenUp;
    // Restarts in the same mode as the last begin(), deferred or not, so the next close tries
    // again.
    begin(beganDeferred_);
    return Closing::Kept;
}

bool closeWithoutStoring(AppContext& context, const QString& question, std::initializer_list<data::Dataset*> datasets)
{
    // "Нет" returns false with every dataset untouched.
    if (!context.messages->confirm(question))
        return false;
    for (data::Dataset* dataset : datasets)
        dropPendingChanges(*dataset);
    return true;
}
