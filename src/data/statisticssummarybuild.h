#pragma once
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace data {

// Gives a file made before the statistics summary its summary (see statisticssummary.h) on a
// connection of its own in the background, in short steps: the physician's stores get in
// between, and the statistics count the rows themselves until it is done. A step broken off
// (the program closed, killed) loses nothing: the next open goes on from the last step stored.
class StatisticsSummaryBuild {
public:
    explicit StatisticsSummaryBuild(QString path);
    ~StatisticsSummaryBuild();  // stops after the current step
    StatisticsSummaryBuild(const StatisticsSummaryBuild&) = delete;
    StatisticsSummaryBuild& operator=(const StatisticsSummaryBuild&) = delete;

    void start();
    void stop();
    // Waits for the end of the build; false when `ms` passed first.
    bool wait(int ms);
    bool isFinished() const;

    // Each step's rows are fitted to take about this long, and the build pauses after each, so
    // a store waits for the file no longer than a step.
    static constexpr int kStepMs = 40;
    static constexpr int kPauseMs = 30;

private:
    void run();

    QString path_;
    std::atomic_bool stop_{false};
    std::unique_ptr<QThread> thread_;
};

}  // namespace data
