// The statistics window's computation and the visits chart on a large practice (the database
// named by QUORVALE_BENCH_DB, e.g. one made by gen-practice), and a parameter graph of 1,000
// diary records drawn on screen. Run headless: QT_QPA_PLATFORM=offscreen.
#include "core/settings.h"
#include "data/datamodule.h"
#include "graphs/combgraphwindow.h"
#include "graphs/informationwindow.h"
#include "graphs/practicestatistics.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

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
        benchmark::RegisterBenchmark("BM_StatisticsTables", BM_StatisticsTables)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_VisitsChart", BM_VisitsChart)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
