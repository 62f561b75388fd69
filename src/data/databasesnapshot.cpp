#include "data/databasesnapshot.h"

#include "data/backupprogress.h"
#include "data/dberror.h"
#include "data/fulltextindex.h"

#include <QStringList>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace data {

namespace {

// A connection of its own, closed whatever happens.
class Handle {
public:
    Handle(const QString& path, int flags)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // The destructor does not run for a constructor that throws: close it here.
            const QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw DbError(QStringLiteral("Не удалось открыть базу данных %1: %2").arg(path, reason), rc);
        }
        sqlite3_busy_timeout(db_, 10000);
        sqlite3_extended_result_codes(db_, 1);
    }
    ~Handle() { sqlite3_close_v2(db_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    sqlite3* get() const { return db_; }
    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sql));
    }
    [[noreturn]] void fail(const QString& what) const
    {
        const QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        throw DbError(what + QStringLiteral(": ") + reason, db_ ? sqlite3_errcode(db_) : SQLITE_NOMEM);
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace

void snapshotDatabase(const QString& source, const QString& target, const std::function<bool(double)>& progress)
{
    Handle from(source, SQLITE_OPEN_READONLY);
    Handle to(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The copy is a fresh file renamed into place by the caller: no journal is needed for it.
    to.exec("PRAGMA journal_mode=OFF");
    to.exec("PRAGMA cache_size=-2048");
    // One read transaction over the whole copy: a commit of another connection in between
    // cannot restart it or mix two states.
    from.exec("BEGIN");
    from.exec("SELECT count(*) FROM sqlite_schema");
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
        to.fail(QStringLiteral("Не удалось начать копирование базы данных"));
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup, 2048);  // 8 MB of 4 KB pages between progress reports
        const int total = sqlite3_backup_pagecount(backup);
        if (progress && total > 0 && !progress(double(total - sqlite3_backup_remaining(backup)) / total)) {
            sqlite3_backup_finish(backup);
            throw DbError(stoppedText());
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        to.fail(QStringLiteral("Ошибка копирования базы данных"));
    from.exec("COMMIT");
}

void leaveOutSearchIndex(const QString& path)
{
    Handle db(path, SQLITE_OPEN_READWRITE);
    // A fresh copy: no journal and no sync needed; the caller syncs the file it keeps.
    db.exec("PRAGMA journal_mode=OFF");
    db.exec("PRAGMA synchronous=OFF");
    db.exec("PRAGMA secure_delete=ON");
    db.exec("BEGIN");
    fulltext::dropIndex(db.get());
    db.exec("COMMIT");
}

QString integrityCheck(const QString& path, const std::function<bool()>& keepGoing)
{
    Handle db(path, SQLITE_OPEN_READONLY);
    if (keepGoing)
        sqlite3_progress_handler(
            db.get(), 100000, [](void* check) { return (*static_cast<const std::function<bool()>*>(check))() ? 0 : 1; },
            const_cast<std::function<bool()>*>(&keepGoing));
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check(20)", -1, &stmt, nullptr) != SQLITE_OK)
        db.fail(QStringLiteral("Проверка копии базы данных"));
    QStringList problems;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc == SQLITE_INTERRUPT)
        throw DbError(stoppedText());
    if (rc != SQLITE_DONE)
        db.fail(QStringLiteral("Проверка копии базы данных"));
    return problems.join(QLatin1Char('\n'));
}

}  // namespace data
