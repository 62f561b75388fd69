// Opening the patient list with its diary, and moving between patients, on a big practice.
// Run: QUORVALE_BENCH_DB=/path/practice.sqlite data_bench
#include "data/datamodule.h"
#include "widgets/messageservice.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

QString benchDb()
{
    return QString::fromLocal8Bit(qgetenv("QUORVALE_BENCH_DB"));
}

// Peak resident memory of this process so far, in MB (VmHWM).
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

struct Opened {
    widgets::ScriptedMessageService messages;
    TdmDoctor dm{messages};
    Opened()
    {
        dm.connectTo(benchDb());
        // As the main window does at start and when it is shown.
        dm.fdqMain->open(QStringLiteral("select * from fmain order by data_last desc"));
        dm.fdqData->open(QStringLiteral("select * from fdata order by dateinvest desc"));
    }
};

// Reads every field of every diary row, as the diary grid and the record fields would.
qint64 touchDiary(data::Dataset& diary)
{
    qint64 chars = 0;
    for (int r = 0; r < diary.viewRowCount(); ++r) {
        for (int c = 0; c < diary.fieldCount(); ++c)
            chars += diary.value(r, c).toString().size();
    }
    return chars;
}

void BM_OpenMainAndDiary(benchmark::State& state)
{
    for (auto _ : state) {
        Opened o;
        benchmark::DoNotOptimize(o.dm.fdqMain->recordCount());
        benchmark::DoNotOptimize(touchDiary(*o.dm.fdqData));
        state.PauseTiming();
        o.dm.closeAll();
        state.ResumeTiming();
    }
    state.counters["patients"] = Opened().dm.fdqMain->recordCount();
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_OpenAllDatasets(benchmark::State& state)
{
    for (auto _ : state) {
        widgets::ScriptedMessageService messages;
        TdmDoctor dm(messages);
        dm.connectTo(benchDb());
        dm.openAll();
        state.PauseTiming();
        dm.closeAll();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_SwitchPatient(benchmark::State& state)
{
    Opened o;
    data::Dataset& patients = *o.dm.fdqMain;
    qint64 rows = 0;
    qint64 switches = 0;
    // A stride through the list so each step lands on a patient not read before.
    const int stride = 997;
    int row = 0;
    for (auto _ : state) {
        row = (row + stride) % patients.recordCount();
        patients.setCurrentRow(row);
        benchmark::DoNotOptimize(patients.asString(QStringLiteral("fam")));
        benchmark::DoNotOptimize(touchDiary(*o.dm.fdqData));
        rows += o.dm.fdqData->recordCount();
        ++switches;
    }
    state.counters["diary_rows_per_patient"] = double(rows) / double(std::max<qint64>(switches, 1));
    state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_WalkAllPatients(benchmark::State& state)
{
    // A window going through every patient (comorbidity, statistics) with controls disabled.
    Opened o;
    data::Dataset& patients = *o.dm.fdqMain;
    for (auto _ : state) {
        qint64 chars = 0;
        patients.disableControls();
        for (patients.first(); !patients.eof(); patients.next())
            chars += patients.asString(QStringLiteral("ds_main")).size();
        patients.enableControls();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["peak_rss_mb"] = peakRssMb();
}

}  // namespace

BENCHMARK(BM_OpenMainAndDiary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenAllDatasets)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SwitchPatient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkAllPatients)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (benchDb().isEmpty() || !QFile::exists(benchDb())) {
        std::printf("data_bench: set QUORVALE_BENCH_DB to a generated practice (tools/gen-practice); skipped.\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
