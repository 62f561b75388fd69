#include "data/patientsearchindex.h"

#include "data/dberror.h"

#include <sqlite3.h>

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

[[noreturn]] void fail(sqlite3* db)
{
    throw DbError(QStringLiteral("Индекс поиска пациентов: ") + QString::fromUtf8(sqlite3_errmsg(db)),
                  sqlite3_errcode(db) & 0xff);
}

bool exists(sqlite3* db, const char* name)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1", -1, &stmt, nullptr)
        != SQLITE_OK)
        fail(db);
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(db);
    return rc == SQLITE_ROW;
}

}  // namespace

bool hasIndexes(sqlite3* db)
{
    for (const SearchIndex& index : kIndexes) {
        if (!exists(db, index.name))
            return false;
    }
    return true;
}

void buildIndexes(sqlite3* db, const std::function<void(int done, int total)>& step)
{
    const int total = int(std::size(kIndexes));
    int done = 0;
    for (const SearchIndex& index : kIndexes) {
        const QByteArray sql =
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON fmain (%2)").arg(QLatin1String(index.name), QLatin1String(index.column)).toUtf8();
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(db);
        if (step)
            step(++done, total);
    }
}

}  // namespace data::patientsearch
