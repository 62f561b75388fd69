#include "handbooks/storechanges.h"

#include "data/datamodule.h"
#include "data/dberror.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"

namespace handbooks {

bool storeChanges(AppContext& context, data::Dataset& dataset)
{
    if (!dataset.isOpen())
        return true;
    data::Connection& connection = context.dm->myFDConnection1;
    bool started = false;
    try {
        const auto state = dataset.state();
        if (state == data::Dataset::State::Edit || state == data::Dataset::State::Insert)
            dataset.post();
        if (!dataset.hasPendingChanges())
            return true;
        connection.startTransaction();
        started = true;
        dataset.applyUpdates();
        connection.commit();
        started = false;
        dataset.commitUpdates();
    } catch (const std::exception& e) {
        if (started) {
            try {
                connection.rollback();
            } catch (...) {
                // The first failure is the one to read.
            }
        }
        context.messages->error(data::errorText(e));
        return false;
    }
    return true;
}

}  // namespace handbooks
