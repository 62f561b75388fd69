#pragma once
#include <QString>

#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

// A statement on a bare SQLite handle, for the code that runs without the program's
// Connection (the search indexes, shared with the build tools). Every failure becomes a
// DbError whose text starts with `context`.
class SqliteQuery {
public:
    SqliteQuery(sqlite3* db, const QString& sql, const QString& context);
    ~SqliteQuery();
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;

    void bind(int at, const QString& text);
    void bind(int at, qint64 value);
    // Binds a string that stays where it is until the statement is reset. No copy is made,
    // and whoever reads the value (a function, a virtual table) gets these very bytes.
    void bindInPlace(int at, const std::string& utf8);
    void bindNull(int at);
    int parameterCount() const;
    // true while a row is available.
    bool step();
    void reset();
    int columnCount() const;
    bool isNull(int i) const;
    qint64 integer(int i) const;
    QString text(int i) const;
    // The column's UTF-8 bytes, valid until the next step; empty for NULL.
    std::string_view utf8(int i) const;

    [[noreturn]] void fail() const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString context_;
};

// Runs statements without results; throws DbError with `context` in front.
void execSql(sqlite3* db, const QString& sql, const QString& context);
// Whether the schema holds a table, index or trigger of that name. Throws DbError.
bool inSchema(sqlite3* db, const QString& name);

}  // namespace data
