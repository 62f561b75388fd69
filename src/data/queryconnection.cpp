#include "data/queryconnection.h"

#include "data/unicodelike.h"

#include <sqlite3.h>

#include <cstring>

namespace data {

namespace {

// Reading rows, calling functions and looking at a table's columns (the data layer does that to
// describe a result) pass; everything else is refused when the statement is compiled.
int readOnlyAuthorizer(void*, int action, const char* arg1, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        return arg1 && (std::strcmp(arg1, "table_info") == 0 || std::strcmp(arg1, "table_xinfo") == 0)
                   ? SQLITE_OK
                   : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

}  // namespace

QString QueryConnection::refusedText()
{
    return QStringLiteral("Запрос не выполнен: окно запросов только читает данные (SELECT). "
                          "Изменять базу данных здесь нельзя, это делается в окнах программы.");
}

void QueryConnection::open(const QString& path)
{
    connection_.open(path);
    sqlite3* db = connection_.handle();
    try {
        connection_.exec(QStringLiteral("PRAGMA query_only = 1"));
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
        const int rc = sqlite3_set_authorizer(db, &readOnlyAuthorizer, nullptr);
        if (rc != SQLITE_OK)
            connection_.raise(rc);
        registerUnicodeLike(connection_);
    } catch (...) {
        connection_.close();
        throw;
    }
}

void QueryConnection::requireReadOnly(const QString& sql)
{
    if (sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("Запрос пуст: введите текст запроса SQL."));
    try {
        const Statement st(connection_, sql);
        if (!st.handle() || !sqlite3_stmt_readonly(st.handle()))
            throw DbError(refusedText(), SQLITE_AUTH);
    } catch (const DbError& e) {
        if (e.sqliteCode() == SQLITE_AUTH)
            throw DbError(refusedText(), SQLITE_AUTH);
        throw;
    }
}

}  // namespace data
