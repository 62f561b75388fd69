/*
 * Builds the practice statistics as tables of label and value text, with the helpers that format
 * their numbers. statisticsTables turns PracticeCounts and StorageUsage into practice, age and
 * period tables, giving shares rounded to three significant figures by formatNumber.
 * documentsUsage measures the documents folder for the period table. Year bounds and age bands
 * define the ranges the counts cover.
 */
#include "core/statistics.h"

#include "core/dates.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cmath>

namespace core::stats {

YearRange filterRange(int first, int last)
{
    // When first is after last the range collapses to the last year: (2021, 2019) gives
    // 2019..2019.
    return {first > last ? last : first, last};
}

// Zero-padded to four digits: year 987 gives "0987-01-01".
QString yearStart(int year) { return QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0')); }

QString yearEnd(int year) { return QStringLiteral("%1-12-31").arg(year, 4, 10, QLatin1Char('0')); }

const QList<AgeBand>& ageBands()
{
    static const QList<AgeBand> bands = {
        {QStringLiteral("Возраст <18"), std::nullopt, 18},
        {QStringLiteral("Возраст 18-44"), 18, 45},
        {QStringLiteral("Возраст 45-59"), 45, 60},
        {QStringLiteral("Возраст 60-74"), 60, 75},
        {QStringLiteral("Возраст >74"), 75, std::nullopt},
    };
    return bands;
}

const QList<WorkingAge>& workingAges()
{
    static const QList<WorkingAge> ages = {{kMale, 16, 60}, {kFemale, 16, 55}};
    return ages;
}

QString formatNumber(double value, int significant, int decimals, const QLocale& locale)
{
    // Zero, infinity and NaN all print as 0.
    double rounded = 0;
    if (value != 0 && std::isfinite(value)) {
        // Rounds to significant figures: 1234.5 with 3 has magnitude 3 and scale 0.1, so it
        // becomes 1230, then is printed with `decimals` places.
        const double magnitude = std::floor(std::log10(std::fabs(value)));
        const double scale = std::pow(10.0, significant - 1 - magnitude);
        rounded = std::round(value * scale) / scale;
    }
    return locale.toString(rounded, 'f', decimals);
}

QString percentText(qint64 part, qint64 whole, const QLocale& locale)
{
    // 1 of 3 gives 33.333…, magnitude 1, scale 10, so "33.3%" with the locale's decimal separator.
    return formatNumber(double(part) / double(whole) * 100.0, 3, 1, locale) + u'%';
}

QString countWithShare(qint64 part, qint64 whole, const QLocale& locale)
{
    return QString::number(part) + QStringLiteral(" (") + percentText(part, whole, locale) + u')';
}

namespace {

QString sizeText(qint64 bytes, double unit, const QString& suffix)
{
    // Uses the default locale, not a passed one; the units are binary, 1024 squared or cubed.
    return QLocale().toString(double(bytes) / unit, 'f', 1) + suffix;
}

}  // namespace

QString gigabytesText(qint64 bytes) { return sizeText(bytes, 1073741824.0, QStringLiteral(" Гб")); }

QString megabytesText(qint64 bytes) { return sizeText(bytes, 1048576.0, QStringLiteral(" Мб")); }

QString homeTown(const QString& citySetting)
{
    // The text before the first comma, trimmed: "Tver, region" gives "Tver"; with no comma, the
    // whole trimmed setting.
    return citySetting.section(u',', 0, 0).trimmed();
}

std::optional<StatisticsTables> statisticsTables(const PracticeCounts& c, const QString& town, const QString& first,
                                                 const QString& last, const StorageUsage& storage,
                                                 const QLocale& locale)
{
    // Both counts are divisors below (shares of patients, consultations per patient), so an empty
    // practice gives no tables.
    if (c.patients == 0 || c.consultations == 0)
        return std::nullopt;

    StatisticsTables t;
    // Every patient not counted as a man is counted as a woman.
    const qint64 women = c.patients - c.men;
    t.practice = {
        {QStringLiteral("Пациенты"), QString::number(c.patients)},
        {QStringLiteral("Мужчины"), countWithShare(c.men, c.patients, locale)},
        {QStringLiteral("Женщины"), countWithShare(women, c.patients, locale)},
        {QStringLiteral("Обследования"), QString::number(c.records)},
        {QStringLiteral("Консультации"), QString::number(c.consultations)},
        {QStringLiteral("Консультаций на пациента"),
         formatNumber(double(c.consultations) / double(c.patients), 4, 2, locale)},
        {QStringLiteral("Консультации онлайн"), countWithShare(c.online, c.consultations, locale)},
        town.isEmpty() ? QPair<QString, QString>{QStringLiteral("Город"), QStringLiteral("не задан в настройках")}
                       : QPair<QString, QString>{town, countWithShare(c.town, c.patients, locale)},
    };

    // Band shares are of patients placed in a band, not of all patients.
    qint64 banded = 0;
    for (qint64 n : c.bands)
        banded += n;
    // The mean age is shown to three significant digits, or "0" when absent.
    t.ages = {
        {QStringLiteral("Возраст средний"), c.meanAge ? locale.toString(*c.meanAge, 'g', 3) : QStringLiteral("0")},
        {QStringLiteral("Возраст наименьший"), QString::number(c.minAge)},
        {QStringLiteral("Возраст наибольший"), QString::number(c.maxAge)},
    };
    for (int i = 0; i < kAgeBandCount; ++i) {
        // Without any known age there is no share to give.
        const qint64 n = c.bands.at(size_t(i));
        t.ages.append({ageBands().at(i).title, banded > 0 ? countWithShare(n, banded, locale) : QString::number(n)});
    }
    t.ages.append({QStringLiteral("Трудоспособные"), countWithShare(c.working, c.patients, locale)});

    t.period = {
        {QStringLiteral("Начало"), shownDate(first)},
        {QStringLiteral("Окончание"), shownDate(last)},
        {QStringLiteral("Размер базы данных"), megabytesText(storage.databaseBytes)},
        {QStringLiteral("Число документов"), QString::number(storage.documentCount)},
        {QStringLiteral("Объем документов"), gigabytesText(storage.documentBytes)},
    };
    return t;
}

std::optional<StorageUsage> documentsUsage(const QString& folder)
{
    StorageUsage usage;
    const QFileInfo info(folder);
    // A folder that is unset or missing reads as zero usage, not a failure; only an unreadable
    // folder gives nullopt.
    if (folder.isEmpty() || !info.isDir())
        return usage;
    if (!info.isReadable())
        return std::nullopt;
    const auto files = QDir::Files | QDir::Hidden | QDir::System;
    // The count takes only files directly in the folder, while the byte total also walks
    // subfolders.
    usage.documentCount = QDir(folder).entryList(files).size();
    QDirIterator it(folder, files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        usage.documentBytes += it.fileInfo().size();
    }
    return usage;
}

std::optional<double> meanNewPatientsPerYear(const QList<YearVisits>& years)
{
    // No years gives no mean rather than a division by zero.
    if (years.isEmpty())
        return std::nullopt;
    qint64 sum = 0;
    for (const YearVisits& y : years)
        sum += y.newPatients;
    return double(sum) / double(years.size());
}

}  // namespace core::stats
