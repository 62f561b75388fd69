#pragma once

namespace data {

class Connection;

// SQL functions of our own on a connection:
//   ulike(pattern, text) - LIKE with letter case ignored in every alphabet (SQLite's own LIKE
//   folds Latin letters only), so a Russian title is found whatever case it is typed in.
// Throws DbError when SQLite refuses them.
void registerTextFunctions(Connection& connection);

}  // namespace data
