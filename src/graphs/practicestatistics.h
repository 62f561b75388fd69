#pragma once
#include "core/statistics.h"

#include <QList>
#include <QString>

namespace data {
class Connection;
}

// The statistics window's questions to the database. Every count is a COUNT or SUM the
// database computes; no patient or diary row is fetched. They come from the statistics summary
// the triggers keep (see data/statisticssummary.h) once it is ready, from the rows until then.
class PracticeStatistics {
public:
    explicit PracticeStatistics(const data::Connection& connection) : connection_(connection) {}

    // Patients entered within the years, their sex, age and home town; diary records and
    // consultations dated within them. Throws data::DbError.
    core::stats::PracticeCounts count(const core::stats::YearRange& years, const QString& town) const;

    // The first and the last entry date of the whole patient table (empty when it is empty).
    QPair<QString, QString> entryDates() const;

    // New patients and consultations of every year from `first` to `last`, years without
    // either included; empty when `first` is after `last`.
    QList<core::stats::YearVisits> visits(int first, int last) const;

private:
    bool summaryReady(const core::stats::YearRange& years) const;

    const data::Connection& connection_;
};
