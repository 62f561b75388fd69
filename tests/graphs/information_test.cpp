/*
 * Tests the practice statistics query and the information window over a small fixed database:
 * twelve patients entered in 2020, one on the last day of 2019, and six diary rows. The fixture
 * seeds the rows in SetUp. Each test calls openData before it queries PracticeStatistics or opens
 * TfmInformation. Window tables are read by row title through value(). A year filter is typed into
 * the two spin boxes and takes effect only when the sort button is clicked. The graph window is
 * caught while it is modal by whileModal, and EmptyPracticeStatistics seeds nothing so that the
 * bad-query path can be checked.
 */
#include "graphsfixture.h"

#include "graphs/combgraphwindow.h"
#include "graphs/informationwindow.h"
#include "graphs/practicestatistics.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLabel>
#include <QLegend>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using graphstest::child;
using namespace core::stats;

namespace {

// Seeds every test with the same rows. Patient 12 has no sex or age, so age figures rest on eleven
// ages. Patient 4's city is null, and patient 3's only diary row is an ecg, which counts as a
// record but not as a consultation.
class PracticeStatisticsTest : public graphstest::GraphsTest {
protected:
    // Twelve patients of 2020 for the age bands and the working age, one of the last day of
    // 2019, and their consultations.
    void SetUp() override
    {
        // The ecg of patient 13 dated mid-2019 and its 2019 advice make the 2019 year differ from
        // the 2020 one in records but not in consultations.
        exec(QStringLiteral(
            "insert into fmain (number, fam, sex, age, city, data_input) values"
            " (1, 'А', 'м', 17, 'Тверь', '2020-01-01'), (2, 'Б', 'ж', 18, 'Тверь', '2020-02-01'),"
            " (3, 'В', 'м', 44, 'Клин', '2020-03-01'), (4, 'Г', 'ж', 45, null, '2020-04-01'),"
            " (5, 'Д', 'м', 59, 'Тверь', '2020-05-01'), (6, 'Е', 'ж', 60, null, '2020-06-01'),"
            " (7, 'Ж', 'м', 74, null, '2020-07-01'), (8, 'З', 'ж', 75, null, '2020-08-01'),"
            " (9, 'И', 'ж', 55, null, '2020-09-01'), (10, 'К', 'м', 55, null, '2020-10-01'),"
            " (11, 'Л', 'м', 15, null, '2020-11-01'), (12, 'М', null, null, null, '2020-12-31'),"
            " (13, 'Н', 'м', 40, 'Тверь', '2019-12-31');"
            "insert into fdata (number, dateinvest, type1) values"
            " (1, '2020-01-01', 'advice'), (1, '2020-02-01', 'advice'), (2, '2020-03-01', 'adviceonline'),"
            " (3, '2020-12-31', 'ecg'), (13, '2019-12-31', 'advice'), (13, '2019-06-01', 'ecg');"));
    }

    // Looks the title up in column 0 and returns column 1 of that row. A missing row yields a
    // placeholder naming the title, so a failed EXPECT_EQ shows which row was absent instead of
    // comparing against an empty string.
    QString value(const TfmInformation& w, const char* table, const QString& title) const
    {
        const auto* t = child<QTableWidget>(w, table);
        for (int i = 0; i < t->rowCount(); ++i)
            if (t->item(i, 0)->text() == title)
                return t->item(i, 1)->text();
        return QStringLiteral("<no row %1>").arg(title);
    }
    // Only sets the spin boxes; nothing is recounted until bbtnSort is clicked.
    void setYears(TfmInformation& w, int first, int last) const
    {
        child<QSpinBox>(w, "seYearMin")->setValue(first);
        child<QSpinBox>(w, "seYearMax")->setValue(last);
    }
};

}  // namespace

