#include "data/storing.h"

#include "data/connection.h"
#include "data/dataset.h"

namespace data {

void storeTogether(Connection& connection, const QList<Dataset*>& datasets)
{
    connection.startTransaction();
    try {
        for (Dataset* ds : datasets) {
            if (!ds->isOpen())
                continue;
            ds->post();
            ds->applyUpdates();
            ds->commitUpdates();
        }
        connection.commit();
    } catch (...) {
        try {
            connection.rollback();
        } catch (...) {
            // The first failure is the one the physician needs to read.
        }
        throw;
    }
}

}  // namespace data
