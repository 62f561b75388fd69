/*
 * Wraps SQLite's C API for the build tools. SqliteFile owns one connection, and Statement owns one
 * prepared statement and keeps a reference to its SqliteFile, which must therefore outlive it.
 * Every failing call throws std::runtime_error carrying sqliteFailureText's message; bind()
 * returns the statement so calls chain into run().
 */
#include "sqlitefile.h"

#include <QDir>

namespace dbtools {

QString sqliteFailureText(int code, const QString& path, const QString& detail)
{
    const QString file = QDir::toNativeSeparators(path);
    // Masking keeps only the primary result code: SQLITE_IOERR_READ, 266, becomes 10, which is
    // SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("База %1 занята другой программой (возможно, открыт Тарволен). Закройте её и "
                              "повторите; база не изменена").arg(file);
    case SQLITE_NOTADB:
        return QStringLiteral("Файл %1 не является базой данных").arg(file);
    case SQLITE_CORRUPT:
        return QStringLiteral("База %1 повреждена").arg(file);
    case SQLITE_FULL:
        return QStringLiteral("Не хватило места на диске для базы %1; база не изменена").arg(file);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("Нет права записи в базу %1 или в её папку").arg(file);
    case SQLITE_CANTOPEN:
        return QStringLiteral("Не удалось открыть базу %1: файла нет или нет доступа к нему").arg(file);
    case SQLITE_IOERR:
        return QStringLiteral("Ошибка чтения или записи базы %1 (диск или носитель)").arg(file);
    case SQLITE_NOMEM:
        return QStringLiteral("Не хватило памяти для работы с базой %1").arg(file);
    default:
        // An unforeseen code is shown unmasked, together with SQLite's own text.
        return QStringLiteral("Ошибка базы %1 (SQLite, код %2): %3").arg(file).arg(code).arg(detail);
    }
}

SqliteFile::SqliteFile(const QString& path, bool create) : path_(path)
{
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when open fails, so its message is read from it if
        // present, and the handle is then closed.
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error(sqliteFailureText(rc, path, message).toStdString());
    }
    // Waits up to 5000 ms for another connection's lock before a call fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
}

SqliteFile::~SqliteFile() { sqlite3_close(db_); }

void SqliteFile::exec(const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        // The extended code is passed on; sqliteFailureText masks it to pick the message.
        throw std::runtime_error(sqliteFailureText(sqlite3_extended_errcode(db_), path_, message).toStdString());
    }
}

void SqliteFile::fail(int code) const
{
    throw std::runtime_error(
        sqliteFailureText(code, path_, QString::fromUtf8(sqlite3_errmsg(db_))).toStdString());
}

Statement::Statement(SqliteFile& file, const QString& sql) : file_(file)
{
    // A length of -1 reads up to the NUL terminator; only the first SQL statement is compiled.
    const int rc = sqlite3_prepare_v2(file.handle(), sql.toUtf8().constData(), -1, &stmt_, nullptr);
    if (rc != SQLITE_OK)
        file.fail(rc);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int at, const QVariant& value)
{
    int rc = SQLITE_OK;
    // Int, LongLong and Bool bind as 64-bit integers and Double as a real; any other type binds as
    // its toString() text.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(stmt_, at);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        rc = sqlite3_bind_int64(stmt_, at, value.toLongLong());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(stmt_, at, value.toDouble());
        break;
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `utf8` is
        // destroyed at the end of this block.
        rc = sqlite3_bind_text(stmt_, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    }
    if (rc != SQLITE_OK)
        file_.fail(rc);
    return *this;
}

void Statement::run()
{
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE)
        file_.fail(rc);
    // After a successful step the statement is reset and its bindings cleared, so the next row
    // must bind every parameter again.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::next()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        file_.fail(rc);
    // Resetting once the rows are exhausted lets the same SELECT be stepped again from the start.
    sqlite3_reset(stmt_);
    return false;
}

QString Statement::text(int column) const
{
    // sqlite3_column_text is called before sqlite3_column_bytes, as SQLite requires; a NULL column
    // yields an empty string.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
                             sqlite3_column_bytes(stmt_, column));
}

qint64 Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

}  // namespace dbtools
