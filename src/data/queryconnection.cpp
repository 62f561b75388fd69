#include "data/queryconnection.h"

#include "data/unicodelike.h"

#include <sqlite3.h>

#include <QScopeGuard>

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
        // data_version only reads a counter; the full-text index asks it to see other writers.
        return arg1 && (std::strcmp(arg1, "table_info") == 0 || std::strcmp(arg1, "table_xinfo") == 0
                        || std::strcmp(arg1, "data_version") == 0)
                   ? SQLITE_OK
                   : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

}  // namespace

// A virtual table (the full-text index) is connected on its first use, and connecting compiles
// its declaration, which the read-only authorizer refuses. So each is connected here, by our own
// fixed statements with the authorizer off; the physician's statement then only reads it.
void QueryConnection::connectVirtualTables()
{
    sqlite3* db = connection_.handle();
    QStringList tables;
    {
        Statement list(connection_, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' "
                                                   "AND sql LIKE 'CREATE VIRTUAL TABLE%'"));
        while (list.step())
            tables << list.column(0).toString();
    }
    sqlite3_set_authorizer(db, nullptr, nullptr);
    const auto restore = qScopeGuard([db] { sqlite3_set_authorizer(db, &readOnlyAuthorizer, nullptr); });
    for (QString table : tables) {
        table.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        try {
            const Statement connect(connection_, QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 0").arg(table));
        } catch (const DbError&) {
            // A table this SQLite cannot connect: a statement that reads it says so itself.
        }
    }
}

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
        connectVirtualTables();
        setKeepGoing(keepGoing_);
    } catch (...) {
        connection_.close();
        throw;
    }
}

int QueryConnection::progress(void* self)
{
    const auto& keepGoing = static_cast<QueryConnection*>(self)->keepGoing_;
    return keepGoing && !keepGoing() ? 1 : 0;
}

void QueryConnection::setKeepGoing(std::function<bool()> keepGoing)
{
    keepGoing_ = std::move(keepGoing);
    if (connection_.isOpen())
        sqlite3_progress_handler(connection_.handle(), keepGoing_ ? 2000 : 0, keepGoing_ ? &progress : nullptr, this);
}

bool QueryConnection::wasCancelled(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && db->sqliteCode() == SQLITE_INTERRUPT;
}

void QueryConnection::requireReadOnly(const QString& sql)
{
    if (sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("Запрос пуст: введите текст запроса SQL."));
    try {
        // Another program may have changed the schema since, which disconnects them again.
        connectVirtualTables();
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
