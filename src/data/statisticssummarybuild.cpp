#include "data/statisticssummarybuild.h"

#include "data/connection.h"
#include "data/datamodule.h"
#include "data/sqlitequery.h"
#include "data/statisticssummary.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QtDebug>

#include <sqlite3.h>

#include <algorithm>

namespace data {

namespace {

const QString kContext = QStringLiteral("Сводка статистики");

// One step in a write transaction of its own; true when every row is counted.
bool storeStep(sqlite3* db, qint64 rows)
{
    execSql(db, QStringLiteral("BEGIN IMMEDIATE"), kContext);
    try {
        statsummary::install(db);
        const bool done = statsummary::countStep(db, rows);
        execSql(db, QStringLiteral("COMMIT"), kContext);
        return done;
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Rows for the next step: patients' rows are large and diary rows small, so the size follows
// the time the last step took, within bounds that keep a step short when the next rows must
// come from the disk rather than the cache.
qint64 nextRows(qint64 rows, qint64 elapsedMs)
{
    if (elapsedMs > 2 * StatisticsSummaryBuild::kStepMs)
        return std::max<qint64>(100, rows / 2);
    if (elapsedMs < StatisticsSummaryBuild::kStepMs)
        return std::min<qint64>(10000, rows * 2);
    return rows;
}

bool isBusy(const DbError& e) { return e.sqliteCode() == SQLITE_BUSY || e.sqliteCode() == SQLITE_LOCKED; }

}  // namespace

StatisticsSummaryBuild::StatisticsSummaryBuild(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

StatisticsSummaryBuild::~StatisticsSummaryBuild() { stop(); }

void StatisticsSummaryBuild::start()
{
    if (thread_)
        return;
    thread_.reset(QThread::create([this] { run(); }));
    thread_->start(QThread::LowPriority);
}

void StatisticsSummaryBuild::stop()
{
    stop_ = true;
    if (thread_)
        thread_->wait();
}

bool StatisticsSummaryBuild::wait(int ms) { return !thread_ || thread_->wait(QDeadlineTimer(ms)); }

bool StatisticsSummaryBuild::isFinished() const { return !thread_ || thread_->isFinished(); }

StatisticsSummaryBuild* summaryBuildOf(const TdmDoctor& dataModule)
{
    return dataModule.findChild<StatisticsSummaryBuild*>(QString(), Qt::FindDirectChildrenOnly);
}

void StatisticsSummaryBuild::run()
{
    Connection connection;
    try {
        connection.open(path_);
    } catch (const DbError& e) {
        qWarning() << "statistics summary not built:" << e.message();
        return;
    }
    qint64 rows = 500;
    while (!stop_) {
        QElapsedTimer timer;
        timer.start();
        try {
            if (storeStep(connection.handle(), rows))
                return;
        } catch (const DbError& e) {
            // Another program holding the file: try again later. Anything else leaves the
            // statistics counting the rows themselves, as before.
            if (!isBusy(e)) {
                qWarning() << "statistics summary not built:" << e.message();
                return;
            }
        }
        rows = nextRows(rows, timer.elapsed());
        QThread::msleep(kPauseMs);
    }
}

}  // namespace data
