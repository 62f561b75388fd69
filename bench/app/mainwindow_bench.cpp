// Start of the main window on a big practice: settings, connection, the shared datasets, the
// patient list and the diary shown; then moving between patients through the list as a
// physician does. Run: QUORVALE_BENCH_DB=/path/practice.sqlite app_bench
#include "app/mainwindow.h"
#include "data/datamodule.h"
#include "data/dataset.h"
#include "platform/desktop.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

// Read afresh on each call; empty when QUORVALE_BENCH_DB is unset, which main checks before any
// benchmark runs.
QString benchDb() { return QString::fromLocal8Bit(qgetenv("QUORVALE_BENCH_DB")); }

// Peak resident memory in MB, taken from the VmHWM line, which is in kB: "VmHWM:   204800 kB"
// gives 204800 / 1024 = 200.0. Returns 0 when the file cannot be opened or has no such line.
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// A program folder whose settings point at the big database where it lies.
struct ProgramFolder {
    QTemporaryDir dir;
    // The ini is flushed and closed when the QFile goes out of scope at the end of the
    // constructor, so it is complete before a window reads the folder.
    ProgramFolder()
    {
        const QFileInfo db(benchDb());
        QFile ini(dir.filePath(QStringLiteral("Nimbrel.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[System]\nDataBase=%1\nDBCatalog=%2\n")
                      .arg(db.fileName(), db.absolutePath())
                      .toUtf8());
    }
};

// dm is declared after messages because it is built from it; context keeps pointers to these
// members, so it is valid only while this object lives.
struct Services {
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    AppContext context;
    TdmDoctor dm{messages};
    Services()
    {
        context.messages = &messages;
        context.files = &files;
        context.desktop = &desktop;
        context.dm = &dm;
    }
};

void BM_MainWindowStart(benchmark::State& state)
{
    ProgramFolder folder;
    // Everything the window opens is rebuilt each iteration, and the destruction of window and
    // services at the end of the loop body falls inside the timed part.
    for (auto _ : state) {
        Services services;
        TfmMain window(services.context, folder.dir.path());
        window.show();
        QApplication::processEvents();
        // Reading the row count keeps the list model's work from being skipped.
        benchmark::DoNotOptimize(window.DBGridEhMain->model()->rowCount());
        state.PauseTiming();
        window.hide();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_PatientSwitchThroughTheList(benchmark::State& state)
{
    ProgramFolder folder;
    Services services;
    TfmMain window(services.context, folder.dir.path());
    window.show();
    QApplication::processEvents();
    QTableView* list = window.DBGridEhMain;
    const int rows = list->model()->rowCount();
    // A fixed seed gives every run the same sequence of rows, so results compare across runs.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, rows - 1);
    for (auto _ : state) {
        list->setCurrentIndex(list->model()->index(pick(random), 0));
        // Lets the window handle the row change and refill the diary before its row count is read.
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.DBGridEhData->model()->rowCount());
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_SortPatientList(benchmark::State& state)
{
    ProgramFolder folder;
    Services services;
    TfmMain window(services.context, folder.dir.path());
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.tbtnSortFam1Click();  // each press reverses the direction
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.DBGridEhMain->model()->rowCount());
    }
}

}  // namespace

// Four presses sort the list twice in each direction.
BENCHMARK(BM_SortPatientList)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_MainWindowStart)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PatientSwitchThroughTheList)->Unit(benchmark::kMillisecond)->Iterations(300);

int main(int argc, char** argv)
{
    // Falls back to the offscreen platform so the benchmark runs without a display, unless a
    // platform is already set.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Without a usable database it prints why and exits with 0.
    if (benchDb().isEmpty() || !QFileInfo::exists(benchDb())) {
        std::fprintf(stderr, "app_bench: set QUORVALE_BENCH_DB to a practice made by tools/gen-practice\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
