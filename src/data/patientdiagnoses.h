#pragma once
#include <QStringList>

namespace data {

class Connection;

// Every patient's main diagnosis as stored, read in one pass of the table: what an analysis
// that does not depend on the list's order needs, without reading each patient's whole row.
// Throws DbError.
QStringList storedDiagnoses(Connection& connection);

}  // namespace data
