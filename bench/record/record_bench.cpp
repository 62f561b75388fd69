// The patient search by each field, the free query's sample statement (next to the sqlite3
// program running the same statement) and the reading of a huge scan, on a big practice.
// Run: QUORVALE_BENCH_DB=/path/practice.sqlite record_bench
#include "core/settings.h"
#include "data/datamodule.h"
#include "data/patientsearchindex.h"
#include "data/queryconnection.h"
#include "platform/desktop.h"
#include "record/picturearea.h"
#include "record/querywindow.h"
#include "record/seekwindow.h"
#include "widgets/appcontext.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QString benchDb() { return QString::fromLocal8Bit(qgetenv("QUORVALE_BENCH_DB")); }

struct Program {
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    core::AppSettings settings;
    TdmDoctor dm{messages};
    AppContext context;
    Program()
    {
        context.settings = &settings;
        context.dm = &dm;
        context.messages = &messages;
        context.files = &files;
        context.desktop = &desktop;
        dm.connectTo(benchDb());
        // What the program does on the first open of a file made before the search indexes.
        QElapsedTimer clock;
        clock.start();
        dm.myFDConnection1.startTransaction();
        data::patientsearch::buildIndexes(dm.myFDConnection1.handle());
        dm.myFDConnection1.commit();
        std::printf("patient search indexes present or made in %lld ms\n", clock.elapsed());
        dm.fdqMain->open(QStringLiteral("select * from fmain order by data_last desc"));
        dm.fdqData->open(QStringLiteral("select * from fdata order by dateinvest desc"));
    }
};

Program& program()
{
    static Program p;
    return p;
}

// One search through the window as the physician starts it: the list re-opened and its first
// patient with the diary shown.
void BM_Search(benchmark::State& state, int field, const char* text)
{
    Program& p = program();
    TfmSeekFam window(p.context);
    window.lboxField->setCurrentRow(field);
    window.edFamSeek->setText(QString::fromUtf8(text));
    for (auto _ : state) {
        window.btnSeekClick();
        benchmark::DoNotOptimize(p.dm.fdqMain->recordCount());
        benchmark::DoNotOptimize(p.dm.fdqData->recordCount());
    }
    state.counters["found"] = p.dm.fdqMain->recordCount();
    if (!p.messages.shown.isEmpty())
        state.SkipWithError(p.messages.shown.last().text.toStdString().c_str());
}

BENCHMARK_CAPTURE(BM_Search, surname, 0, "петров")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, diagnosis, 1, "ИБС")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, icd10, 2, "I10")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, age, 3, "5")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, town, 4, "заозерье")->Unit(benchmark::kMillisecond);

// The window's run: the statement checked on the read-only connection, the result opened and
// every row read (more than the grid, which reads the rows it shows).
void BM_FreeQuerySample(benchmark::State& state)
{
    data::QueryConnection connection;
    connection.open(benchDb());
    const QString sql = TfmSetQuery::sampleStatement();
    qint64 rows = 0;
    for (auto _ : state) {
        connection.requireReadOnly(sql);
        data::Dataset result(connection.connection(), sql, QStringLiteral("fmain"));
        result.open();
        rows = 0;
        for (result.first(); !result.eof(); result.next()) {
            benchmark::DoNotOptimize(result.asString(QStringLiteral("fam")));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FreeQuerySample)->Unit(benchmark::kMillisecond);

// The sqlite3 program on the same statement, its output thrown away.
void BM_Sqlite3Program(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess sqlite;
        sqlite.setStandardOutputFile(QProcess::nullDevice());
        sqlite.start(QStringLiteral("sqlite3"), {benchDb(), TfmSetQuery::sampleStatement()});
        if (!sqlite.waitForFinished(60000) || sqlite.exitCode() != 0) {
            state.SkipWithError("sqlite3 did not run");
            return;
        }
    }
}
BENCHMARK(BM_Sqlite3Program)->Unit(benchmark::kMillisecond);

// A 12,000 x 9,000 scan read for the viewer.
void BM_ReadHugePicture(benchmark::State& state, const char* format)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.") + QString::fromLatin1(format));
    if (!QFile::exists(path)) {
        QImage image(12000, 9000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
        }
        image.save(path, format, format == QLatin1String("jpg") ? 85 : -1);
    }
    QSize shown;
    for (auto _ : state)
        shown = readPicture(path).image.size();
    state.counters["shown_width"] = shown.width();
}
BENCHMARK_CAPTURE(BM_ReadHugePicture, jpeg, "jpg")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReadHugePicture, png, "png")->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (benchDb().isEmpty() || !QFile::exists(benchDb())) {
        std::printf("record_bench: set QUORVALE_BENCH_DB to a generated practice (tools/gen-practice); skipped.\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
