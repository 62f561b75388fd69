// The change history kept by triggers in the file, and the restores from it.
#include "testdb.h"

#include "data/changehistory.h"
#include "data/datamodule.h"
#include "data/fulltextindex.h"
#include "data/historystore.h"
#include "data/queryconnection.h"
#include "support/faultvfs.h"
#include "widgets/messageservice.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using data::ChangeHistory;
using data::HistoryTable;

namespace {

// Two patients: the first with diary records 10 and 11, the second with record 20. These numbers
// are the keys the history and restore tests refer to. The first patient's icd10s and data_last
// are the derived columns that later checks expect to be left untouched.
const QString kPatientWithRecords = QStringLiteral(
    "insert into fmain (number, fam, ds_main, icd10s, data_last) values (1, 'Иванова', 'гипертоническая болезнь II стадии', 'I11', '2024-01-01'),"
    " (2, 'Петров', 'ИБС', null, '2024-02-01');"
    "insert into fdata (number, number1, dateinvest, type1, text1, p1) values (1, 10, '2024-01-01', 'advice', 'жалобы на одышку', 140),"
    " (1, 11, '2024-01-05', 'ecg', 'ритм синусовый', null), (2, 20, '2024-02-01', 'ecg', 'фибрилляция предсердий', null)");

// The program's data module over a file with the rows above, the search index and the history.
struct Practice {
    TestDb db;
    widgets::ScriptedMessageService messages;
    // The data module is built over the scripted message service, so its confirmations are
    // answered from messages.answers.
    TdmDoctor dm{messages};

