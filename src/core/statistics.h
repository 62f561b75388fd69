#pragma once
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>

#include <array>
#include <optional>

namespace core::stats {

inline constexpr int kFirstYear = 2009;
inline constexpr int kLastYear = 2099;

struct YearRange {
    int first = kFirstYear;
    int last = kFirstYear;
};

// Before computing, a first year after the last one is brought down to the last.
YearRange filterRange(int first, int last);
QString yearStart(int year);  // "yyyy-01-01"
QString yearEnd(int year);    // "yyyy-12-31"

// An age group [from, below): `from` and `below` absent mean no bound on that side.
struct AgeBand {
    QString title;
    std::optional<int> from;
    std::optional<int> below;
};
// "<18", "18-44", "45-59", "60-74", ">74", in row order.
const QList<AgeBand>& ageBands();
inline constexpr int kAgeBandCount = 5;

// Working age by sex ("м" / "ж"): from 16 up to 59 for men, 54 for women.
struct WorkingAge {
    QString sex;
    int from;
    int below;
};
const QList<WorkingAge>& workingAges();
inline const QString kMale = QStringLiteral("м");
inline const QString kFemale = QStringLiteral("ж");

// What the database counted for a range of years.
struct PracticeCounts {
    qint64 patients = 0;
    qint64 men = 0;
    qint64 records = 0;
    qint64 consultations = 0;
    qint64 online = 0;
    qint64 town = 0;
    qint64 working = 0;
    std::array<qint64, kAgeBandCount> bands{};
    std::optional<double> meanAge;
    qint64 minAge = 0;
    qint64 maxAge = 0;
};

struct StorageUsage {
    qint64 databaseBytes = 0;
    qint64 documentCount = 0;  // files directly in the documents folder
    qint64 documentBytes = 0;  // every file below it, at any depth
};

using Rows = QList<QPair<QString, QString>>;  // title, value
struct StatisticsTables {
    Rows practice;  // patients, sex, records, consultations, home town
    Rows ages;
    Rows period;    // first and last date, database and documents
};

// Fills the three tables; none when a share has no base (no patients, no consultations).
// An empty `town` names no home town: its row says so.
std::optional<StatisticsTables> statisticsTables(const PracticeCounts& c, const QString& town, const QString& first,
                                                 const QString& last, const StorageUsage& storage,
                                                 const QLocale& locale);

// `value` rounded to `significant` digits and written with `decimals` decimals and the
// locale's separators.
QString formatNumber(double value, int significant, int decimals, const QLocale& locale);
// "34,5%"
QString percentText(qint64 part, qint64 whole, const QLocale& locale);
// "12 (34,5%)"
QString countWithShare(qint64 part, qint64 whole, const QLocale& locale);
// Bytes in gigabytes / megabytes with one decimal and a point: "1.5 Гб", "12.0 Мб".
QString gigabytesText(qint64 bytes);
QString megabytesText(qint64 bytes);

// The practice's own town: the first of the comma-separated towns of the settings.
QString homeTown(const QString& citySetting);

// Files directly in `folder` and the bytes of all files below it. A folder that does not exist
// holds nothing; one that cannot be read gives none.
std::optional<StorageUsage> documentsUsage(const QString& folder);

// The visits chart: new patients and consultations of one year.
struct YearVisits {
    int year = 0;
    qint64 newPatients = 0;
    qint64 consultations = 0;
};
// Mean new patients per year over the whole range, years without patients included.
std::optional<double> meanNewPatientsPerYear(const QList<YearVisits>& years);

}  // namespace core::stats
