/*
 * A closed dataset counts as stored. An open one first has its row in edit or insert posted. When
 * anything is then pending, it is stored on the main connection. Any exception becomes an error
 * message and false.
 */
#include "handbooks/storechanges.h"

#include "data/datamodule.h"
#include "data/dberror.h"
#include "data/storing.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"

namespace handbooks {

bool storeChanges(AppContext& context, data::Dataset& dataset)
{
    if (!dataset.isOpen())
        return true;
    try {
        const auto state = dataset.state();
        if (state == data::Dataset::State::Edit || state == data::Dataset::State::Insert)
            dataset.post();
        // Nothing pending after the post means nothing is written at all.
        if (!dataset.hasPendingChanges())
            return true;
        data::storeTogether(context.dm->myFDConnection1, {&dataset});
    } catch (const std::exception& e) {
        context.messages->error(data::errorText(e));
        return false;
    }
    return true;
}

}  // namespace handbooks
