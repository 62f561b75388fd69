#pragma once
#include "data/connection.h"

namespace data {

// The tables and columns the program reads and writes; a database without them is refused.
const Connection::Schema& programSchema();

}  // namespace data