    // The order matters. Rows are written before the data module connects, and the full-text index
    // is built over them in its own transaction. The history triggers are installed next, and only
    // then are the datasets opened.
    Practice()
    {
        db.exec(kPatientWithRecords);
        dm.connectTo(db.path());
        sqlite3* handle = dm.myFDConnection1.handle();
        dm.myFDConnection1.startTransaction();
        data::fulltext::buildIndex(handle);
        dm.myFDConnection1.commit();
        // A fresh test file has no history yet, so installing it reports true.
        EXPECT_TRUE(data::ensureChangeHistory(dm.myFDConnection1));
        dm.openAll();
    }
    ChangeHistory history() { return ChangeHistory(dm.myFDConnection1); }
    int count(const QString& sql) const { return db.scalar(sql).toInt(); }
    QString text(const QString& sql) const { return db.scalar(sql).toString(); }
    // Both integrity checks: the file's and the full-text index's against its tables.
    void expectSound() const
    {
        EXPECT_EQ(text(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        // The FTS5 integrity-check command fails when an index disagrees with its table, and the
        // exec then fails the test.
        for (const char* fts : {"fmain_fts", "fdata_fts"})
            EXPECT_NO_FATAL_FAILURE(db.exec(QStringLiteral("insert into %1(%1, rank) values ('integrity-check', 1)").arg(QLatin1String(fts))));
    }
    int found(const QString& fts, const QString& word) const
    {
        return count(QStringLiteral("select count(*) from %1 where %1 match '%2'").arg(fts, word));
    }
    void deletePatient(qint64 number)
    {
        // Deleting asks for confirmation first; one yes is queued so the delete goes ahead.
        messages.answers = {true};
        ASSERT_TRUE(dm.fdqMain->locate(QStringLiteral("number"), number));
        ASSERT_TRUE(dm.fdqMain->deleteRecord());
    }
};

struct TriggerCase {
    const char* name;
    const char* change;  // SQL run by another connection, as the sqlite3 shell would
    const char* history;  // what the history then holds, one row per line
};

// kind|key|fields|the values kept, newest last
const TriggerCase kTriggerCases[] = {
    {"a diagnosis edited", "update fmain set ds_main = 'ИБС' where number = 1",
     "changed|1|ds_main|гипертоническая болезнь II стадии"},
    {"two fields in one update", "update fmain set fam = 'Смирнова', age = 60 where number = 1",
     "changed|1|fam,age|Иванова,"},
    {"derived columns alone are no change", "update fmain set icd10s = 'I10', data_last = '2025-01-01' where number = 1", ""},
    {"the same value again is no change", "update fmain set ds_main = ds_main, fam = 'Иванова' where number = 1", ""},
    {"a diary text edited", "update fdata set text1 = 'без жалоб' where number1 = 10", "changed|10|text1|жалобы на одышку"},
    {"a value cleared", "update fdata set p1 = null where number1 = 10", "changed|10|p1|140"},
    {"a diary record deleted alone", "delete from fdata where number1 = 11", "deleted|11||ритм синусовый"},
    {"a patient deleted before its records", "delete from fmain where number = 2; delete from fdata where number = 2",
     "deleted|2||ИБС\ndeleted|20|with|фибрилляция предсердий"},
};

// Renders both history tables as "kind|key|fields|value" lines, patients first and then records,
// each in insertion order. A patient row shows its kept diagnosis, or else surname and age joined
// by a comma, so a kept fam with a null age shows as "Иванова,". A record deleted with its patient
// shows "with" in place of its fields.
QString historyLines(const TestDb& db)
{
    QStringList lines;
    const auto patients = db.rows(QStringLiteral("select kind, number, fields, coalesce(ds_main, fam || ',' || coalesce(age, '')) "
                                                 "from fmain_history order by id"));
    for (const QVariantList& r : patients)
        lines << QStringLiteral("%1|%2|%3|%4").arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString());
    const auto records = db.rows(QStringLiteral("select kind, number1, case when deleted_with is not null then 'with' else fields end, "
                                                "coalesce(text1, p1) from fdata_history order by id"));
    for (const QVariantList& r : records)
        lines << QStringLiteral("%1|%2|%3|%4").arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString());
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Each case gets a fresh file. Touching only icd10s and data_last, or writing values equal to the
// old ones, keeps nothing. An update keeps the old values of just the changed fields. Deleting a
// patient keeps its row first, then its records' rows marked as deleted with it.
TEST(ChangeHistoryTest, TriggersKeepWhatEachChangeReplaced)
{
    for (const TriggerCase& c : kTriggerCases) {
        SCOPED_TRACE(c.name);
        Practice p;
        p.db.exec(QString::fromUtf8(c.change));
        EXPECT_EQ(historyLines(p.db), QString::fromUtf8(c.history));
        // When a row was kept, its stamp must parse as "yyyy-MM-dd HH:mm:ss"; an empty expected
        // history means there is no stamp to check.
        if (*c.history) {
            const QString stamp = p.text(QStringLiteral("select changed_at from (select changed_at from fmain_history union all "
                                                         "select changed_at from fdata_history) limit 1"));
            EXPECT_TRUE(QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()) << stamp.toStdString();
        }
    }
}

TEST(ChangeHistoryTest, AnOlderFileGetsTheHistoryOnceAndANewOneHasIt)
{
    Practice p;
    // The history was installed when the fixture was built, so a second call creates nothing and
    // reports false.
    EXPECT_FALSE(data::ensureChangeHistory(p.dm.myFDConnection1));
    EXPECT_TRUE(data::history::hasHistory(p.dm.myFDConnection1.handle()));
    // Dropping a single trigger is enough to make hasHistory false. ensureChangeHistory then
    // recreates what is gone, and the next update keeps exactly one row.
    p.db.exec(QStringLiteral("drop trigger fdata_history_au"));
    EXPECT_FALSE(data::history::hasHistory(p.dm.myFDConnection1.handle()));
    EXPECT_TRUE(data::ensureChangeHistory(p.dm.myFDConnection1));  // what is missing is made again
    p.db.exec(QStringLiteral("update fdata set text1 = 'x' where number1 = 10"));
    EXPECT_EQ(p.count(QStringLiteral("select count(*) from fdata_history")), 1);
}

TEST(ChangeHistoryTest, TheFreeQueryCannotChangeAnythingSoNothingIsKept)
{
    Practice p;
    data::QueryConnection query;
    query.open(p.db.path());
    for (const char* sql : {"update fmain set ds_main = 'x'", "delete from fdata", "delete from fmain_history"}) {
        SCOPED_TRACE(sql);
        // requireReadOnly refuses each statement, the history table included, and the raw
        // connection fails them too, so neither path writes.
        EXPECT_EQ(errorOf([&] { query.requireReadOnly(QString::fromLatin1(sql)); }), data::QueryConnection::refusedText());
        EXPECT_FALSE(errorOf([&] { query.connection().exec(QString::fromLatin1(sql)); }).isEmpty());
    }
    // No history rows and the original diagnosis show that none of the statements reached the
    // file.
    EXPECT_EQ(p.count(QStringLiteral("select count(*) from fmain_history")) + p.count(QStringLiteral("select count(*) from fdata_history")), 0);
    EXPECT_EQ(p.text(QStringLiteral("select ds_main from fmain where number = 1")), QStringLiteral("гипертоническая болезнь II стадии"));
}

TEST(ChangeHistoryTest, AnEarlierVersionIsRestoredAsANewChangeAndFoundAgain)
{
    Practice p;
    data::Dataset& patients = *p.dm.fdqMain;
    ASSERT_TRUE(patients.locate(QStringLiteral("number"), 1));
    // Two edits, each applied at once, give two events: the first kept stage II and the second
    // kept stage III.
    for (const char* diagnosis : {"гипертоническая болезнь III стадии", "ИБС стенокардия"}) {
        patients.edit();
        patients.setFieldValue(QStringLiteral("ds_main"), QString::fromUtf8(diagnosis));
        patients.post();
        patients.applyUpdates();
    }
    ChangeHistory history = p.history();
    // versionsOf gets the current row and its events newest first, so version 0 holds stage III
    // and version 1 holds stage II with the rest of the row.
    const auto versions = core::versionsOf(history.current(HistoryTable::Patients, 1), history.events(HistoryTable::Patients, 1));
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0].before->value(QStringLiteral("ds_main")).toString(), QStringLiteral("гипертоническая болезнь III стадии"));
    EXPECT_EQ(versions[1].before->value(QStringLiteral("ds_main")).toString(), QStringLiteral("гипертоническая болезнь II стадии"));
    EXPECT_EQ(versions[1].before->value(QStringLiteral("fam")).toString(), QStringLiteral("Иванова"));

