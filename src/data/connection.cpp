/*
 * Wraps one SQLite handle. Connection opens an existing file, checks it against the program's
 * schema, runs nested transactions as BEGIN plus numbered savepoints, and turns SQLite failures
 * into DbError with Russian text. Statement prepares, binds, steps and reads one query on that
 * handle. Each transaction level keeps a list of undo callbacks given to onRollback: commit moves
 * a released level's list into its parent, and rollback runs the lists latest first, so in-memory
 * state follows what the file holds. A WriteGate, when one is set, is held for a whole outermost
 * transaction, or by step around a single write made outside one.
 */
#include "data/connection.h"
#include "data/plainreason.h"

#include "data/schema.h"
#include "data/writegate.h"

#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

namespace data {

namespace {

QString fromUtf8(const char* text)
{
    // A null pointer from SQLite, such as a missing column name or declared type, becomes an empty
    // string.
    return QString::fromUtf8(text ? text : "");
}

// SQLite's most common complaints about a query, in the user's language.
QString readable(const QString& sqliteText)
{
    // Only these two prefixes are translated. For example, "no such table: x" becomes the Russian
    // phrase plus "x (no such table: x)". Every other text passes through unchanged.
    static const QList<QPair<QString, QString>> known = {
        {QStringLiteral("no such table: "), QStringLiteral("В базе данных нет таблицы ")},
        {QStringLiteral("no such column: "), QStringLiteral("В базе данных нет поля ")},
    };
    for (const auto& [prefix, russian] : known) {
        if (sqliteText.startsWith(prefix))
            return russian + sqliteText.mid(prefix.size()) + QStringLiteral(" (") + sqliteText + QLatin1Char(')');
    }
    return sqliteText;
}

}  // namespace

// The required tables and columns come from programSchema and are checked on every open.
Connection::Connection() : required_(programSchema()) {}

Connection::~Connection()
{
    try {
        // close rolls back any open transaction and runs its undo callbacks before the handle
        // goes.
        close();
    } catch (...) {
        // Closing in a destructor must not throw; an open transaction is rolled back by SQLite.
    }
}

void Connection::open(const QString& path)
{
    // Closing first means that opening a second file drops the first handle, along with any
    // unfinished transaction on it.
    close();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw DbError(QStringLiteral("Файл базы данных не найден: ") + path);

    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing file must never be created behind the user's back.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still return a handle whose errmsg holds the detail; without a handle,
        // only the generic text for the code is available.
        const QString text = db ? fromUtf8(sqlite3_errmsg(db)) : fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("Не удалось открыть базу данных %1: %2").arg(path, text), rc);
    }
    db_ = db;
    path_ = path;
    depth_ = 0;
    undo_.clear();
    // Extended codes are turned off so that failures arrive as primary codes; raise still masks
    // with 0xff.
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
    try {
        // If the schema check fails, the handle is closed and the path cleared, so the object is
        // left closed rather than half open.
        checkSchema();
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        path_.clear();
        throw;
    }
}

