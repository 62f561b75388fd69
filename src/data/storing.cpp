/*
 * Stores the open datasets' changes as one unit: inOneTransaction commits when the work returns,
 * and rolls back and rethrows when it throws.
 */
#include "data/storing.h"

#include "data/connection.h"
#include "data/dataset.h"

namespace data {

void storeTogether(Connection& connection, const QList<Dataset*>& datasets)
{
    inOneTransaction(connection, [&] {
        for (Dataset* ds : datasets) {
            // Closed datasets are skipped without being stored.
            if (!ds->isOpen())
                continue;
            ds->post();
            ds->applyUpdates();
            ds->commitUpdates();
        }
    });
}

void inOneTransaction(Connection& connection, const std::function<void()>& work)
{
    connection.startTransaction();
    try {
        work();
        connection.commit();
    } catch (...) {
        try {
            // A rollback failure is swallowed so that throw passes on the work's own error.
            connection.rollback();
        } catch (...) {
            // The first failure is the one the physician needs to read.
        }
        throw;
    }
}

}  // namespace data
