// The search index built in the background on a practice without it: the start of the main
// window on that file beside the start on an indexed copy, the longest wait of a store made
// while the index is being built (beside the same stores on the indexed copy), and the time
// the whole build takes. One run, figures printed (a build is minutes, not an iteration).
// Run: indexbuild_bench NOINDEX_COPY.sqlite INDEXED_COPY.sqlite  (both are written: copies!)
#include "app/mainwindow.h"
#include "data/connection.h"
#include "data/datamodule.h"
#include "data/fulltextindex.h"
#include "platform/desktop.h"
#include "widgets/filedialogservice.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A program folder whose settings point at the database where it lies.
struct Program {
    QTemporaryDir dir;
    widgets::ScriptedMessageService messages;
    widgets::ScriptedFileDialogService files;
    platform::RecordingDesktop desktop;
    AppContext context;
    TdmDoctor dm{messages};
    explicit Program(const QString& path)
    {
        const QFileInfo db(path);
        QFile ini(dir.filePath(QStringLiteral("Nimbrel.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[System]\nDataBase=%1\nDBCatalog=%2\n").arg(db.fileName(), db.absolutePath()).toUtf8());
        ini.close();
        context.messages = &messages;
        context.files = &files;
        context.desktop = &desktop;
        context.dm = &dm;
    }
};

struct Waits {
    std::vector<double> ms;
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double percentile(double p) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))];
    }
};

// A store as a window makes it: in a transaction, a row read, then its text written, committed.
double storeOnce(data::Connection& c, qint64 record, int version)
{
    QElapsedTimer timer;
    timer.start();
    c.startTransaction();
    data::Statement read(c, QStringLiteral("select text1 from fdata where number1 = ?"));
    read.bind(1, record);
    read.step();
    read.reset();
    c.exec(QStringLiteral("update fdata set test = 'контроль %1' where number1 = %2").arg(version).arg(record));
    c.commit();
    return double(timer.nsecsElapsed()) / 1e6;
}

double startWindow(Program& program, std::unique_ptr<TfmMain>& window)
{
    QElapsedTimer timer;
    timer.start();
    window = std::make_unique<TfmMain>(program.context, program.dir.path());
    window->show();
    QApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

qint64 segments(sqlite3* db, const char* fts)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("select count(distinct segid) from %1_idx").arg(QLatin1String(fts)).toUtf8().constData(), -1,
                       &st, nullptr);
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    if (argc != 3) {
        std::fprintf(stderr, "indexbuild_bench NOINDEX_COPY.sqlite INDEXED_COPY.sqlite (copies: both are written)\n");
        return 0;
    }
    constexpr int kStorePauseMs = 250;  // a store every quarter second: far more than a physician makes

    Program indexed(QString::fromLocal8Bit(argv[2]));
    std::unique_ptr<TfmMain> window;
    const double indexedStart = startWindow(indexed, window);
    Waits quiet;
    for (int i = 0; i < 40; ++i) {
        quiet.ms.push_back(storeOnce(indexed.dm.myFDConnection1, 1 + i * 997, i));
        QThread::msleep(kStorePauseMs);
    }
    window.reset();
    indexed.dm.closeAll();

    Program bare(QString::fromLocal8Bit(argv[1]));
    QElapsedTimer build;
    build.start();
    const double bareStart = startWindow(bare, window);
    Waits during;
    int version = 0;
    // QUORVALE_BENCH_BUILD_LIMIT_S ends the watch early (the build is then stopped).
    const qint64 limitMs = qEnvironmentVariableIntValue("QUORVALE_BENCH_BUILD_LIMIT_S") * 1000LL;
    while (bare.dm.searchIndex.running() && (limitMs == 0 || build.elapsed() < limitMs)) {
        // Records all over the file: behind the build, at it and ahead of it.
        during.ms.push_back(storeOnce(bare.dm.myFDConnection1, 1 + (version * 7919) % 1000000, version));
        ++version;
        QThread::msleep(kStorePauseMs);
        QApplication::processEvents();
        if (version % 40 == 0)
            std::printf("  %s, %.0f s\n", qPrintable(window->lblIndexBuild->text()), build.elapsed() / 1000.0), std::fflush(stdout);
    }
    const double buildSeconds = build.elapsed() / 1000.0;
    const data::SearchIndexWorker::Status status = bare.dm.searchIndex.status();
    std::printf("watched %.1f s: %d %% indexed\n", buildSeconds, status.percent);
    sqlite3* db = bare.dm.myFDConnection1.handle();
    std::printf("main window start: %.0f ms without the index (the build starting), %.0f ms on the indexed copy\n", bareStart,
                indexedStart);
    std::printf("background build: %.1f s, state %d, %s; longest step held the lock %lld ms; segments fdata_fts %lld, fmain_fts %lld\n",
                buildSeconds, int(status.state), qPrintable(status.error), status.longestStepMs, segments(db, "fdata_fts"),
                segments(db, "fmain_fts"));
    std::printf("store (read a row, write it, commit) during the build: %zu stores, median %.1f ms, p99 %.1f ms, longest %.1f ms\n",
                during.ms.size(), during.percentile(0.5), during.percentile(0.99), during.max());
    std::printf("the same store on the indexed copy, no build: median %.1f ms, p99 %.1f ms, longest %.1f ms\n", quiet.percentile(0.5),
                quiet.percentile(0.99), quiet.max());
    window.reset();
    bare.dm.closeAll();
    return 0;
}
