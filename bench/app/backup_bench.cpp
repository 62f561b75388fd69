// A verified backup (snapshot, zip, re-read and checked) of a big practice against `zip -6` on
// the same file. Compare the two "bytes_per_second" figures.
// Run: QUORVALE_BENCH_DB=/path/practice.sqlite backup_bench
#include "data/databasebackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QString benchDb() { return QString::fromLocal8Bit(qgetenv("QUORVALE_BENCH_DB")); }

// Archives go beside the database: the same disk for both contenders.
QString workFolder()
{
    static QTemporaryDir dir(QFileInfo(benchDb()).absolutePath() + QStringLiteral("/backup-bench-XXXXXX"));
    return dir.path();
}

void BM_VerifiedBackup(benchmark::State& state)
{
    const qint64 size = QFileInfo(benchDb()).size();
    qint64 packed = 0;
    for (auto _ : state) {
        data::BackupJob job;
        job.mode = data::BackupJob::Mode::InternalZip;
        job.database = benchDb();
        job.folder = workFolder();
        job.zipBaseName = QStringLiteral("bench");
        job.level = int(state.range(0));
        data::BackupProgress progress;
        const data::BackupOutcome outcome = data::runBackup(job, progress);
        if (!outcome.ok) {
            state.SkipWithError(outcome.error.toStdString().c_str());
            break;
        }
        packed = QFileInfo(outcome.result).size();
        QFile::remove(outcome.result);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["archive_MB"] = double(packed) / 1e6;
}

void BM_Zip6(benchmark::State& state)
{
    const qint64 size = QFileInfo(benchDb()).size();
    const QString archive = QDir(workFolder()).filePath(QStringLiteral("zip6.zip"));
    qint64 packed = 0;
    for (auto _ : state) {
        QProcess zip;
        zip.start(QStringLiteral("zip"), {QStringLiteral("-6"), QStringLiteral("-j"), QStringLiteral("-q"), archive, benchDb()});
        if (!zip.waitForFinished(-1) || zip.exitCode() != 0) {
            state.SkipWithError("zip -6 failed");
            break;
        }
        packed = QFileInfo(archive).size();
        QFile::remove(archive);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["archive_MB"] = double(packed) / 1e6;
}

}  // namespace

BENCHMARK(BM_Zip6)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VerifiedBackup)->Arg(6)->Arg(3)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (benchDb().isEmpty() || !QFile::exists(benchDb())) {
        std::printf("backup_bench: set QUORVALE_BENCH_DB to a generated practice (tools/gen-practice); skipped.\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
