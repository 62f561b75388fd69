// Comorbidity over a big practice and ICD-11 search over about 35,000 entities.
// Run: QT_QPA_PLATFORM=offscreen QUORVALE_BENCH_DB=/path/practice.sqlite handbooks_bench
// (tools/gen-practice makes the practice; the ICD-11 file is generated in a temporary folder).
#include "data/datamodule.h"
#include "handbooks/comorbidwindow.h"
#include "handbooks/icd11seek.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <random>

namespace {

// An unset QUORVALE_BENCH_DB gives an empty path here, and havePractice treats that the same as a
// file that does not exist.
QString benchDb() { return QString::fromLocal8Bit(qgetenv("QUORVALE_BENCH_DB")); }

// Runs one or more statements through sqlite3_exec. On any failure it prints SQLite's message, or
// a generic one when none came back, and ends the whole process with exit code 1, so a broken
// schema or setup statement stops every benchmark instead of timing nothing.
void execOrDie(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "sqlite error");
        std::exit(1);
    }
}

// Bundles the scripted message service, the data module and the AppContext that windows take.
// `messages` must stay declared before `dm`, because members are built in declaration order and
// `dm` is constructed with it.
struct Program {
    widgets::ScriptedMessageService messages;
    TdmDoctor dm{messages};
    AppContext context;
    explicit Program(const QString& path)
    {
        // The context holds raw pointers into this object, so a Program must outlive every window
        // built from its context.
        context.dm = &dm;
        context.messages = &messages;
        dm.connectTo(path);
        dm.openAll();
    }
};

// Looks the tool button up by object name and clicks it synchronously. A name that matches no
// button makes findChild return null, so the names passed in must match the window's own buttons.
void click(QWidget& window, const char* name) { window.findChild<QToolButton*>(QString::fromLatin1(name))->click(); }

// One analysis of the comorbidity window over every patient, as the physician presses it.
bool havePractice(benchmark::State& state)
{
    // Both an empty path and a missing file mark the benchmark as skipped with a message, so it is
    // listed without timings.
    if (!benchDb().isEmpty() && QFile::exists(benchDb()))
        return true;
    state.SkipWithError("QUORVALE_BENCH_DB names no practice (tools/gen-practice makes one)");
    return false;
}

void comorbidityAnalysis(benchmark::State& state, const char* button)
{
    if (!havePractice(state))
        return;
    // The practice is opened and the window built once, outside the timed loop, so each iteration
    // measures only one button press.
    Program p(benchDb());
    TfmComorbid window(p.context);
    for (auto _ : state)
        click(window, button);
    state.counters["patients"] = p.dm.fdqMain->recordCount();
    state.counters["diseases"] = p.dm.fdqComorbid->recordCount();
    // The scripted service records every message the window raised. The first one becomes the skip
    // reason, so a run that met an error dialog is not read as a valid timing.
    if (!p.messages.shown.isEmpty())
        state.SkipWithError(p.messages.shown.first().text.toStdString().c_str());
}

// The three comorbidity benchmarks differ only in which of the window's buttons is pressed.
void BM_ComorbidityStatistics(benchmark::State& state) { comorbidityAnalysis(state, "tbtnCodes"); }
void BM_ComorbidityChapterCounts(benchmark::State& state) { comorbidityAnalysis(state, "tbtnAnalysis"); }
void BM_ComorbidityChosen(benchmark::State& state) { comorbidityAnalysis(state, "tbtSelect"); }

// "Ввод кодов в базу" and "Выход": every patient's codes written and stored in one transaction,
// on a copy of the practice whose codes all differ from what the analysis writes.
void BM_ComorbidityWriteAndStoreCodes(benchmark::State& state)
{
    if (!havePractice(state))
        return;
    // The copy lives in a temporary folder removed when the function returns, so the practice
    // named by the variable is never written.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("practice.sqlite"));
    QFile::copy(benchDb(), copy);
    double walk = 0;
    double store = 0;
    for (auto _ : state) {
        // Untimed reset on a separate connection, closed before Program opens the file: every
        // patient's icd10s is set to 'X', so each pass's write has a change to store for every
        // patient.
        state.PauseTiming();
        {
            sqlite3* db = nullptr;
            sqlite3_open(copy.toUtf8().constData(), &db);
            execOrDie(db, QStringLiteral("update fmain set icd10s = 'X'"));
            sqlite3_close(db);
        }
        // A fresh Program and window each pass, so nothing opened or held by the previous pass
        // carries over.
        auto p = std::make_unique<Program>(copy);
        auto window = std::make_unique<TfmComorbid>(p->context);
        state.ResumeTiming();
        // A second clock splits the timed part in two: restart returns the walk time and starts
        // again, and elapsed after done gives the store time.
        QElapsedTimer clock;
        clock.start();
        click(*window, "tbtnAdCodes");
        walk += double(clock.restart());
        window->done(QDialog::Accepted);
        store += double(clock.elapsed());
        state.PauseTiming();
        // A shown message or changes still pending in fdqMain after done mean the store did not go
        // through.
        if (!p->messages.shown.isEmpty() || p->dm.fdqMain->hasPendingChanges())
            state.SkipWithError("codes not stored");
        // The window goes first because it holds pointers into p's context. Both are destroyed
        // while timing is paused.
        window.reset();
        p.reset();
        state.ResumeTiming();
    }
    // Where the time goes: the walk writing the codes into the list, and the store on leaving.
    state.counters["walk_ms"] = walk / double(state.iterations());
    state.counters["store_ms"] = store / double(state.iterations());
}

