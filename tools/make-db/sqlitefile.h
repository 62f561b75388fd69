#pragma once
#include <QString>
#include <QVariant>
#include <sqlite3.h>
#include <stdexcept>

namespace dbtools {

// What a failure of SQLite means for the file `path`, in Russian: whoever runs the tools reads
// it, not SQLite's own English. Only an unforeseen code keeps SQLite's text (`detail`).
QString sqliteFailureText(int code, const QString& path, const QString& detail);

// A thin owner of one sqlite3 handle for the build tools; every failure throws a Russian message
// (sqliteFailureText).
class SqliteFile {
public:
    // Opens an existing file, or creates it when `create` is set.
    SqliteFile(const QString& path, bool create);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    void exec(const QString& sql);
    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }
    [[noreturn]] void fail(int code) const;

private:
    sqlite3* db_ = nullptr;
    QString path_;
};

// A prepared statement bound anew for every row.
class Statement {
public:
    Statement(SqliteFile& file, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds 1-based parameter `at`; a null QVariant binds NULL.
    Statement& bind(int at, const QVariant& value);
    // Runs an INSERT/UPDATE/DELETE and makes the statement ready for the next row.
    void run();
    // Steps a SELECT; false when no row is left.
    bool next();
    QString text(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    SqliteFile& file_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs `work` inside BEGIN/COMMIT; rolls back and rethrows on failure.
template <typename Work>
void inTransaction(SqliteFile& file, Work&& work)
{
    file.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        file.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(file.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace dbtools
