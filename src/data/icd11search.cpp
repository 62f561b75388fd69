/*
 * Caches the icd113 rows in memory per connection handle, then re-opens the entities dataset on
 * the rows the cached list matches.
 */
#include "data/icd11search.h"

#include "data/connection.h"
#include "data/dataset.h"

namespace data {

Icd11Search::Icd11Search(Connection& connection, Dataset& entities) : connection_(connection), entities_(entities) {}

void Icd11Search::readEntities()
{
    if (readFrom_ == connection_.handle() && readFrom_)
        return;
    list_.clear();
    // Cleared before reading, so a read that throws midway leaves no handle recorded and the next
    // run reads the table again.
    readFrom_ = nullptr;
    Statement st(connection_, QStringLiteral("select rowid, code, title from icd113"));
    while (st.step())
        list_.add(st.columnInt64(0), st.column(1).toString(), st.column(2).toString());
    readFrom_ = connection_.handle();
}

void Icd11Search::run(const QString& titlePattern, const QString& codePattern)
{
    readEntities();
    entities_.openRows(list_.find(titlePattern, codePattern));
}

}  // namespace data