    // Restoring writes the old values back as a new change, so the history gains a "restored" row
    // keeping the replaced "ИБС стенокардия".
    EXPECT_TRUE(history.restoreVersion(HistoryTable::Patients, 1, *versions[1].before));
    EXPECT_EQ(p.text(QStringLiteral("select ds_main from fmain where number = 1")), QStringLiteral("гипертоническая болезнь II стадии"));
    EXPECT_EQ(p.text(QStringLiteral("select kind || ':' || ds_main from fmain_history order by id desc limit 1")),
              QStringLiteral("restored:ИБС стенокардия"));
    EXPECT_EQ(p.text(QStringLiteral("select icd10s from fmain where number = 1")), QStringLiteral("I11"));  // derived: left
    // The same values are already current, so nothing is written and false comes back.
    EXPECT_FALSE(history.restoreVersion(HistoryTable::Patients, 1, *versions[1].before));  // already current
    // The search index follows the restore: the old word is found again and the replaced one is
    // gone.
    EXPECT_EQ(p.found(QStringLiteral("fmain_fts"), QStringLiteral("стадии")), 1);
    EXPECT_EQ(p.found(QStringLiteral("fmain_fts"), QStringLiteral("стенокардия")), 0);
    p.expectSound();
}

TEST(ChangeHistoryTest, ADeletedPatientComesBackWithEveryRecordUnderTheSameNumbers)
{
    Practice p;
    // Record 11 goes on its own before the patient, so it must not come back with the patient.
    p.db.exec(QStringLiteral("delete from fdata where number1 = 11"));  // deleted alone, before
    p.deletePatient(1);
    EXPECT_EQ(p.count(QStringLiteral("select count(*) from fmain where number = 1")), 0);
    ChangeHistory history = p.history();
    const auto deleted = history.deletedPatients();
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0].key, 1);
    // Only record 10 went with the patient, so one record is counted; nobody has reused number 1,
    // so it is not taken.
    EXPECT_EQ(deleted[0].records, 1);
    EXPECT_FALSE(deleted[0].numberTaken);
    EXPECT_EQ(deleted[0].values.value(QStringLiteral("fam")).toString(), QStringLiteral("Иванова"));
    EXPECT_EQ(p.found(QStringLiteral("fdata_fts"), QStringLiteral("одышку")), 0);

    // The patient comes back under number 1, with its derived columns as they were and its record
    // under its own number.
    EXPECT_EQ(history.restoreDeletedPatient(deleted[0].deletion), 1);
    EXPECT_EQ(p.db.rows(QStringLiteral("select number, fam, ds_main, icd10s, data_last from fmain where number = 1")),
              (QList<QVariantList>{{1, QStringLiteral("Иванова"), QStringLiteral("гипертоническая болезнь II стадии"),
                                    QStringLiteral("I11"), QStringLiteral("2024-01-01")}}));
    EXPECT_EQ(p.db.rows(QStringLiteral("select number1, number, text1, p1 from fdata where number = 1")),
              (QList<QVariantList>{{10, 1, QStringLiteral("жалобы на одышку"), 140}}));
    EXPECT_EQ(p.found(QStringLiteral("fdata_fts"), QStringLiteral("одышку")), 1);
    EXPECT_EQ(p.found(QStringLiteral("fmain_fts"), QStringLiteral("гипертоническая")), 1);
    EXPECT_TRUE(history.deletedPatients().isEmpty());
    // The deletion was already undone, so a second restore of it raises an error.
    EXPECT_EQ(errorOf([&] { history.restoreDeletedPatient(deleted[0].deletion); }), QStringLiteral("Этот пациент уже восстановлен"));

    // The record deleted alone comes back from the diary's history, not with the patient.
    const auto alone = history.deletedRecordsOf(1);
    // deletedRecordsOf lists only the records deleted on their own; once record 11 is restored,
    // the list is empty.
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone[0].key, 11);
    history.restoreDeletedRecord(alone[0].deletion);
    EXPECT_EQ(p.text(QStringLiteral("select text1 from fdata where number1 = 11")), QStringLiteral("ритм синусовый"));
    EXPECT_TRUE(history.deletedRecordsOf(1).isEmpty());
    p.expectSound();
}