TEST_F(PracticeStatisticsTest, DatabaseCountsBandsWorkingAgeAndYearBounds)
{
    openData();
    // Queries go straight through the data module's connection, without any window.
    const PracticeStatistics query(dm->myFDConnection1);
    // The town is compared as given. Patients 1, 2 and 5 are from Тверь and entered in 2020, which
    // gives town = 3; patient 13 is from Тверь but entered in 2019.
    const PracticeCounts c = query.count({2020, 2020}, QStringLiteral("Тверь"));
    EXPECT_EQ(c.patients, 12);
    EXPECT_EQ(c.men, 6);
    EXPECT_EQ(c.town, 3);
    // <18: 17, 15; 18-44: 18, 44; 45-59: 45, 59, 55, 55; 60-74: 60, 74; >74: 75.
    EXPECT_EQ(c.bands, (std::array<qint64, 5>{2, 2, 4, 2, 1}));
    // Men 17, 44, 59, 55 and women 18, 45: not the woman of 55 nor the boy of 15.
    EXPECT_EQ(c.working, 6);
    EXPECT_EQ(c.minAge, 15);
    EXPECT_EQ(c.maxAge, 75);
    // The null age of patient 12 is left out of the mean: 17+18+44+45+59+60+74+75+55+55+15 = 517
    // over 11 ages.
    EXPECT_NEAR(c.meanAge.value(), 517.0 / 11, 1e-9);
    // Four diary rows fall in 2020, three of them advice or adviceonline, and one of those three
    // is online.
    EXPECT_EQ(c.records, 4);
    EXPECT_EQ(c.consultations, 3);
    EXPECT_EQ(c.online, 1);

    // Only patient 13 was entered in 2019, and only its advice row counts as a consultation, not
    // its ecg.
    const PracticeCounts y2019 = query.count({2019, 2019}, QStringLiteral("Тверь"));
    EXPECT_EQ(y2019.patients, 1);
    EXPECT_EQ(y2019.consultations, 1);
    // The entry dates span all patients, whatever year range was counted before.
    EXPECT_EQ(query.entryDates(), (QPair<QString, QString>{"2019-12-31", "2020-12-31"}));

    // One entry per year from 2018 to 2020 inclusive, in order; 2018 has neither patients nor
    // consultations.
    const QList<YearVisits> visits = query.visits(2018, 2020);
    ASSERT_EQ(visits.size(), 3);
    EXPECT_EQ(visits[0].newPatients + visits[0].consultations, 0);
    EXPECT_EQ(visits[1].newPatients, 1);
    EXPECT_EQ(visits[2].newPatients, 12);
    EXPECT_EQ(visits[2].consultations, 3);
    // A first year after the last gives no years at all.
    EXPECT_TRUE(query.visits(2021, 2020).isEmpty());
}

TEST_F(PracticeStatisticsTest, WindowShowsRealDatesFirstAndTheFilterBoundsAfter)
{
    openData();
    TfmInformation w(context);
    w.show();
    // The upper year starts at the current year, not at the last entry year.
    EXPECT_EQ(child<QSpinBox>(w, "seYearMax")->value(), QDate::currentDate().year());
    // Before any filter the whole database is counted: 13 patients, four of them from Тверь (1, 2,
    // 5, 13), and 4/13 = 30.77% is shown as "30,8%".
    EXPECT_EQ(value(w, "ValueListEditor1", "Пациенты"), "13");
    EXPECT_EQ(value(w, "ValueListEditor1", "Тверь"), "4 (30,8%)");
    // Without a filter the period shows the real first and last entry dates.
    EXPECT_EQ(value(w, "ValueListEditor2", "Начало"), "31.12.2019");
    EXPECT_EQ(value(w, "ValueListEditor2", "Окончание"), "31.12.2020");

    // The first year after the last: the filter counts the last year alone.
    setYears(w, 2021, 2020);
    child<QPushButton>(w, "bbtnSort")->click();
    // The first year is brought down to the last one when it exceeds it.
    EXPECT_EQ(child<QSpinBox>(w, "seYearMin")->value(), 2020);
    EXPECT_EQ(value(w, "ValueListEditor1", "Пациенты"), "12");
    EXPECT_EQ(value(w, "ValueListEditor1", "Мужчины"), "6 (50,0%)");
    // Three consultations over twelve patients gives 0.25.
    EXPECT_EQ(value(w, "ValueListEditor1", "Консультаций на пациента"), "0,25");
    EXPECT_EQ(value(w, "ValueListEditor1", "Консультации онлайн"), "1 (33,3%)");
    // Age band shares use the eleven known ages as their base: 4/11 = 36.4%. The working-age share
    // on the next line uses all twelve patients: 6/12.
    EXPECT_EQ(value(w, "ValueListEditor3", "Возраст 45-59"), "4 (36,4%)");
    EXPECT_EQ(value(w, "ValueListEditor3", "Трудоспособные"), "6 (50,0%)");
    // 517/11 ≈ 47.0 is shown without decimals.
    EXPECT_EQ(value(w, "ValueListEditor3", "Возраст средний"), "47");
    // After filtering, the period shows the filter's year bounds instead of the real entry dates.
    EXPECT_EQ(value(w, "ValueListEditor2", "Начало"), "01.01.2020");
    EXPECT_EQ(value(w, "ValueListEditor2", "Окончание"), "31.12.2020");
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PracticeStatisticsTest, RestoringTheWindowKeepsTheFilteredYears)
{
    openData();
    TfmInformation w(context);
    w.show();
    setYears(w, 2020, 2020);
    child<QPushButton>(w, "bbtnSort")->click();
    // The restore show event must not put the years back to their defaults nor recount the whole
    // database.
    graphstest::showRestored(w);
    EXPECT_EQ(child<QSpinBox>(w, "seYearMax")->value(), 2020);
    EXPECT_EQ(value(w, "ValueListEditor1", "Пациенты"), "12");
    EXPECT_EQ(value(w, "ValueListEditor2", "Начало"), "01.01.2020");
}

