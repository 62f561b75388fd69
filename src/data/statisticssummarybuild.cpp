#include "data/statisticssummarybuild.h"

#include "data/backgroundtransactions.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/sqlitequery.h"
#include "data/statisticssummary.h"
#include "data/writegate.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtDebug>

#include <sqlite3.h>

#include <algorithm>

namespace data {

namespace {

const QString kContext = QStringLiteral("Сводка статистики");

// Rows for the next step: patients' rows are large and diary rows small, so the size follows
// the time the last step took, within bounds that keep a step short when the next rows must
// come from the disk rather than the cache.
qint64 nextRows(qint64 rows, BackgroundTransactions::Outcome outcome, qint64 elapsedMs)
{
    if (outcome == BackgroundTransactions::Outcome::Busy)
        return rows;
    if (outcome == BackgroundTransactions::Outcome::Interrupted || elapsedMs > 2 * StatisticsSummaryBuild::kStepMs)
        return std::max<qint64>(100, rows / 2);
    if (elapsedMs < StatisticsSummaryBuild::kStepMs)
        return std::min<qint64>(10000, rows * 2);
    return rows;
}

}  // namespace

StatisticsSummaryBuild::StatisticsSummaryBuild(QString path, std::shared_ptr<WriteGate> gate, QObject* parent)
    : QObject(parent), path_(std::move(path)), gate_(gate ? std::move(gate) : std::make_shared<WriteGate>())
{
}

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
    BackgroundTransactions transactions(connection.handle(), *gate_, stop_, kContext + QStringLiteral(": "));
    qint64 rows = 500;
    bool done = false;
    while (!stop_ && !done) {
        BackgroundTransactions::Outcome outcome;
        bool counted = false;
        try {
            outcome = transactions.run([&] {
                statsummary::install(connection.handle());
                counted = statsummary::countStep(connection.handle(), rows);
            });
        } catch (const DbError& e) {
            // Anything but another program holding the file leaves the statistics counting
            // the rows themselves, as before.
            qWarning() << "statistics summary not built:" << e.message();
            return;
        }
        done = outcome == BackgroundTransactions::Outcome::Stored && counted;
        rows = nextRows(rows, outcome, transactions.heldMs());
        if (outcome != BackgroundTransactions::Outcome::Interrupted)
            QThread::msleep(kPauseMs);
    }
}

}  // namespace data