TEST(ChangeHistoryTest, ANumberTakenAgainIsRefusedAndNothingChanges)
{
    Practice p;
    p.deletePatient(2);
    // Without AUTOINCREMENT SQLite gives the highest number out again; another program may
    // store a record under any number.
    p.db.exec(QStringLiteral("insert into fmain (fam) values ('Новиков'); insert into fdata (number, number1, text1) values (1, 20, 'новая')"));
    // After patient 2 is deleted, the highest number left is 1, so the new row gets 2; the record
    // inserted beside it takes diary number 20.
    ASSERT_EQ(p.count(QStringLiteral("select number from fmain where fam = 'Новиков'")), 2);
    ChangeHistory history = p.history();
    const auto deleted = history.deletedPatients();
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_TRUE(deleted[0].numberTaken);
    const QString before = historyLines(p.db);
    // The patient number is checked first. Once it is freed, the diary numbers are checked next.
    // Each refusal leaves the history lines and the patient table as they were.
    EXPECT_EQ(errorOf([&] { history.restoreDeletedPatient(deleted[0].deletion); }),
              QStringLiteral("Номер пациента 2 уже занят другим пациентом: восстановить под прежним номером нельзя, ничего не изменено."));
    p.db.exec(QStringLiteral("update fmain set number = 3 where fam = 'Новиков'"));  // the patient's number is free again
    EXPECT_EQ(errorOf([&] { history.restoreDeletedPatient(deleted[0].deletion); }),
              QStringLiteral("Номера записей дневника 20 уже заняты другими записями: пациент не восстановлен, ничего не изменено."));
    EXPECT_EQ(historyLines(p.db), before);
    EXPECT_EQ(p.count(QStringLiteral("select count(*) from fmain where number = 2")), 0);
    // A record of a deleted patient waits for its patient.
    p.db.exec(QStringLiteral("delete from fdata where number1 = 20"));
    // Deleting record 20 on its own puts it in the history under patient 2, who is deleted, so
    // restoring the record is refused until the patient is back.
    const auto records = history.deletedRecordsOf(2);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(errorOf([&] { history.restoreDeletedRecord(records[0].deletion); }),
              QStringLiteral("Пациент этой записи удалён: сначала верните его в окне «Удалённые пациенты»."));
}

