#pragma once

struct AppContext;

namespace data {
class Dataset;
}

namespace handbooks {

// Posts the row being edited and stores the dataset's pending changes in one short transaction
// of their own (a savepoint inside another window's), so they are in the file when this
// returns. On failure the transaction is rolled back, the data layer's message shown and false
// returned; the changes stay pending for a retry.
bool storeChanges(AppContext& context, data::Dataset& dataset);

}  // namespace handbooks
