#pragma once
#include "data/connection.h"

namespace data {

// The tables and columns the program reads and writes; a database without them is refused.
const Connection::Schema& programSchema();

// The columns that hold a date as "yyyy-mm-dd" text (whatever the letter case of the name):
// grids show them as the physician reads dates.
bool isDateColumn(const QString& field);

}  // namespace data
