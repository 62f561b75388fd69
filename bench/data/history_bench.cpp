// What the change history costs on a big practice. On two copies of the practice, one with the
// history and one without, it plays a realistic year (every card and every diary record edited
// once, a hundred patients deleted with their records) and reports the size the history adds,
// then times the everyday stores, storing every code list ("Ввод кодов в базу") and a restore.
// Run: QUORVALE_BENCH_DB=/path/practice.sqlite history_bench   (the practice itself is not changed;
// the copies go to QUORVALE_BENCH_TMP or the system's temporary folder)
#include "data/changehistory.h"
#include "data/datamodule.h"
#include "data/historystore.h"
#include "data/patientdiagnoses.h"
#include "data/storing.h"
#include "widgets/messageservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

QString benchDb() { return QString::fromLocal8Bit(qgetenv("QUORVALE_BENCH_DB")); }

struct Copies {
    std::unique_ptr<QTemporaryDir> dir;
    QString with, without;
};
Copies& copies()
{
    static Copies c;
    return c;
}

QString copyPath(bool withHistory) { return withHistory ? copies().with : copies().without; }

qint64 scalar(data::Connection& c, const QString& sql)
{
    data::Statement st(c, sql);
    return st.step() ? st.columnInt64(0) : 0;
}

void exec(data::Connection& c, const QString& sql) { c.exec(sql); }

// Plays the year on one copy; returns its file size afterwards in bytes.
qint64 playYear(const QString& path, bool withHistory)
{
    data::Connection c;
    c.open(path);
    exec(c, QStringLiteral("PRAGMA cache_size = -262144"));
    if (withHistory)
        data::ensureChangeHistory(c);
    QElapsedTimer clock;
    clock.start();
    data::inOneTransaction(c, [&] {
        exec(c, QStringLiteral("UPDATE fmain SET conclusion = coalesce(conclusion, '') || ' Контроль через месяц.'"));
        exec(c, QStringLiteral("UPDATE fdata SET text1 = coalesce(text1, '') || ' Рекомендовано наблюдение.'"));
        // A hundred patients spread over the list, deleted as the program deletes: the card,
        // then its records.
        const qint64 patients = scalar(c, QStringLiteral("SELECT count(*) FROM fmain"));
        const qint64 step = std::max<qint64>(1, patients / 100);
        exec(c, QStringLiteral("CREATE TEMP TABLE gone AS SELECT number FROM fmain WHERE rowid % %1 = 0 LIMIT 100").arg(step));
        exec(c, QStringLiteral("DELETE FROM fmain WHERE number IN (SELECT number FROM gone)"));
        exec(c, QStringLiteral("DELETE FROM fdata WHERE number IN (SELECT number FROM gone)"));
    });
    const double seconds = clock.elapsed() / 1000.0;
    const qint64 size = scalar(c, QStringLiteral("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"));
    std::printf("year %s history: %.1f s, file %.1f MB\n", withHistory ? "with" : "without", seconds, size / 1048576.0);
    if (withHistory) {
        std::printf("  history rows: %lld of cards, %lld of records\n",
                    scalar(c, QStringLiteral("SELECT count(*) FROM fmain_history")),
                    scalar(c, QStringLiteral("SELECT count(*) FROM fdata_history")));
    }
    return size;
}

void removeHistory(const QString& path)
{
    data::Connection c;
    c.open(path);
    data::inOneTransaction(c, [&] {
        for (const char* name : {"fmain_history_au", "fmain_history_ad", "fdata_history_au", "fdata_history_ad"})
            exec(c, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(name)));
        exec(c, QStringLiteral("DROP TABLE IF EXISTS fmain_history"));
        exec(c, QStringLiteral("DROP TABLE IF EXISTS fdata_history"));
    });
}

struct Opened {
    widgets::ScriptedMessageService messages;
    TdmDoctor dm{messages};
    explicit Opened(bool withHistory)
    {
        messages.defaultAnswer = true;
        dm.connectTo(copyPath(withHistory));
        dm.fdqMain->open(QStringLiteral("select * from fmain order by data_last desc"));
        dm.fdqData->open(QStringLiteral("select * from fdata order by dateinvest desc"));
    }
};