// A full-size ICD-11: chapters and blocks are not searched, so only the flat list is filled.
QString makeIcd11(const QString& dir, int entities)
{
    const QString path = dir + QStringLiteral("/icd11.sqlite");
    // The whole schema from the source tree is run, but only icd113 is filled below.
    QFile schema(QStringLiteral(QUORVALE_SOURCE_DIR "/resources/db/schema.sql"));
    schema.open(QIODevice::ReadOnly);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    execOrDie(db, QString::fromUtf8(schema.readAll()));
    const QStringList words = {
        QStringLiteral("стенокардия"), QStringLiteral("болезнь"),     QStringLiteral("хроническая"),
        QStringLiteral("острый"),      QStringLiteral("инфаркт"),     QStringLiteral("миокарда"),
        QStringLiteral("гипертензия"), QStringLiteral("сердца"),      QStringLiteral("почек"),
        QStringLiteral("недостаточность"), QStringLiteral("Синдром"), QStringLiteral("Нарушение"),
        QStringLiteral("ритма"),       QStringLiteral("уточненная"),  QStringLiteral("неуточненная"),
        QStringLiteral("другая"),      QStringLiteral("вызванная"),   QStringLiteral("бактериальная"),
        QStringLiteral("вирусная"),    QStringLiteral("легких"),      QStringLiteral("печени"),
        QStringLiteral("Паркинсона"),  QStringLiteral("д'Эрелля"),    QStringLiteral("Крона"),
    };
    // A fixed seed makes every run build the same codes and titles, so the found counts stay
    // comparable between runs.
    std::mt19937 random(11);
    // All 35,000 inserts go in one transaction, so the file is committed once rather than once per
    // row.
    execOrDie(db, QStringLiteral("BEGIN"));
    sqlite3_stmt* insert = nullptr;
    // One prepared statement is reused: each row is bound, stepped and reset. SQLITE_TRANSIENT has
    // SQLite copy the bytes, since `c` and `t` die at the end of each pass.
    sqlite3_prepare_v2(db, "insert into icd113 (code, title) values (?, ?)", -1, &insert, nullptr);
    const QString letters = QStringLiteral("ABCDEFGHJKLMN");
    for (int i = 0; i < entities; ++i) {
        // Zero to three dashes and a space, then 3 to 8 words, each followed by a space. With 2
        // dashes and 3 words this gives "-- w1 w2 w3 ", which trimmed turns into "-- w1 w2 w3".
        QString title = QString(QLatin1Char('-')).repeated(int(random() % 4)) + QLatin1Char(' ');
        for (int w = 3 + int(random() % 6); w > 0; --w)
            title += words[int(random() % words.size())] + QLatin1Char(' ');
        // A digit 1 to 9, one of 13 letters, two zero-padded digits and, half the time, a dot and
        // one more digit, e.g. "3C07" or "3C07.5". Codes may repeat.
        const QString code = QString::number(1 + random() % 9) + letters[int(random() % letters.size())]
                             + QString::number(random() % 100).rightJustified(2, QLatin1Char('0'))
                             + (random() % 2 ? QStringLiteral(".%1").arg(random() % 10) : QString());
        const QByteArray c = code.toUtf8();
        const QByteArray t = title.trimmed().toUtf8();
        sqlite3_bind_text(insert, 1, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    execOrDie(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
    return path;
}

void BM_Icd11Search(benchmark::State& state, const QString& title, const QString& code)
{
    // Each captured case builds its own 35,000-entity file before the loop, so generation is never
    // timed.
    QTemporaryDir dir;
    Program p(makeIcd11(dir.path(), 35000));
    TfmICD11seek search(p.context);
    // An empty QString leaves that field blank, so each case searches by title alone or by code
    // alone.
    search.findChild<QLineEdit*>(QStringLiteral("edQuery"))->setText(title);
    search.findChild<QLineEdit*>(QStringLiteral("edCode"))->setText(code);
    qint64 found = 0;
    for (auto _ : state) {
        search.search();
        // Only the last pass's record count is reported, as the "found" counter.
        found = p.dm.fdqICD113->recordCount();
    }
    state.counters["entities"] = 35000;
    state.counters["found"] = double(found);
    if (!p.messages.shown.isEmpty())
        state.SkipWithError("search failed");
}

}  // namespace

BENCHMARK(BM_ComorbidityStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComorbidityChapterCounts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComorbidityChosen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ComorbidityWriteAndStoreCodes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_Icd11Search, ste, QStringLiteral("сте"), QString())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Icd11Search, Bol_capital, QStringLiteral("Бол"), QString())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Icd11Search, rare_word, QStringLiteral("крон"), QString())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Icd11Search, code_part, QString(), QStringLiteral("a1"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Icd11Search, nothing_found, QStringLiteral("щщщ"), QString())->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The application object is made before any widget exists. It takes Qt's own command-line
    // options out of argc and argv before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
