/*
 * Tests the core::stats helpers without a database: locale-dependent number, share and size texts,
 * normalising a year range and its text bounds, taking the home town from a setting, building the
 * three statistics tables from a PracticeCounts, and sizing a documents folder. Tables are checked
 * by row title through valueOf, and the tests share one Russian locale so that decimal commas are
 * expected.
 */
#include "core/statistics.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core::stats;

namespace {

// The Russian locale writes a comma as the decimal separator, which the expected texts rely on.
const QLocale kRussian(QLocale::Russian, QLocale::Russia);

// A missing row yields a placeholder naming the title, so a failed comparison shows what was
// looked for.
QString valueOf(const Rows& rows, const QString& title)
{
    for (const auto& [t, v] : rows)
        if (t == title)
            return v;
    return QStringLiteral("<no row %1>").arg(title);
}

}  // namespace

TEST(StatisticsFormat, SharesAndRatesUseTheLocale)
{
    // 10/29 = 34.48%, shown to one decimal.
    EXPECT_EQ(countWithShare(10, 29, kRussian), "10 (34,5%)");
    EXPECT_EQ(percentText(1, 3, kRussian), "33,3%");
    EXPECT_EQ(percentText(2, 3, kRussian), "66,7%");
    EXPECT_EQ(percentText(3, 3, kRussian), "100,0%");
    // 3.333… shown with two decimals.
    EXPECT_EQ(formatNumber(10.0 / 3, 4, 2, kRussian), "3,33");
    EXPECT_EQ(percentText(1, 3, QLocale::c()), "33.3%");
    // 1610612736 bytes is 1.5 × 1073741824, so the gigabyte text is "1,5".
    EXPECT_EQ(gigabytesText(1610612736), "1,5 Гб");
    // 3.25 binary megabytes is shown to one decimal as "3,3".
    EXPECT_EQ(megabytesText(3 * 1048576 + 1048576 / 4), "3,3 Мб");
}

TEST(StatisticsFormat, FilterBringsTheFirstYearDownToTheLast)
{
    // When the first year is after the last, the first is brought down to the last; a range
    // already in order stays as it is.
    EXPECT_EQ(filterRange(2020, 2018).first, 2018);
    EXPECT_EQ(filterRange(2020, 2018).last, 2018);
    EXPECT_EQ(filterRange(2018, 2020).first, 2018);
    // Bounds are ISO texts covering the whole year, so date columns can be compared with them as
    // strings.
    EXPECT_EQ(yearStart(2019), "2019-01-01");
    EXPECT_EQ(yearEnd(2019), "2019-12-31");
}

TEST(StatisticsFormat, HomeTownIsTheFirstTownOfTheSetting)
{
    // The setting is a comma-separated list; the first entry is trimmed of spaces.
    EXPECT_EQ(homeTown(QStringLiteral(" Тверь , Клин,")), "Тверь");
    EXPECT_EQ(homeTown(QString()), "");
}

TEST(StatisticsTables, NoPatientsOrNoConsultationsGiveNoTables)
{
    PracticeCounts c;
    c.patients = 4;
    // Patients without consultations give no tables, and so do consultations without patients on
    // the next check.
    EXPECT_FALSE(statisticsTables(c, "Тверь", {}, {}, {}, kRussian).has_value());
    c.patients = 0;
    c.consultations = 3;
    EXPECT_FALSE(statisticsTables(c, "Тверь", {}, {}, {}, kRussian).has_value());
}

TEST(StatisticsTables, RowsCarryCountsAndShares)
{
    PracticeCounts c;
    c.patients = 3;
    c.men = 1;
    c.records = 12;
    c.consultations = 10;
    c.online = 4;
    c.town = 2;
    c.working = 3;
    // 47.333… shown as "47,3".
    c.meanAge = 47.0 + 1.0 / 3;
    c.minAge = 30;
    c.maxAge = 61;
    // A 5 MiB database gives "5,0 Мб"; a zero document size gives "0,0 Гб".
    const auto t = statisticsTables(c, "Тверь", "2009-02-01", "2024-05-06", {5 * 1048576, 7, 0}, kRussian);
    ASSERT_TRUE(t.has_value());
    // Women are patients minus men: 2 of 3.
    EXPECT_EQ(valueOf(t->practice, "Женщины"), "2 (66,7%)");
    EXPECT_EQ(valueOf(t->practice, "Консультаций на пациента"), "3,33");
    // Online share is of consultations, not of patients: 4/10.
    EXPECT_EQ(valueOf(t->practice, "Консультации онлайн"), "4 (40,0%)");
    EXPECT_EQ(valueOf(t->practice, "Тверь"), "2 (66,7%)");
    EXPECT_EQ(valueOf(t->ages, "Возраст средний"), "47,3");
    // Without any known age the bands have no base for a share.
    EXPECT_EQ(valueOf(t->ages, "Возраст 18-44"), "0");
    // Period dates are reformatted from ISO to day.month.year.
    EXPECT_EQ(valueOf(t->period, "Начало"), "01.02.2009");
    EXPECT_EQ(valueOf(t->period, "Размер базы данных"), "5,0 Мб");
    EXPECT_EQ(valueOf(t->period, "Объем документов"), "0,0 Гб");

    // An empty home town still yields a last practice row, titled "Город".
    const auto noTown = statisticsTables(c, QString(), {}, {}, {}, kRussian);
    EXPECT_EQ(noTown->practice.last().first, "Город");
}

TEST(StatisticsTables, DocumentsCountOnlyTopFilesButSizeEverything)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, int bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    };
    // Two files at the top and one two folders down.
    write("a.jpg", 100);
    write("b.docx", 20);
    write("sub/deeper/c.pdf", 3);
    const auto usage = documentsUsage(dir.path());
    ASSERT_TRUE(usage.has_value());
    EXPECT_EQ(usage->documentCount, 2);
    // Only the two top files are counted, but the size takes in all three: 100 + 20 + 3 = 123
    // bytes.
    EXPECT_EQ(usage->documentBytes, 123);

    // A folder that does not exist still gives a result, with zero documents.
    const auto missing = documentsUsage(dir.filePath("absent"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->documentCount, 0);
}
