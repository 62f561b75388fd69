#pragma once
#include <QString>

#include <exception>

namespace data {

// Why a piece of data work failed, in the physician's words only: SQLite's own text and the
// statement stay out (for places that must not show them, such as the patient search).
QString plainReason(const std::exception& e);

}  // namespace data
