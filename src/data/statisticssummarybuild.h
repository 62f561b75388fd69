#pragma once
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;
class TdmDoctor;

namespace data {

class WriteGate;

// Gives a file made before the statistics summary its summary (see statisticssummary.h) on a
// connection of its own in the background, in short steps: the physician's stores get in
// between, and the statistics count the rows themselves until it is done. A step broken off
// (the program closed, killed) loses nothing: the next open goes on from the last step stored.
// The data module starts one as its child when it connects to such a file and ends it before it
// disconnects.
class StatisticsSummaryBuild : public QObject {
    Q_OBJECT
public:
    // Takes turns with the program's stores through `gate` (its own one when none is given).
    StatisticsSummaryBuild(QString path, std::shared_ptr<WriteGate> gate, QObject* parent);
    ~StatisticsSummaryBuild() override;  // stops after the current step
    StatisticsSummaryBuild(const StatisticsSummaryBuild&) = delete;
    StatisticsSummaryBuild& operator=(const StatisticsSummaryBuild&) = delete;

    void start();
    void stop();
    // Waits for the end of the build; false when `ms` passed first.
    bool wait(int ms);
    bool isFinished() const;

    // Each step's rows are fitted to take about this long, and the build pauses after each
    // longer than SQLite's busy handler sleeps between its tries (100 ms at most), so a store of
    // another program that found the file taken gets it at its next try instead of missing one
    // gap after another.
    static constexpr int kStepMs = 25;
    static constexpr int kPauseMs = 110;

private:
    void run();

    QString path_;
    std::shared_ptr<WriteGate> gate_;
    std::atomic<bool> stop_{false};
    std::unique_ptr<QThread> thread_;
};

// The build the data module runs for its file; none when the file had the summary.
StatisticsSummaryBuild* summaryBuildOf(const TdmDoctor& dataModule);

}  // namespace data