// One field of the current row changed and stored, as a window stores it (durable commit).
void storeField(data::Dataset& ds, const QString& field, int i)
{
    ds.edit();
    ds.setFieldValue(field, QStringLiteral("Правка %1: текст записи после осмотра, жалоб нет.").arg(i));
    ds.post();
    ds.applyUpdates();
}

// range(0): 0 the card's diagnosis, 1 a diary record's text; range(1): with the history or not.
void BM_Store(benchmark::State& state)
{
    Opened o(state.range(1) != 0);
    const bool card = state.range(0) == 0;
    data::Dataset& ds = card ? *o.dm.fdqMain : *o.dm.fdqData;
    int i = 0;
    for (auto _ : state)
        storeField(ds, card ? QStringLiteral("ds_main") : QStringLiteral("text1"), ++i);
    state.SetLabel(std::string(card ? "card" : "diary record") + (state.range(1) ? ", with history" : ", without history"));
}

// "Ввод кодов в базу" when every patient's code list changes.
void BM_StoreEveryCodeList(benchmark::State& state)
{
    data::Connection c;
    c.open(copyPath(state.range(0) != 0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<data::CodeListChange> changes;
        const auto stored = data::storedDiagnosesAndCodes(c);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            changes.append({it.key(), it.value().codes, QStringLiteral("I%1").arg(round)});
        ++round;
        state.ResumeTiming();
        data::storeCodeLists(c, changes);
        state.counters["code_lists"] = double(changes.size());
    }
    state.SetLabel(state.range(0) ? "with history" : "without history");
}

// A deleted patient with its records brought back (the deletion is not timed).
void BM_RestorePatient(benchmark::State& state)
{
    Opened o(true);
    data::ChangeHistory history(o.dm.myFDConnection1);
    for (auto _ : state) {
        state.PauseTiming();
        o.dm.fdqMain->first();
        const qint64 records = o.dm.fdqData->recordCount();
        o.dm.fdqMain->deleteRecord();
        const qint64 deletion = history.deletedPatients().value(0).deletion;
        state.ResumeTiming();
        history.restoreDeletedPatient(deletion);
        state.counters["records"] = double(records);
        state.PauseTiming();
        o.dm.fdqMain->refresh();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_Store)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StoreEveryCodeList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestorePatient)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (benchDb().isEmpty() || !QFile::exists(benchDb())) {
        std::printf("history_bench: set QUORVALE_BENCH_DB to a generated practice (tools/gen-practice); skipped.\n");
        return 0;
    }
    const QString tmp = QString::fromLocal8Bit(qgetenv("QUORVALE_BENCH_TMP"));
    Copies& c = copies();
    c.dir = std::make_unique<QTemporaryDir>(tmp.isEmpty() ? QTemporaryDir() : QTemporaryDir(tmp + QStringLiteral("/history-XXXXXX")));
    c.with = c.dir->filePath(QStringLiteral("with.sqlite"));
    c.without = c.dir->filePath(QStringLiteral("without.sqlite"));
    if (!QFile::copy(benchDb(), c.with) || !QFile::copy(benchDb(), c.without)) {
        std::printf("history_bench: could not copy the practice to %s\n", qPrintable(c.dir->path()));
        return 1;
    }
    QFile(c.with).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile(c.without).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    try {
        removeHistory(c.without);
        const qint64 before = QFileInfo(c.without).size();
        std::printf("practice %s: %.1f MB\n", qPrintable(benchDb()), before / 1048576.0);
        const qint64 without = playYear(c.without, false);
        const qint64 with = playYear(c.with, true);
        std::printf("the history adds %.1f MB after the year (%.1f%% of the file without it)\n",
                    (with - without) / 1048576.0, 100.0 * double(with - without) / double(without));
    } catch (const std::exception& e) {
        std::printf("history_bench: %s\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
