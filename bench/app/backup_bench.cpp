// A verified backup (snapshot without the search index, zip, re-read and checked) of a big
// practice, side by side with `zip -6` of the same file and with the unverified
// `sqlite3 .backup` + `zip -3`. Compare the wall times and the archive sizes.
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

// What one would do by hand: a consistent copy by the sqlite3 shell, packed by zip, nothing read
// back.
void BM_ShellBackupZip3(benchmark::State& state)
{
    const qint64 size = QFileInfo(benchDb()).size();
    const QString copy = QDir(workFolder()).filePath(QStringLiteral("main.sqlite"));
    const QString archive = QDir(workFolder()).filePath(QStringLiteral("shell3.zip"));
    qint64 packed = 0;
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {benchDb(), QStringLiteral(".backup '%1'").arg(copy)});
        QProcess zip;
        if (shell.waitForFinished(-1) && shell.exitCode() == 0) {
            zip.start(QStringLiteral("zip"), {QStringLiteral("-3"), QStringLiteral("-j"), QStringLiteral("-q"), archive, copy});
            zip.waitForFinished(-1);
        }
        if (shell.exitCode() != 0 || zip.exitCode() != 0) {
            state.SkipWithError("sqlite3 .backup or zip -3 failed");
            break;
        }
        packed = QFileInfo(archive).size();
        QFile::remove(archive);
        QFile::remove(copy);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["archive_MB"] = double(packed) / 1e6;
}

}  // namespace

BENCHMARK(BM_ShellBackupZip3)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Zip6)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
// 3 is the program's level; --benchmark_filter=VerifiedBackup/6 and /1 measure the others.
BENCHMARK(BM_VerifiedBackup)->Arg(3)->Arg(6)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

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
