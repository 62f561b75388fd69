// The statistics window's computation and the visits chart on a large practice (the database
// named by QUORVALE_BENCH_DB, e.g. one made by gen-practice), beside the same counts made over
// the rows by plain SQL (what the window did before its summary), and a parameter graph of
// 1,000 diary records drawn on screen. A file without the summary gets it first, and the time
// that took is printed. Run headless: QT_QPA_PLATFORM=offscreen.
#include "core/settings.h"
#include "data/datamodule.h"
#include "data/statisticssummarybuild.h"
#include "graphs/combgraphwindow.h"
#include "graphs/informationwindow.h"
#include "graphs/practicestatistics.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

QString benchDatabase() { return qEnvironmentVariable("QUORVALE_BENCH_DB"); }

// The data module over the large practice, with scripted services that only record.
struct Practice {
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    core::AppSettings settings;
    TdmDoctor dm{messages};
    AppContext context;
    QTemporaryDir documents;

    Practice()
    {
        dm.connectTo(benchDatabase());
        settings.City = QStringLiteral("Тверь");
        settings.DocCatalog = documents.path();
        context.settings = &settings;
        context.dm = &dm;
        context.messages = &messages;
        context.files = &files;
    }
};

void BM_StatisticsTables(benchmark::State& state)
{
    Practice p;
    TfmInformation window(p.context);
    for (auto _ : state) {
        if (!window.computeTables()) {
            state.SkipWithError("the statistics could not be computed");
            break;
        }
    }
}

// The reference: every number of the tables counted over the rows, as the sqlite3 shell runs it.
const char* const kRowCounts[] = {
    "select count(*), sum(sex = 'м'), sum(city = 'Тверь'), "
    "sum((sex = 'м' and a >= 16 and a < 60) or (sex = 'ж' and a >= 16 and a < 55)), avg(a), min(a), max(a), "
    "sum(a < 18), sum(a >= 18 and a < 45), sum(a >= 45 and a < 60), sum(a >= 60 and a < 75), sum(a >= 75) "
    "from (select sex, city, case when typeof(age) in ('integer','real') then age end as a from fmain "
    "where +data_input >= '2009-01-01' and +data_input <= '2099-12-31')",
    "select count(*) from fdata where dateinvest >= '2009-01-01' and dateinvest <= '2099-12-31'",
    "select count(*) from fdata where type1 in ('advice','adviceonline') and dateinvest >= '2009-01-01' and dateinvest <= '2099-12-31'",
    "select count(*) from fdata where type1 = 'adviceonline' and dateinvest >= '2009-01-01' and dateinvest <= '2099-12-31'",
};

void BM_StatisticsCountedOverRows(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(benchDatabase().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        for (const char* sql : kRowCounts) {
            if (sqlite3_exec(db, sql, [](void*, int, char**, char**) { return 0; }, nullptr, nullptr) != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(db));
                break;
            }
        }
    }
    sqlite3_close_v2(db);
}

void BM_VisitsChart(benchmark::State& state)
{
    Practice p;
    const PracticeStatistics query(p.dm.myFDConnection1);
    const int lastYear = QDate::currentDate().year();
    for (auto _ : state) {
        const auto visits = query.visits(core::stats::kFirstYear, lastYear);
        TfmCombGraph graph(p.messages, p.files);
        TfmInformation::fillVisitsChart(graph, visits);
        graph.setClientSize(900, 600);
        benchmark::DoNotOptimize(graph.picture());
    }
}

void BM_ParameterGraph(benchmark::State& state)
{
    const int records = int(state.range(0));
    QStringList dates;
    QList<QVector<double>> series(3);
    for (int i = 0; i < records; ++i) {
        dates << QDate(2000, 1, 1).addDays(i * 3).toString(QStringLiteral("dd.MM.yy"));
        series[0] << 120 + 15 * std::sin(i / 9.0);
        series[1] << 80 + 8 * std::cos(i / 7.0);
        series[2] << (i % 4 ? 70 + i % 11 : 0);
    }
    const QStringList titles = {QStringLiteral("АДс "), QStringLiteral("АДд "), QStringLiteral("ЧСС ")};
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    for (auto _ : state) {
        TfmCombGraph graph(messages, files);
        graph.setCategories(dates);
        for (int r = 0; r < series.size(); ++r)
            graph.addLineSeries(titles.at(r), series.at(r));
        graph.setClientSize(900, 600);
        benchmark::DoNotOptimize(graph.picture());
    }
}

// One store as the physician makes it: its own transaction, synced. The longest of `count`.
qint64 longestStore(data::Connection& connection, int count, const std::function<bool()>& more)
{
    qint64 longest = 0;
    QElapsedTimer since;
    since.start();
    for (int i = 0; i < count && more(); ++i) {
        QElapsedTimer store;
        store.start();
        connection.exec(QStringLiteral("UPDATE fmain SET mark = mark WHERE number = (SELECT min(number) FROM fmain)"));
        longest = std::max(longest, store.elapsed());
        if (store.elapsed() > 150)
            std::printf("  store %d at %.1f s waited %lld ms\n", i, since.elapsed() / 1000.0, static_cast<long long>(store.elapsed()));
    }
    return longest;
}

// A file without the statistics summary gets it here, as on its first open in the program,
// while a store is made every 100 ms; then as many stores without the build, for reference
// (a synced store on a busy disk takes its time of its own).
void summaryReady()
{
    Practice p;
    data::StatisticsSummaryBuild* build = data::summaryBuildOf(p.dm);
    if (!build)
        return;
    QElapsedTimer timer;
    timer.start();
    int stores = 0;
    const qint64 during = longestStore(p.dm.myFDConnection1, std::numeric_limits<int>::max(), [&] {
        const bool building = !build->wait(100);
        stores += building;
        return building;
    });
    const double seconds = timer.elapsed() / 1000.0;
    const qint64 after = longestStore(p.dm.myFDConnection1, stores, [] {
        QThread::msleep(100);
        return true;
    });
    std::printf("statistics summary built in the background in %.1f s; the longest of %d stores meanwhile %lld ms, "
                "of as many after it %lld ms\n",
                seconds, stores, static_cast<long long>(during), static_cast<long long>(after));
}

}  // namespace

BENCHMARK(BM_ParameterGraph)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    if (benchDatabase().isEmpty() || !QFileInfo::exists(benchDatabase())) {
        std::printf("QUORVALE_BENCH_DB is not set to a database file: the statistics benchmarks are skipped "
                    "(make one with gen-practice).\n");
    } else {
        summaryReady();
        benchmark::RegisterBenchmark("BM_StatisticsTables", BM_StatisticsTables)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_StatisticsCountedOverRows", BM_StatisticsCountedOverRows)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_VisitsChart", BM_VisitsChart)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