TEST_F(PracticeStatisticsTest, RangeWithoutConsultationsIsABadQuery)
{
    // A 2022 patient with no diary rows, inserted before the data is opened.
    exec(QStringLiteral("insert into fmain (fam, data_input) values ('О', '2022-03-03')"));
    openData();
    TfmInformation w(context);
    w.show();
    // The unfiltered view still has consultations, so no message yet.
    ASSERT_TRUE(messages.shown.isEmpty());
    setYears(w, 2022, 2022);
    child<QPushButton>(w, "bbtnSort")->click();
    // 2022 has a patient but no consultation, and that alone counts as a bad query.
    EXPECT_EQ(messageTexts(), "Неверный запрос");
    // The window closes after the message only once queued events run.
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(PracticeStatisticsTest, VisitsChartHasABarPairPerYear)
{
    openData();
    TfmInformation w(context);
    w.show();
    // Set without clicking bbtnSort: the visits chart reads the spin boxes itself.
    setYears(w, 2019, 2021);
    QStringList labels;
    QList<QVector<double>> bars;
    QList<QColor> colours;
    QString stat;
    QString picture;
    // The click opens TfmCombGraph modally. The lambda copies out the categories, each plotted
    // series with its bar colour, the statistic line and the picture path before the window is
    // rejected.
    ASSERT_TRUE(graphstest::whileModal<TfmCombGraph>([&] { child<QToolButton>(w, "tbtnVisits")->click(); },
                                                     [&](TfmCombGraph& g) {
                                                         labels = g.axisX()->categoriesLabels();
                                                         for (const PlottedSeries& s : g.plotted()) {
                                                             bars << s.values;
                                                             colours << s.set->color();
                                                         }
                                                         stat = g.lblStat->text();
                                                         picture = g.st;
                                                         EXPECT_TRUE(g.Chart1->legend()->isVisible());
                                                         EXPECT_EQ(g.windowTitle(), "Консультативная активность");
                                                     }));
    EXPECT_EQ(labels, (QStringList{"2019", "2020", "2021"}));
    // The first series is new patients per year, (1, 12, 0); the second is consultations, (1, 3,
    // 0).
    EXPECT_EQ(bars, (QList<QVector<double>>{{1, 12, 0}, {1, 3, 0}}));
    EXPECT_EQ(colours, (QList<QColor>{QColor(47, 79, 79), QColor(102, 153, 153)}));
    // Average new patients over three years: (1+12+0)/3 = 4.33, shown to one decimal.
    EXPECT_EQ(stat, "Новых пациентов в год в среднем: 4,3");
    // The chart's picture is named for the reports folder from the settings.
    EXPECT_EQ(picture, QDir(settings.ReportCatalog).filePath("visits.jpg"));

    // No year to draw: a message instead of a chart.
    setYears(w, 2021, 2020);
    // With the first year after the last, no graph window may open, and the one message names the
    // year.
    EXPECT_FALSE(graphstest::whileModal<TfmCombGraph>([&] { child<QToolButton>(w, "tbtnVisits")->click(); },
                                                      [](TfmCombGraph&) {}));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().text.contains("2021"));
}

namespace {
// Leaves the database empty, so every count is zero from the start.
class EmptyPracticeStatistics : public graphstest::GraphsTest {};
}  // namespace

TEST_F(EmptyPracticeStatistics, SaysBadQueryOnceAndCloses)
{
    openData();
    TfmInformation w(context);
    QTimer::singleShot(2000, &w, &QDialog::reject);  // a window left open fails, not hangs
    // Runs the modal loop. With nothing to count the window reports a bad query and closes itself,
    // well before the timer.
    w.exec();
    EXPECT_EQ(messageTexts(), "Неверный запрос");

    // A request that reaches the window before its closing has run says nothing more.
    messages.clear();
    // Showing the window again reports the bad query anew.
    w.show();
    child<QPushButton>(w, "bbtnSort")->click();
    QApplication::processEvents();
    // A single text is expected: the queued click must not add a second message before the window
    // closes.
    EXPECT_EQ(messageTexts(), "Неверный запрос");
    EXPECT_FALSE(w.isVisible());
}

