#pragma once

struct AppContext;

namespace data {
class Dataset;
}

namespace handbooks {
// The clipboard gets a field of the current row (empty when there is none): the code as it
// stands, or the title cleaned of its dashes.
void copyIcd11Code(AppContext& context, data::Dataset& dataset);
void copyIcd11Title(AppContext& context, data::Dataset& dataset);
}  // namespace handbooks
