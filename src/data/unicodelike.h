#pragma once
#include <QString>

namespace data {

class Connection;

// SQLite's LIKE folds the case of Latin letters only, so "петров" would miss "Петров". The
// connection gets unicode_like(pattern, value): the same "%" and "_" wildcards, no escape
// character, letter case ignored for every alphabet. NULL on either side gives NULL, as LIKE.
void registerUnicodeLike(Connection& connection);

}  // namespace data
