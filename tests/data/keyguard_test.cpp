// Another program putting a row over another row's key: refused, so that the search index,
// the statistics summary and the change history, all kept by triggers, stay in step.
#include "testdb.h"

#include "data/datamodule.h"
#include "data/fulltextindex.h"
#include "data/historystore.h"
#include "data/keyguard.h"
#include "data/statisticssummary.h"
#include "widgets/messageservice.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The sqlite3 shell, a program of its own, with SQLite's defaults (recursive triggers off).
struct ShellRun {
    // ok is true only when the shell ended normally with exit code 0; errors keeps its standard
    // error, where the refusal message is looked for.
    bool ok = false;
    QString errors;
};

// Runs the sqlite3 shell on the file with one SQL text, waiting up to 30 seconds; -bail makes the
// shell stop at the first failing statement and exit with a nonzero code, so a refused statement
// shows as ok false.
ShellRun shell(const QString& db, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db, sql});
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, QString::fromUtf8(p.readAllStandardError())};
}

TEST(KeyGuard, RowsPutOverAnotherRowsKeyAreRefusedAndEveryTriggerKeptTableStaysInStep)
{
    TestDb db;
    // Two cards with keys 1 and 2 and two diary records with number1 10 and 20, so that the cases
    // below can aim at keys already taken.
    db.exec(QStringLiteral(
        "insert into fmain (number, fam, ds_main, data_input, sex) values (1, 'Иванова', 'гипертоническая болезнь', '2024-01-01', 'ж'),"
        " (2, 'Петров', 'ИБС', '2024-02-01', 'м');"
        "insert into fdata (number, number1, dateinvest, type1, text1) values (1, 10, '2024-01-01', 'advice', 'жалобы на одышку'),"
        " (2, 20, '2024-02-01', 'ecg', 'фибрилляция предсердий')"));
    widgets::ScriptedMessageService messages;
    TdmDoctor dm{messages};
    dm.connectTo(db.path());
    // The search index and the statistics summary are built in one transaction before the change
    // history and the key guard are made.
    dm.myFDConnection1.startTransaction();
    data::fulltext::buildIndex(dm.myFDConnection1.handle());
    data::statsummary::build(dm.myFDConnection1.handle());
    dm.myFDConnection1.commit();
    ASSERT_TRUE(data::ensureChangeHistory(dm.myFDConnection1));
    ASSERT_TRUE(data::ensureKeyGuard(dm.myFDConnection1));
    EXPECT_FALSE(data::ensureKeyGuard(dm.myFDConnection1));  // made once

    // Each case is run by the shell and is either refused or accepted: the first four put a row
    // over the taken keys 10, 2, 1 and 10, while the last three use the free key 30, then 31, or
    // keep the key.
    const struct {
        const char* sql;
        bool accepted;
    } cases[] = {
        {"insert or replace into fdata (number, number1, dateinvest, type1, text1) values (1, 10, '2025-03-01', 'ecg', 'новый текст')", false},
        {"replace into fmain (number, fam, data_input) values (2, 'Сидоров', '2025-01-01')", false},
        {"update or replace fmain set number = 1 where number = 2", false},
        {"update or replace fdata set number1 = 10 where number1 = 20", false},
        {"insert into fdata (number, number1, text1) values (2, 20, 'дубль')", false},  // refused before the guard too
        {"insert or replace into fdata (number, number1, dateinvest, type1, text1) values (2, 30, '2025-04-01', 'ecg', 'рентген')", true},
        {"update or replace fdata set number1 = 31 where number1 = 30", true},
        {"update fmain set fam = 'Петрова' where number = 2", true},
    };
    for (const auto& c : cases) {
        const ShellRun run = shell(db.path(), QString::fromUtf8(c.sql));
        EXPECT_EQ(run.ok, c.accepted) << c.sql << ": " << run.errors.toStdString();
        // A refused statement with replace must carry the guard's message; the plain duplicate
        // insert is left out because the key constraint refuses it by itself.
        if (!c.accepted && QString::fromUtf8(c.sql).contains(QLatin1String("replace")))
            EXPECT_TRUE(run.errors.contains(QStringLiteral("Номер уже занят другой записью"))) << run.errors.toStdString();
    }

    EXPECT_EQ(db.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    for (const char* fts : {"fmain_fts", "fdata_fts"})  // the index against its rows
        db.exec(QStringLiteral("insert into %1(%1, rank) values ('integrity-check', 1)").arg(QLatin1String(fts)));
    // Record 10 still holds its first text, so the refused insert or replace removed nothing.
    EXPECT_EQ(db.scalar(QStringLiteral("select text1 from fdata where number1 = 10")).toString(), QStringLiteral("жалобы на одышку"));
    // The accepted insert under 30 and its move to 31 leave exactly one index row for its word.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from fdata_fts where fdata_fts match 'рентген'")).toInt(), 1);
    // For each table, the row count minus the sum of n in its _stat summary must be 0, so no
    // statement moved the summary out of step.
    for (const char* table : {"fmain", "fdata"})
        EXPECT_EQ(db.scalar(QStringLiteral("select (select count(*) from %1) - (select sum(n) from %1_stat)").arg(QLatin1String(table))).toInt(), 0)
            << table;
}

}  // namespace