void Connection::checkSchema()
{
    // Reading the catalogue is the first access to the file: this is where a foreign file or a
    // lock held by another process shows up.
    QSet<QString> tables;
    {
        Statement st(*this, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type IN ('table','view')"));
        while (st.step())
            tables.insert(st.column(0).toString());
    }
    // Names are compared lower-cased on both sides, so a table stored as "FMain" satisfies a
    // required "fmain".
    for (const auto& [table, columns] : required_) {
        if (!tables.contains(table.toLower()))
            throw DbError(QStringLiteral("В базе данных %1 нет таблицы %2").arg(path_, table));
        QSet<QString> present;
        for (const ColumnInfo& c : tableColumns(table))
            present.insert(c.name.toLower());
        for (const QString& column : columns) {
            if (!present.contains(column.toLower()))
                throw DbError(QStringLiteral("В таблице %1 базы данных %2 нет поля %3").arg(table, path_, column));
        }
    }
}

void Connection::close()
{
    if (!db_)
        return;
    if (depth_ > 0) {
        // An unfinished window transaction at shutdown: nothing half-done may reach the file.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        depth_ = 0;
        leaveGate();
        // Levels are undone from the innermost outward, matching the order in which their changes
        // were made.
        for (int level = int(undo_.size()) - 1; level >= 0; --level)
            undoLevel(level);
    }
    undo_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
}

bool Connection::isReadOnly() const
{
    // Returns false when no file is open.
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

void Connection::setBusyTimeout(int ms)
{
    // The value is kept even while closed, so open applies it to the next handle.
    busyTimeoutMs_ = ms;
    if (db_)
        sqlite3_busy_timeout(db_, ms);
}

void Connection::exec(const QString& sql)
{
    if (!db_)
        throw DbError(QStringLiteral("Нет связи с базой данных"));
    // Steps to the end and discards any rows, so exec suits statements whose result is not needed.
    Statement st(*this, sql);
    while (st.step()) {
    }
}

void Connection::startTransaction()
{
    // The outermost level enters the gate and issues BEGIN; deeper levels use SAVEPOINT tx<depth>.
    // Starting from depth 0, three calls issue BEGIN, SAVEPOINT tx1 and SAVEPOINT tx2.
    requireLiveTransaction();
    if (depth_ == 0) {
        enterGate();
        try {
            exec(QStringLiteral("BEGIN"));
        } catch (...) {
            // If BEGIN fails, the gate is released and depth stays 0, so a failed start leaves
            // nothing held.
            leaveGate();
            throw;
        }
    } else
        exec(QStringLiteral("SAVEPOINT tx%1").arg(depth_));
    ++depth_;
    // One undo list per level: undo_ always has as many entries as depth_ counts.
    undo_.append(QList<std::function<void()>>());
}

void Connection::requireLiveTransaction() const
{
    // SQLite ends the whole transaction by itself after some failures (a full disk, an I/O
    // error). A savepoint or release then would start or end a transaction of its own, so
    // the windows still inside hear of it instead, and roll back.
    if (depth_ > 0 && db_ && sqlite3_get_autocommit(db_))
        throw DbError(QStringLiteral("Транзакция базы данных прервана после ошибки записи; изменения не сохранены "
                                     "и остаются для повторного сохранения"));
}

void Connection::enterGate()
{
    // inGate_ makes sure the gate is entered at most once per outermost transaction.
    if (writeGate_ && !inGate_) {
        writeGate_->enterTransaction();
        inGate_ = true;
    }
}

void Connection::leaveGate()
{
    if (inGate_) {
        writeGate_->leaveTransaction();
        inGate_ = false;
    }
}

void Connection::onRollback(std::function<void()> undo)
{
    // Outside a transaction the callback is dropped, since nothing can roll back a change that was
    // stored right away.
    if (depth_ > 0)
        undo_[depth_ - 1].append(std::move(undo));
}

void Connection::undoLevel(int level)
{
    if (level >= undo_.size())
        return;
    // Callers go from the top level down, so removing this entry never shifts a level that is
    // still to be undone.
    const QList<std::function<void()>> steps = undo_.takeAt(level);
    // Latest first, so a row stored twice ends as it was before the first store.
    for (auto it = steps.crbegin(); it != steps.crend(); ++it)
        (*it)();
}

void Connection::commit()
{
    if (depth_ == 0)
        throw DbError(QStringLiteral("Нет открытой транзакции для подтверждения"));
    requireLiveTransaction();
    // Depth falls only after COMMIT or RELEASE succeeds, so a failed commit leaves the level open
    // for a rollback. At depth 3 this releases tx2.
    if (depth_ == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE tx%1").arg(depth_ - 1));
    --depth_;
    if (depth_ == 0)
        leaveGate();
    // The level's undo list is removed in every case; at depth 0 it is dropped because the changes
    // are now in the file.
    QList<std::function<void()>> steps = undo_.takeLast();
    // A released savepoint's rows are stored only as far as its enclosing transaction.
    if (depth_ > 0)
        undo_.last().append(steps);
}

void Connection::rollback()
{
    if (depth_ == 0)
        throw DbError(QStringLiteral("Нет открытой транзакции для отката"));
    --depth_;
    if (depth_ == 0)
        leaveGate();
    // SQLite may have dropped the whole transaction on its own: then every level is undone.
    const bool lost = sqlite3_get_autocommit(db_);
    // Example: a rollback at depth 3 that is not lost brings depth to 2 and undoes only level 2.
    // If the transaction is lost, levels 2, 1 and 0 are all undone.
    for (int level = int(undo_.size()) - 1; level >= (lost ? 0 : depth_); --level)
        undoLevel(level);
    if (lost) {
        // Empty lists are put back for the levels still open, so the outer levels' own rollbacks
        // find one list each and skip SQL the same way.
        while (undo_.size() < depth_)
            undo_.append(QList<std::function<void()>>());
        return;
    }
    if (depth_ == 0) {
        exec(QStringLiteral("ROLLBACK"));
    } else {
        // ROLLBACK TO keeps the savepoint open, and RELEASE then removes it. At depth 2 both
        // statements name tx2.
        exec(QStringLiteral("ROLLBACK TO tx%1").arg(depth_));
        exec(QStringLiteral("RELEASE tx%1").arg(depth_));
    }
}

void Connection::raise(int rc, const QString& context) const
{
    const QString sqliteText = db_ ? fromUtf8(sqlite3_errmsg(db_)) : fromUtf8(sqlite3_errstr(rc));
    // Masking with 0xff gives the primary code even from an extended one, so the switch and
    // DbError see one family per kind of failure.
    const int primary = rc & 0xff;
    QString text;
    // A failure the physician can act on is said in Russian alone; SQLite's English stays out.
    switch (primary) {
    case SQLITE_NOTADB:
        text = QStringLiteral("Файл не является базой данных SQLite: %1").arg(path_);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("База данных занята другой программой, повторите позже: %1").arg(path_);
        break;
    case SQLITE_READONLY:
        text = QStringLiteral("База данных доступна только для чтения, изменения не сохранены: %1").arg(path_);
        break;
    case SQLITE_CORRUPT:
        text = QStringLiteral("База данных повреждена: %1").arg(path_);
        break;
    case SQLITE_FULL:
        text = QStringLiteral("Нет места на диске для базы данных: %1").arg(path_);
        break;
    case SQLITE_IOERR:
        text = QStringLiteral("Ошибка чтения или записи файла базы данных: %1").arg(path_);
        break;
    default:
        // An unforeseen failure names the statement, for whoever looks into it.
        text = readable(sqliteText);
        if (!context.isEmpty())
            text += QStringLiteral("\n") + context;
    }
    // DbError carries the primary code, which plainReason later switches on.
    throw DbError(text, primary);
}

QString plainReason(const std::exception& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    // An exception that is not a DbError counts as code 0 and gets the default text.
    switch (db ? db->sqliteCode() : 0) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("база данных занята другой программой, повторите позже.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("база данных повреждена.");
    case SQLITE_IOERR:
        return QStringLiteral("ошибка чтения или записи файла базы данных.");
    case SQLITE_NOMEM:
        return QStringLiteral("не хватило памяти.");
    case SQLITE_INTERRUPT:
        return QStringLiteral("прервано.");
    default:
        return QStringLiteral("база данных не приняла запрос; измените условие и повторите.");
    }
}

QList<Connection::ColumnInfo> Connection::tableColumns(const QString& table) const
{
    QList<ColumnInfo> result;
    Statement st(*this, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
    st.bind(1, table);
    while (st.step())
        result.append({st.column(0).toString(), st.column(1).toString(), st.columnInt64(2) > 0});
    return result;
}

// ---------------------------------------------------------------------------------------------

Statement::Statement(const Connection& connection, const QString& sql) : connection_(connection), sql_(sql)
{
    if (!connection.handle())
        throw DbError(QStringLiteral("Нет связи с базой данных"));
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(connection.handle(), utf8.constData(), int(utf8.size()), &stmt_, nullptr);
    // The SQL text is passed as context, which raise shows only for failures it does not name
    // itself.
    if (rc != SQLITE_OK)
        connection.raise(rc, sql);
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    // An invalid QVariant and a null one both bind as SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        // Booleans and integers go as 64-bit integers (true binds as 1), floating values as
        // doubles, and byte arrays as blobs. Any other type goes as the text its toString gives.
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the data, which is needed because the byte array
            // is a local that ends with this case.
            rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        connection_.raise(rc, sql_);
}

void Statement::bind(const QString& name, const QVariant& value)
{
    // The name must include its prefix, such as ":id". A name the statement lacks gives index 0
    // and is ignored.
    const int index = sqlite3_bind_parameter_index(stmt_, name.toUtf8().constData());
    if (index > 0)
        bind(index, value);
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(stmt_);
}

bool Statement::step()
{
    // The gate is taken only for a statement that writes while no write transaction is open, so it
    // covers one statement at a time. Inside a transaction, startTransaction already holds the
    // gate. The lock is released when step returns.
    std::unique_lock<WriteGate> turn;
    if (WriteGate* gate = connection_.writeGate();
        gate && !sqlite3_stmt_readonly(stmt_) && sqlite3_txn_state(sqlite3_db_handle(stmt_), "main") != SQLITE_TXN_WRITE)
        turn = std::unique_lock<WriteGate>(*gate);
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // sqlite3_reset returns the statement's specific failure code; rc is used only when reset
    // reports none.
    const int code = sqlite3_reset(stmt_);
    connection_.raise(code ? code : rc, sql_);
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    // Bindings are cleared as well, so a reused statement starts with every parameter NULL.
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int i) const
{
    return fromUtf8(sqlite3_column_name(stmt_, i));
}

QString Statement::columnDeclType(int i) const
{
    return fromUtf8(sqlite3_column_decltype(stmt_, i));
}

QVariant Statement::column(int i) const
{
    // The storage class decides the QVariant type, and SQL NULL gives an invalid QVariant.
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, i));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        // The length is read after the text, so it is the UTF-8 byte count of that same text.
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i)));
    }
    case SQLITE_BLOB: {
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
        return QVariant(QByteArray(blob, sqlite3_column_bytes(stmt_, i)));
    }
    default:
        return QVariant();
    }
}

qint64 Statement::columnInt64(int i) const
{
    // Reads the value as SQLite converts it to an integer, without the type dispatch that column
    // does.
    return sqlite3_column_int64(stmt_, i);
}

}  // namespace data