// A store that fails leaves neither the change nor its history; the retry stores both once.
TEST(ChangeHistoryTest, AFailedStoreKeepsDataAndHistoryTogether)
{
    // Inside this scope, faultvfs::arm can make a chosen file operation fail at a chosen step with
    // a chosen SQLite code.
    faultvfs::Scope vfs;
    Practice p;
    // With no busy timeout, an injected SQLITE_BUSY fails the store at once instead of being
    // waited out.
    p.dm.myFDConnection1.setBusyTimeout(0);
    data::Dataset& patients = *p.dm.fdqMain;
    ASSERT_TRUE(patients.locate(QStringLiteral("number"), 1));
    // Three faults: a full disk on write, an I/O error on sync and a busy lock.
    const struct {
        faultvfs::Op op;
        int error;
    } faults[] = {{faultvfs::Op::Write, SQLITE_FULL}, {faultvfs::Op::Sync, SQLITE_IOERR}, {faultvfs::Op::Lock, SQLITE_BUSY}};
    int stored = 0;
    for (const auto& fault : faults) {
        // Each step arms the fault one operation later. The loop ends at the first step the fault
        // no longer strikes, because the whole store then ran within that many operations. So
        // every point where one store can fail is tried, up to 19.
        for (int step = 1; step < 20; ++step) {
            SCOPED_TRACE(QStringLiteral("op %1 step %2").arg(int(fault.op)).arg(step).toStdString());
            const QString diagnosis = QStringLiteral("диагноз %1-%2").arg(int(fault.op)).arg(step);
            patients.edit();
            patients.setFieldValue(QStringLiteral("ds_main"), diagnosis);
            patients.post();
            faultvfs::arm(fault.op, step, fault.error);
            const QString error = errorOf([&] { patients.applyUpdates(); });
            const bool struck = faultvfs::struck();
            faultvfs::disarm();
            // Whatever reached the file, the change and its history row are both there or both
            // absent, and the retry must then succeed.
            if (!error.isEmpty()) {
                // Whatever reached the file, the change and its history row came together.
                const bool changeStored = p.text(QStringLiteral("select ds_main from fmain where number = 1")) == diagnosis;
                EXPECT_EQ(p.count(QStringLiteral("select count(*) from fmain_history")), stored + (changeStored ? 1 : 0));
                EXPECT_TRUE(errorOf([&] { patients.applyUpdates(); }).isEmpty());  // the retry
            }
            // Stored at once or after a retry, each step adds exactly one history row.
            ++stored;
            EXPECT_EQ(p.text(QStringLiteral("select ds_main from fmain where number = 1")), diagnosis);
            ASSERT_EQ(p.count(QStringLiteral("select count(*) from fmain_history")), stored);
            if (!struck)
                break;
        }
    }
    // A restore that fails restores nothing and can be repeated.
    p.deletePatient(1);
    const qint64 deletion = p.history().deletedPatients().value(0).deletion;
    // Failing the first sync makes the restore fail: neither the patient nor its records appear. A
    // repeat then succeeds and brings back both records, since none was deleted on its own here.
    faultvfs::arm(faultvfs::Op::Sync, 1, SQLITE_IOERR);
    EXPECT_FALSE(errorOf([&] { p.history().restoreDeletedPatient(deletion); }).isEmpty());
    faultvfs::disarm();
    EXPECT_EQ(p.count(QStringLiteral("select count(*) from fmain where number = 1")), 0);
    EXPECT_EQ(p.count(QStringLiteral("select count(*) from fdata where number = 1")), 0);
    EXPECT_EQ(p.history().restoreDeletedPatient(deletion), 1);
    EXPECT_EQ(p.count(QStringLiteral("select count(*) from fdata where number = 1")), 2);
    p.expectSound();
}
