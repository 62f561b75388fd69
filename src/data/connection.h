#pragma once
#include "data/dberror.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

class WriteGate;

// One SQLite connection with nested transactions: the outermost is BEGIN ... COMMIT, inner ones
// are savepoints, so a window opened from a window rolls back only its own changes.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing database file; never creates one. Refuses files that are not SQLite
    // databases or lack the program's tables or columns (see setRequiredSchema).
    void open(const QString& path);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    bool isReadOnly() const;
    QString path() const { return path_; }
    sqlite3* handle() const { return db_; }

    void startTransaction();
    void commit();
    void rollback();
    int transactionDepth() const { return depth_; }
    bool inTransaction() const { return depth_ > 0; }
    // Registers what puts memory back when the enclosing transaction does not reach the file:
    // a dataset that stored rows inside another window's transaction must get its change log
    // back if that transaction is rolled back, or its COMMIT fails and SQLite drops it. Run once
    // on such a rollback; forgotten when the outermost COMMIT succeeds. Outside a transaction
    // nothing is registered (what was stored is already in the file).
    void onRollback(std::function<void()> undo);

    // Shared with a background writer of this process: a transaction begins after the
    // writer's step under way and keeps its steps off until it ends, and a write outside a
    // transaction waits for the step under way (see writegate.h).
    void setWriteGate(std::shared_ptr<WriteGate> gate) { writeGate_ = std::move(gate); }
    WriteGate* writeGate() const { return writeGate_.get(); }
    std::shared_ptr<WriteGate> sharedWriteGate() const { return writeGate_; }

    // How long a statement waits for another process's lock before giving up.
    void setBusyTimeout(int ms);
    int busyTimeout() const { return busyTimeoutMs_; }

    // Tables (and their columns) a file must hold to be accepted; the program's own by default.
    using Schema = QList<QPair<QString, QStringList>>;
    void setRequiredSchema(const Schema& schema) { required_ = schema; }

    // Called with true when the data layer starts reading or storing rows and with false when it
    // is done (the main window shows the wait cursor meanwhile). Nested work calls it once.
    std::function<void(bool working)> onWorking;
    class WorkScope {
    public:
        explicit WorkScope(Connection& c) : c_(c)
        {
            if (c_.working_++ == 0 && c_.onWorking)
                c_.onWorking(true);
        }
        ~WorkScope()
        {
            if (--c_.working_ == 0 && c_.onWorking)
                c_.onWorking(false);
        }
        WorkScope(const WorkScope&) = delete;
        WorkScope& operator=(const WorkScope&) = delete;

    private:
        Connection& c_;
    };

    // Runs a statement without result rows (no parameters).
    void exec(const QString& sql);
    // Turns the connection's last error into a DbError with a readable text.
    [[noreturn]] void raise(int rc, const QString& context = {}) const;

    // Table columns in table order (PRAGMA table_info), lower-cased names kept as declared.
    struct ColumnInfo {
        QString name;
        QString declType;
        bool primaryKey = false;
    };
    QList<ColumnInfo> tableColumns(const QString& table) const;

private:
    void checkSchema();
    void undoLevel(int level);
    void requireLiveTransaction() const;
    void enterGate();
    void leaveGate();

    sqlite3* db_ = nullptr;
    // Per open transaction level, the undo steps of what was stored in it.
    QList<QList<std::function<void()>>> undo_;
    QString path_;
    int depth_ = 0;
    int busyTimeoutMs_ = 5000;
    int working_ = 0;
    Schema required_;
    std::shared_ptr<WriteGate> writeGate_;
    bool inGate_ = false;
};

// A prepared statement bound to a connection; values travel as QVariant.
class Statement {
public:
    Statement(const Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QVariant& value);  // 1-based
    void bind(const QString& name, const QVariant& value);  // ":name"; ignored when absent
    int parameterCount() const;
    // true while a row is available.
    bool step();
    void reset();
    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;
    QVariant column(int i) const;
    qint64 columnInt64(int i) const;
    sqlite3_stmt* handle() const { return stmt_; }

private:
    const Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
    QString sql_;
};

}  // namespace data
