/*
 * Reads and writes a database file directly through SQLite, apart from the program's own data
 * module. Each call opens its own RawDb connection and closes it before returning. execSql runs a
 * script and fails the test on an error; querySql turns each result row into a list of QVariants
 * by the type of each stored value; scalarSql takes the first column of the first row.
 * createProgramDatabase runs the program's schema in one transaction, then builds the statistics
 * summary in a second one.
 */
#include "support/sqlfile.h"

#include "data/statisticssummary.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport {

namespace {

// One short-lived connection per call: tests must see exactly what is in the file.
class RawDb {
public:
    explicit RawDb(const QString& path)
    {
        // A missing file is created empty; waiting up to 2000 ms on a lock keeps a test from
        // failing while another connection holds the file.
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db, 2000);
    }
    ~RawDb() { sqlite3_close_v2(db); }
    sqlite3* db = nullptr;
};

// Converts by the type of the value stored in that row, so one column may give different QVariant
// types in different rows.
QVariant columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL:
        // SQL NULL becomes an invalid QVariant.
        return {};
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    }
}

}  // namespace

QString programSchema()
{
    QFile f(QStringLiteral(QUORVALE_SOURCE_DIR "/resources/db/schema.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void execSql(const QString& dbPath, const QString& sql)
{
    RawDb raw(dbPath);
    char* error = nullptr;
    sqlite3_exec(raw.db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    // The failed assertion returns only from execSql, not from the calling test; the message shows
    // at most the first 200 characters of the script.
    ASSERT_TRUE(message.isEmpty()) << message.toStdString() << " in " << sql.left(200).toStdString();
}

void createProgramDatabase(const QString& dbPath)
{
    const QString schema = programSchema();
    ASSERT_FALSE(schema.isEmpty());
    // One transaction: a file sync per table would make every test wait for the disk.
    execSql(dbPath, QStringLiteral("BEGIN;\n") + schema + QStringLiteral("\nCOMMIT;"));
    // As make-db does for a new file.
    RawDb raw(dbPath);
    sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
    data::statsummary::build(raw.db);
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
}

QList<QVariantList> querySql(const QString& dbPath, const QString& sql)
{
    RawDb raw(dbPath);
    sqlite3_stmt* st = nullptr;
    QList<QVariantList> result;
    if (sqlite3_prepare_v2(raw.db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(raw.db) << " in " << sql.toStdString();
        return result;
    }
    // Stops at the first step that gives no row, whether the statement is done or failed.
    while (sqlite3_step(st) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row.append(columnValue(st, i));
        result.append(row);
    }
    sqlite3_finalize(st);
    return result;
}

QVariant scalarSql(const QString& dbPath, const QString& sql)
{
    const auto rows = querySql(dbPath, sql);
    // Gives an invalid QVariant when there are no rows, or when the first row has no column.
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

}  // namespace testsupport
