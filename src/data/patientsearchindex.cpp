/*
 * Holds a fixed table of four fmain search indexes, tells whether all exist, and creates the
 * missing ones by position or in a loop that reports progress.
 */
#include "data/patientsearchindex.h"

#include "data/sqlitequery.h"

#include <iterator>

namespace data::patientsearch {

namespace {

struct SearchIndex {
    const char* name;
    const char* column;
};

constexpr SearchIndex kIndexes[] = {
    {"fmain_ds_main", "ds_main"},
    {"fmain_icd10", "icd10"},
    {"fmain_age", "age"},
    {"fmain_city", "city"},
};

}  // namespace

bool hasIndexes(sqlite3* db)
{
    for (const SearchIndex& index : kIndexes) {
        if (!inSchema(db, QLatin1String(index.name)))
            return false;
    }
    return true;
}

int indexCount() { return int(std::size(kIndexes)); }

bool buildIndex(sqlite3* db, int i)
{
    const SearchIndex& index = kIndexes[i];
    if (inSchema(db, QLatin1String(index.name)))
        return false;
    // Index and column names come only from the fixed table, so no outside text enters the
    // statement.
    execSql(db, QStringLiteral("CREATE INDEX %1 ON fmain (%2)").arg(QLatin1String(index.name), QLatin1String(index.column)),
            QStringLiteral("Индекс поиска пациентов"));
    return true;
}

void buildIndexes(sqlite3* db, const std::function<void(int done, int total)>& step)
{
    const int total = indexCount();
    for (int i = 0; i < total; ++i) {
        // The result is ignored: an index already present still counts as a step, so progress
        // always reaches total.
        buildIndex(db, i);
        if (step)
            step(i + 1, total);
    }
}

}  // namespace data::patientsearch
