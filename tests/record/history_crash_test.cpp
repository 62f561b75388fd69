// A power cut right after "Восстановить" in "Удалённые пациенты": a child process restores a
// patient with many diary records and is killed with SIGKILL at moments during and after the
// restore; the file then holds the patient with every record or nothing restored, and passes
// its integrity checks.
#include "record/deletedwindow.h"
#include "record/fixture.h"
#include "data/fulltextindex.h"
#include "data/historystore.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QToolButton>

#include <csignal>
#include <iostream>

namespace {

// The parent sets this only in the child's environment, and the driver test runs only when it is
// set.
const char* const kDriverVariable = "QUORVALE_RESTORE_CRASH_DRIVER";
// Number of diary rows inserted for patient 1; every count checked after a kill must be either
// this many or zero.
constexpr int kRecords = 3000;

class RestoreCrashDriver : public recordtest::RecordTest {};

// Run only as the child of the test below.
TEST_F(RestoreCrashDriver, RestoreAPatientWithManyRecords)
{
    // In an ordinary test run the driver is skipped, because it never returns on its own (see the
    // loop at its end).
    if (!qEnvironmentVariableIsSet(kDriverVariable))
        GTEST_SKIP() << "driven by RestoreCrashTest only";
    // Each line ends with endl, which flushes stdout, so the parent's waitForLine sees it at once.
    const auto say = [](const QString& line) { std::cout << line.toStdString() << std::endl; };
    // The parent takes the path from this "db " line and opens that file after the kill.
    say(QStringLiteral("db ") + dbPath);
    // A recursive CTE counts x from 1 to kRecords, giving one diary row per x for patient 1, with
    // text1 'запись 1', 'запись 2' and so on.
    exec(QStringLiteral("insert into fmain (number, fam, ds_main) values (1, 'Крылова', 'сахарный диабет');"
                        "insert into fdata (number, dateinvest, type1, text1) select 1, '2024-01-01', 'advice', "
                        "'запись ' || x from (with recursive c(x) as (select 1 union all select x + 1 from c where x < %1) "
                        "select x from c)")
             .arg(kRecords));
    openData(1);
    dm->myFDConnection1.startTransaction();
    data::fulltext::buildIndex(dm->myFDConnection1.handle());
    dm->myFDConnection1.commit();
    // The history tables are created before the delete, so the deletion is recorded and the
    // patient can be listed in the deleted window.
    ASSERT_TRUE(data::ensureChangeHistory(dm->myFDConnection1));
    // Answers queued for the prompts that deleteRecord raises.
    messages.answers = {true, true};
    ASSERT_TRUE(dm->fdqMain->deleteRecord());
    TfmDeleted window(context);
    // Printed just before the click; the parent's delays are counted from when it reads this line.
    say(QStringLiteral("restoring"));
    window.tbtnRestore->click();
    // Printed only after the click handler has returned; the -1 run kills the child once it reads
    // this.
    say(QStringLiteral("restored %1").arg(window.restoredPatient()));
    // The child only ends through the parent's SIGKILL and never reaches normal teardown.
    for (;;)
        QThread::msleep(20);
}

// Reads the child's stdout until a line starts with `start`, keeping the path from any "db " line
// on the way. It returns false if the child does not start within 30 s or gives no output for 60
// s.
bool waitForLine(QProcess& child, const QString& start, QString& dbPath)
{
    if (!child.waitForStarted(30000))
        return false;
    for (;;) {
        // Whole lines already buffered are read first, because waitForReadyRead would block while
        // data is pending.
        if (!child.canReadLine() && !child.waitForReadyRead(60000))
            return false;
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("db ")))
                dbPath = line.mid(3);
            if (line.startsWith(start))
                return true;
        }
    }
}

class RestoreCrashTest : public recordtest::RecordTest {};

TEST_F(RestoreCrashTest, AKillDuringOrAfterTheRestoreLeavesAllOrNothing)
{
    // Milliseconds after the click; -1: after the restore said it was done.
    const int delays[] = {0, 3, 10, 30, 60, 120, -1};
    // Sum of the patients found over all runs.
    int restoredRuns = 0;
    for (int delay : delays) {
        SCOPED_TRACE("killed " + std::to_string(delay) + " ms after the click");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kDriverVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // The child is this same binary, filtered to the driver test, and the offscreen platform
        // lets its widgets run without a display.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=RestoreCrashDriver.RestoreAPatientWithManyRecords")});
        QString childDb;
        // For -1 the wait is for "restored", otherwise for "restoring"; with delay 0 the kill
        // follows as soon as the line is read.
        const bool reached = waitForLine(child, delay < 0 ? QStringLiteral("restored") : QStringLiteral("restoring"), childDb);
        if (delay > 0)
            QThread::msleep(ulong(delay));
        ::kill(pid_t(child.processId()), SIGKILL);
        // The kill is sent even when the wait failed, so the child does not outlive the run.
        child.waitForFinished(10000);
        // On a failed wait the child's stderr is printed with the failure.
        ASSERT_TRUE(reached) << child.readAllStandardError().toStdString();
        ASSERT_FALSE(childDb.isEmpty());

        // Points the fixture's helpers at the child's file, so scalar and exec below read that
        // database.
        dbPath = childDb;
        EXPECT_EQ(scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        // FTS5's 'integrity-check' command with rank 1 also compares each index with its content
        // table and raises an error on a mismatch.
        for (const char* fts : {"fmain_fts", "fdata_fts"})
            exec(QStringLiteral("insert into %1(%1, rank) values ('integrity-check', 1)").arg(QLatin1String(fts)));
        // All or nothing: 0 or 1 patient, and the patient count then sets the expected number of
        // diary rows, history entries and full-text matches (0 or kRecords each).
        const int patients = scalar(QStringLiteral("select count(*) from fmain")).toInt();
        ASSERT_LE(patients, 1);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata where number = 1")).toInt(), patients * kRecords);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from fmain_history where kind = 'restored'")).toInt(), patients);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata_history where kind = 'restored'")).toInt(), patients * kRecords);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata_fts where fdata_fts match 'запись'")).toInt(), patients * kRecords);
        // Once the child has reported the restore as done, the restored patient must be in the
        // file.
        if (delay < 0)
            EXPECT_EQ(patients, 1);
        restoredRuns += patients;
        // Deletes the directory holding the child's database, so the next run starts with a fresh
        // file.
        QDir(QFileInfo(childDb).absolutePath()).removeRecursively();
    }
    // The -1 run alone makes this hold whenever its own check passes.
    EXPECT_GE(restoredRuns, 1);
}

}  // namespace
