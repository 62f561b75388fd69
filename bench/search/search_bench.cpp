// Full-text search over the whole practice: the first page of hits with their snippets, as the
// search window shows it after a pause in typing, and the count of all hits, each beside the
// same MATCH text run straight on the FTS5 tables. Run it on a practice of 10,000 and one of
// 100,000 patients (gen-practice OUT.sqlite 10000 100000, then make-db reindex) to see how each
// grows.
// Run: QUORVALE_BENCH_DB=/path/practice.sqlite search_bench  (the file needs the index:
// make-db reindex, or one start of the program).
// With --index-build COPY.sqlite it instead builds the index on that file (a copy of the
// practice without it) once, timed, and prints how much the file grew.
#include "core/fulltextquery.h"
#include "data/fulltextindex.h"
#include "data/fulltextsearch.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

sqlite3* db = nullptr;

// What the window does after a pause in typing: reads a page of 200 hits and cuts the snippets
// of the rows on the screen.
void firstPage(benchmark::State& state, const char* typed)
{
    constexpr int kShownRows = 25;
    qint64 hits = 0;
    for (auto _ : state) {
        data::FullTextSearch search(db, QString::fromUtf8(typed));
        const QList<data::FullTextHit> page = search.next(200);
        for (qsizetype row = 0; row < std::min<qsizetype>(page.size(), kShownRows); ++row)
            benchmark::DoNotOptimize(core::fullTextSnippet(page.at(row).texts, search.typed()));
        hits = page.size();
    }
    state.counters["hits"] = double(hits);
}

void countAll(benchmark::State& state, const char* typed)
{
    qint64 count = 0;
    for (auto _ : state) {
        data::FullTextSearch search(db, QString::fromUtf8(typed));
        count = search.count();
    }
    state.counters["hits"] = double(count);
}

// The reference: the same MATCH text straight on both FTS5 tables through the bare SQLite API.
// Returns the rows read, or with `sum` the sum of their first column (the counts).
qint64 direct(const char* const (&sql)[2], const char* typed, bool sum)
{
    const QByteArray expression = core::fullTextExpression(QString::fromUtf8(typed)).toUtf8();
    qint64 total = 0;
    for (const char* text : sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, text, -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, expression.constData(), int(expression.size()), SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW)
            total += sum ? sqlite3_column_int64(statement, 0) : 1;
        sqlite3_finalize(statement);
    }
    return total;
}

const char* const kDirectPage[] = {
    "SELECT rowid FROM fdata_fts WHERE fdata_fts MATCH ?1 ORDER BY rowid DESC LIMIT 200",
    "SELECT rowid FROM fmain_fts WHERE fmain_fts MATCH ?1 ORDER BY rowid DESC LIMIT 200"};
const char* const kDirectCount[] = {"SELECT count(*) FROM fdata_fts WHERE fdata_fts MATCH ?1",
                                    "SELECT count(*) FROM fmain_fts WHERE fmain_fts MATCH ?1"};

void directFirstPage(benchmark::State& state, const char* typed)
{
    qint64 rows = 0;
    for (auto _ : state)
        rows = direct(kDirectPage, typed, false);
    state.counters["rows"] = double(rows);
}

void directCount(benchmark::State& state, const char* typed)
{
    qint64 count = 0;
    for (auto _ : state)
        count = direct(kDirectCount, typed, true);
    state.counters["hits"] = double(count);
}

int buildOnce(const char* path)
{
    const qint64 before = QFileInfo(QString::fromLocal8Bit(path)).size();
    if (sqlite3_open(path, &db) != SQLITE_OK)
        return 1;
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    data::fulltext::buildIndex(db);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = timer.elapsed() / 1000.0;
    sqlite3_close(db);
    const qint64 after = QFileInfo(QString::fromLocal8Bit(path)).size();
    std::printf("index built in %.1f s; file %.0f MB -> %.0f MB (+%.0f %%)\n", seconds, before / 1e6, after / 1e6,
                100.0 * double(after - before) / double(before));
    return 0;
}

}  // namespace

// Every query kind four ways: the window's first page and the bare FTS5 query for the same
// page, then the count of all hits and the bare FTS5 count.
#define QUERY_KIND(name, typed)                                                   \
    BENCHMARK_CAPTURE(firstPage, name, typed)->Unit(benchmark::kMillisecond);       \
    BENCHMARK_CAPTURE(directFirstPage, name, typed)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(countAll, name, typed)->Unit(benchmark::kMillisecond);        \
    BENCHMARK_CAPTURE(directCount, name, typed)->Unit(benchmark::kMillisecond)

QUERY_KIND(one_word_prefix, "гипертроф");
QUERY_KIND(one_word_short_prefix, "фи");
QUERY_KIND(one_word_rare, "перикардиальн");
QUERY_KIND(four_letter_prefix_of_many_words, "гипе");
QUERY_KIND(very_common_word, "левого");
QUERY_KIND(three_words, "гипертрофия левого желудочка");
QUERY_KIND(three_words_apart, "фибрилляция апиксабан креатинин");
QUERY_KIND(two_common_words_never_together, "фибрилляция апиксабан");
QUERY_KIND(phrase, "\"стеноз внутренней сонной\"");

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--index-build") == 0)
        return buildOnce(argv[2]);
    const QByteArray path = qgetenv("QUORVALE_BENCH_DB");
    if (path.isEmpty()) {
        std::printf("QUORVALE_BENCH_DB is not set: make a practice with gen-practice first\n");
        return 0;
    }
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || !data::fulltext::hasIndex(db)) {
        std::printf("%s has no search index: run make-db reindex on it first\n", path.constData());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    sqlite3_close(db);
    return 0;
}
