#pragma once
#include "core/icdsearch.h"

struct sqlite3;

namespace data {

class Connection;
class Dataset;

// The ICD-11 search behind the flat entity list: titles and codes are compared in memory with
// LIKE's rules but letter case folded in every alphabet (SQLite folds Latin only), and the list
// dataset is re-opened on the rows found. The typed text never becomes part of an SQL statement.
class Icd11Search {
public:
    Icd11Search(Connection& connection, Dataset& entities);

    // Re-opens the dataset on the entities whose title and code match the LIKE patterns, in
    // table order. Throws DbError.
    void run(const QString& titlePattern, const QString& codePattern);

private:
    void readEntities();

    Connection& connection_;
    Dataset& entities_;
    core::EntityList list_;
    sqlite3* readFrom_ = nullptr;  // the classification is reference data: read once a connection
};

}  // namespace data
