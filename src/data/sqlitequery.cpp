/*
 * A thin owner of one sqlite3_stmt: the constructor prepares it and throws on failure, the
 * destructor finalizes it, and step() reports a row or throws on anything but SQLITE_DONE. Every
 * error becomes a DbError carrying the context prefix, SQLite's message and the primary result
 * code. execSql and inSchema give statements run once and schema lookups the same error form.
 */
#include "data/sqlitequery.h"

#include "data/dberror.h"

#include <sqlite3.h>

#include <cstring>

namespace data {

SqliteQuery::SqliteQuery(sqlite3* db, const QString& sql, const QString& context) : db_(db), context_(context)
{
    // A length of -1 makes SQLite read up to the NUL that constData() ends with; the temporary
    // QByteArray lives until the call returns.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt_, nullptr) != SQLITE_OK)
        fail();
}

SqliteQuery::~SqliteQuery() { sqlite3_finalize(stmt_); }

void SqliteQuery::fail() const
{
    // & 0xff keeps the primary result code, so an extended code such as SQLITE_IOERR_READ arrives
    // as SQLITE_IOERR.
    throw DbError(context_ + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db_)), sqlite3_errcode(db_) & 0xff);
}

void SqliteQuery::bind(int at, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed on return.
    sqlite3_bind_text(stmt_, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteQuery::bind(int at, qint64 value) { sqlite3_bind_int64(stmt_, at, value); }

void SqliteQuery::bindInPlace(int at, const std::string& utf8)
{
    // Told its length, SQLite copies the text once more to end it with a NUL when it is read;
    // a text holding a NUL of its own must be bound by length all the same.
    const bool terminated = std::strlen(utf8.c_str()) == utf8.size();
    // For the text "a\0b", strlen gives 1, not 3, so the length 3 is passed rather than -1.
    sqlite3_bind_text(stmt_, at, utf8.c_str(), terminated ? -1 : int(utf8.size()), SQLITE_STATIC);
}

void SqliteQuery::bindNull(int at) { sqlite3_bind_null(stmt_, at); }

int SqliteQuery::parameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

bool SqliteQuery::step()
{
    // SQLITE_BUSY throws as well, so callers see a busy file as a DbError with that code.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

void SqliteQuery::reset() { sqlite3_reset(stmt_); }

int SqliteQuery::columnCount() const { return sqlite3_column_count(stmt_); }

bool SqliteQuery::isNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

qint64 SqliteQuery::integer(int i) const { return sqlite3_column_int64(stmt_, i); }

QString SqliteQuery::text(int i) const
{
    // A NULL column gives a null pointer and 0 bytes, hence an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)), sqlite3_column_bytes(stmt_, i));
}

std::string_view SqliteQuery::utf8(int i) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return bytes ? std::string_view(bytes, std::size_t(sqlite3_column_bytes(stmt_, i))) : std::string_view();
}

void execSql(sqlite3* db, const QString& sql, const QString& context)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        // message may be null, and the connection's own message is used then; when it is set,
        // SQLite allocated it and sqlite3_free must release it.
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw DbError(context + QStringLiteral(": ") + text, sqlite3_errcode(db) & 0xff);
    }
}

bool inSchema(sqlite3* db, const QString& name)
{
    // Matches any object type in sqlite_master, not only tables.
    SqliteQuery query(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1"), QStringLiteral("Схема базы данных"));
    query.bind(1, name);
    return query.step();
}

}  // namespace data
