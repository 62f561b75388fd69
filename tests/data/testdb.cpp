#include "testdb.h"

#include "data/connection.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

struct RawDb {
    sqlite3* db = nullptr;
    explicit RawDb(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db, 2000);
    }
    ~RawDb() { sqlite3_close_v2(db); }
};

}  // namespace

QString schemaSql()
{
    QFile f(QStringLiteral(QUORVALE_SOURCE_DIR "/resources/db/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TestDb::TestDb(bool withSchema) : path_(dir_.filePath(QStringLiteral("main.sqlite")))
{
    RawDb raw(path_);
    if (withSchema) {
        const QString schema = schemaSql();
        EXPECT_FALSE(schema.isEmpty());
        char* error = nullptr;
        // One transaction: a file sync per statement would make every test slow.
        const QString script = QStringLiteral("BEGIN;\n") + schema + QStringLiteral("\nCOMMIT;");
        sqlite3_exec(raw.db, script.toUtf8().constData(), nullptr, nullptr, &error);
        EXPECT_EQ(error, nullptr) << error;
        sqlite3_free(error);
    }
}

void TestDb::exec(const QString& sql) const
{
    RawDb raw(path_);
    char* error = nullptr;
    sqlite3_exec(raw.db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error << " in " << sql.toStdString();
}

QList<QVariantList> TestDb::rows(const QString& sql) const
{
    // A data-layer connection that checks no schema: a plain reader of the file.
    data::Connection c;
    c.setRequiredSchema({});
    c.open(path_);
    data::Statement st(c, sql);
    QList<QVariantList> result;
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row.append(st.column(i));
        result.append(row);
    }
    return result;
}

QVariant TestDb::scalar(const QString& sql) const
{
    const auto r = rows(sql);
    return r.isEmpty() ? QVariant() : r.first().value(0);
}

QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const data::DbError& e) {
        return e.message();
    }
    return {};
}
