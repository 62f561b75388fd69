/*
 * Tests the TdmDoctor data module wired to a TestDb file and a scripted message service. It covers
 * adding a patient with a first diary record, deleting with a confirmation, the diary restricted
 * to the current patient, per-window transactions, what closing stores, the default drug pair, the
 * opening order, and the state left after failures in connectTo or append. Module builds the stack
 * in a fixed order: optional seed SQL, then the counter-reset hook, then connectTo and openAll.
 * That way seed rows are already in the file when the datasets first read it.
 */
#include "testdb.h"

#include "data/datamodule.h"
#include "widgets/messageservice.h"

#include <gtest/gtest.h>

using data::Dataset;

namespace {

// Members are built in declaration order: the database exists before the module connects to it,
// and messages is constructed before dm, which is built from it.
struct Module {
    TestDb db;
    widgets::ScriptedMessageService messages;
    TdmDoctor dm{messages};
    // Counts onDocumentCounterReset calls; the first test expects one per new patient.
    int counterResets = 0;

    explicit Module(const QString& rows = {})
    {
        if (!rows.isEmpty())
            db.exec(rows);
        // The hook is set before connectTo and openAll, so any reset from then on is counted.
        dm.onDocumentCounterReset = [this] { ++counterResets; };
        dm.connectTo(db.path());
        dm.openAll();
    }
    // Reads through TestDb's own connection, so it sees only what has reached the file.
    int count(const QString& sql) const { return db.scalar(sql).toInt(); }
};

// Two patients: patient 1 has two diary records and card 12; patient 2 has one record, empty name
// parts and birthday, and a null card number.
const QString kTwoPatients = QStringLiteral(
    "insert into fmain (number, fam, name1, name2, birthday, ptnmb, data_last) values"
    " (1, 'Иванов', 'Иван', 'Петрович', '1958-03-14', 12, '2024-01-01'), (2, 'Петров', '', '', '', null, '2024-02-01');"
    "insert into fdata (number, dateinvest, type1, text1) values (1, '2024-01-01', 'advice', 'жалобы'),"
    " (1, '2024-01-02', 'ecg', 'ритм синусовый'), (2, '2024-02-01', 'ecg', 'ФП')");

}  // namespace

TEST(DataModule, NewPatientIsStoredWithItsFirstDiaryRecord)
{
    Module m;
    EXPECT_EQ(m.dm.fdqMain->recordCount(), 0);
    for (int expectedCard : {1, 2}) {
        SCOPED_TRACE(expectedCard);
        // append is expected to store the patient at once: the state is back to Browse, nothing is
        // pending, the card number counts up from 1 and one diary record already exists.
        m.dm.fdqMain->append();
        Dataset& p = *m.dm.fdqMain;
        EXPECT_EQ(p.state(), Dataset::State::Browse);
        EXPECT_EQ(p.currentRow(), p.recordCount() - 1);
        EXPECT_EQ(p.asInt(QStringLiteral("ptnmb")), expectedCard);
        EXPECT_FALSE(p.hasPendingChanges());
        EXPECT_FALSE(m.dm.fdqData->hasPendingChanges());
        EXPECT_EQ(m.dm.fdqData->recordCount(), 1);
    }
    // Two appends give two counter resets.
    EXPECT_EQ(m.counterResets, 2);
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fmain")), 2);
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fdata")), 2);
    const QString today = TdmDoctor::today();
    const auto patient = m.db.rows(QStringLiteral(
        "select mark, data_input, data_last, money, p1_, p6_, p10_, number from fmain where ptnmb = 2"));
    ASSERT_EQ(patient.size(), 1);
    // The first seven selected columns hold the defaults a new patient gets; the eighth, number,
    // ties the row to the diary record checked below.
    EXPECT_EQ(patient[0].mid(0, 7), (QVariantList{10, today, today, QStringLiteral("платно"), QStringLiteral("АДс"),
                                                  QStringLiteral("ФВЛЖ"), QStringLiteral("PSS")}));
    const auto diary = m.db.rows(QStringLiteral("select dateinvest, type1 from fdata where number = %1")
                                     .arg(patient[0][7].toLongLong()));
    EXPECT_EQ(diary, (QList<QVariantList>{{today, QStringLiteral("advice")}}));
}

TEST(DataModule, DeletingAsksOnceAndNoLeavesEverythingAsItWas)
{
    Module m(kTwoPatients);
    Dataset& patients = *m.dm.fdqMain;
    // Moving to patient 1 shows his two diary records; one of them then gets a posted but
    // unapplied change.
    patients.locate(QStringLiteral("fam"), QStringLiteral("Иванов"));
    ASSERT_EQ(m.dm.fdqData->recordCount(), 2);
    m.dm.fdqData->setFieldValue(QStringLiteral("test"), QStringLiteral("не сохранено"));
    m.dm.fdqData->post();

    // Two scripted answers of no: one for the diary record's question and one for the patient's.
    m.messages.answers = {false, false};
    EXPECT_FALSE(m.dm.fdqData->deleteRecord());
    EXPECT_FALSE(patients.deleteRecord());
    // The patient's question names them and counts every diary record they take along.
    const QString patientQuestion = QStringLiteral(
        "Удалить пациента?\n\nИванов Иван Петрович\nДата рождения: 14.03.1958\nКарта: № 12\n\n"
        "Вместе с пациентом будут удалены записи дневника: 2.");
    // The diary question is the plain one. The patient's question turns birthday 1958-03-14 into
    // 14.03.1958, takes the card from ptnmb 12 and counts his 2 records in fdata.
    EXPECT_EQ(m.messages.texts(), (QStringList{QStringLiteral("Удалить?"), patientQuestion}));
    EXPECT_EQ(patients.recordCount(), 2);
    EXPECT_EQ(patients.asString(QStringLiteral("fam")), QStringLiteral("Иванов"));
    EXPECT_EQ(m.dm.fdqData->recordCount(), 2);
    // Refusing keeps the earlier posted diary change pending.
    EXPECT_EQ(m.dm.fdqData->pendingChangeCount(), 1);
    EXPECT_FALSE(patients.hasPendingChanges());

    // Yes: the patient goes at once, with his diary; the other patient's records stay.
    m.messages.clear();
    // The pending change is dropped and the diary narrowed to ecg rows, so only one of the
    // patient's two records is loaded; the deletion below still removes both from the file.
    m.dm.fdqData->cancelUpdates();
    m.dm.fdqData->open(QStringLiteral("select * from fdata where type1='ecg'"));  // one record in sight
    m.messages.answers = {true};
    // One yes deletes at once, with no applyUpdates call; the current row then lands on the
    // remaining patient and the diary follows him.
    EXPECT_TRUE(patients.deleteRecord());
    EXPECT_EQ(m.messages.texts(), QStringList{patientQuestion});
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fmain")), 1);
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fdata where number = 1")), 0);
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fdata where number = 2")), 1);
    EXPECT_EQ(patients.asString(QStringLiteral("fam")), QStringLiteral("Петров"));
    EXPECT_EQ(m.dm.fdqData->asString(QStringLiteral("text1")), QStringLiteral("ФП"));
}

TEST(DataModule, FilteredDiaryShowsOnlyTheCurrentPatient)
{
    Module m(kTwoPatients);
    // The filter SQL is rerun for each patient: patient 1 and patient 2 each have one ecg record.
    m.dm.fdqMain->locate(QStringLiteral("number"), 1);
    m.dm.fdqData->open(QStringLiteral("select * from fdata where type1='ecg'"));
    ASSERT_EQ(m.dm.fdqData->recordCount(), 1);
    EXPECT_EQ(m.dm.fdqData->asString(QStringLiteral("text1")), QStringLiteral("ритм синусовый"));
    m.dm.fdqMain->locate(QStringLiteral("number"), 2);
    EXPECT_EQ(m.dm.fdqData->asString(QStringLiteral("text1")), QStringLiteral("ФП"));
    // locate returns false when no row matches.
    EXPECT_FALSE(m.dm.fdqMain->locate(QStringLiteral("number"), 3));
}

TEST(DataModule, WindowTransactionsAreDurableWithoutAnyRunLongTransaction)
{
    Module m(kTwoPatients);
    // What a window does: start, change, apply, commit.
    m.dm.myFDConnection1.startTransaction();
    m.dm.fdqMain->setFieldValue(QStringLiteral("conclusion"), QStringLiteral("ГБ II ст."));
    // applyUpdates inside the started level, followed by commit, puts the change in the file;
    // depth 0 shows no level is left open.
    m.dm.fdqMain->applyUpdates();
    m.dm.myFDConnection1.commit();
    EXPECT_EQ(m.dm.myFDConnection1.transactionDepth(), 0);
    // Another program sees the change at once: it is in the file, not in a pending transaction.
    EXPECT_EQ(m.db.scalar(QStringLiteral("select count(*) from fmain where conclusion = 'ГБ II ст.'")).toInt(), 1);

    // Closing the program stores the buffer's and the patient list's unapplied changes.
    m.dm.fdqBuffer->append();
    m.dm.fdqBuffer->setFieldValue(QStringLiteral("text1"), QStringLiteral("в буфере"));
    m.dm.fdqMain->setFieldValue(QStringLiteral("phone"), QStringLiteral("+7 900 000-00-00"));
    // closeAll is expected to apply the pending changes of fdqBuffer and fdqMain before closing
    // the connection, including the buffer's new row that was never posted.
    m.dm.closeAll();
    EXPECT_FALSE(m.dm.myFDConnection1.isOpen());
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fbuffer where text1 = 'в буфере'")), 1);
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fmain where phone = '+7 900 000-00-00'")), 1);
}

TEST(DataModule, NewDrugGroupStartsWithOneDrugOfItsOwn)
{
    Module m(QStringLiteral("insert into fpharm1 (number, sbgr_name) values (1, 'Бета-блокаторы');"
                            "insert into fpharm2 (number, drug_name) values (1, 'Бисопролол')"));
    int focused = 0;
    // Counting onFocusDrugs shows that appending a group calls it once.
    m.dm.onFocusDrugs = [&] { ++focused; };
    // Appending a group also stores a drug under the new group's number, so the join shows the
    // seeded pair followed by the default pair.
    m.dm.fdqDrugs->append();
    EXPECT_EQ(focused, 1);
    const auto rows = m.db.rows(QStringLiteral(
        "select g.sbgr_name, d.drug_name from fpharm1 g join fpharm2 d on d.number = g.number order by g.number"));
    EXPECT_EQ(rows, (QList<QVariantList>{{QStringLiteral("Бета-блокаторы"), QStringLiteral("Бисопролол")},
                                         {QStringLiteral("_Группа"), QStringLiteral("_Препарат")}}));
}

TEST(DataModule, OpeningOrderAndRefusedDatabase)
{
    Module m;
    QStringList names;
    // openingOrder lists every dataset in the order openAll opens them, and each must be open
    // after Module's constructor.
    for (Dataset* ds : m.dm.openingOrder()) {
        names.append(ds->objectName());
        EXPECT_TRUE(ds->isOpen()) << ds->objectName().toStdString();
    }
    EXPECT_EQ(names.join(QLatin1Char(' ')),
              QStringLiteral("fdqMain fdqData fdqCenter fdqAdress fdqDrug fdqDrugs fdqDrugInf fdqCure fdqComorbid "
                             "fdqBuffer fdqICD110 fdqICD111 fdqICD112 fdqICD113 fdqICD11 fdqICD12 fdqICD13"));

    TestDb broken;
    broken.exec(QStringLiteral("DROP TABLE icd113"));
    // A file lacking icd113 makes connectTo throw, and the module's connection is left closed.
    EXPECT_THROW(m.dm.connectTo(broken.path()), data::DbError);
    EXPECT_FALSE(m.dm.myFDConnection1.isOpen());
    // With no open connection, opening a dataset throws DbError as well.
    EXPECT_THROW(m.dm.fdqMain->open(), data::DbError);
}

// A refused new patient (a lock, a full disk) must not take the physician's other typed changes.
TEST(DataModule, FailedNewPatientKeepsOtherPendingChanges)
{
    Module m(kTwoPatients);
    // A posted surname change is pending when the append below fails.
    m.dm.fdqMain->setFieldValue(QStringLiteral("fam"), QStringLiteral("Петрова"));
    m.dm.fdqMain->post();
    // The trigger makes every insert into fmain fail, which reaches append as DbError.
    m.db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON fmain BEGIN SELECT RAISE(ABORT, 'занята'); END"));
    EXPECT_THROW(m.dm.fdqMain->append(), data::DbError);
    // The failed append leaves the list at two rows, keeps the earlier change pending and leaves
    // no transaction open.
    EXPECT_EQ(m.dm.fdqMain->recordCount(), 2);
    EXPECT_TRUE(m.dm.fdqMain->hasPendingChanges());
    EXPECT_EQ(m.dm.myFDConnection1.transactionDepth(), 0);

    m.db.exec(QStringLiteral("DROP TRIGGER refuse"));
    // Once the trigger is dropped, the same pending change is applied and committed, and no extra
    // patient appears.
    m.dm.fdqMain->applyUpdates();
    m.dm.fdqMain->commitUpdates();
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fmain where fam='Петрова'")), 1);
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fmain")), 2);
}

TEST(DataModule, FailedNewPatientLeavesNeitherRowBehind)
{
    Module m(kTwoPatients);
    // Stands in for any failure while the first diary record is stored (a full disk, a lock).
    m.db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON fdata BEGIN SELECT RAISE(ABORT, 'диск полон'); END"));
    try {
        // The trigger lets the patient insert through but makes the diary insert fail. The test
        // expects both rows rolled back together, the error's message passed on, and neither
        // dataset left with pending changes.
        m.dm.fdqMain->append();
        FAIL() << "the failure must reach the caller";
    } catch (const data::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("диск полон"))) << e.message().toStdString();
    }
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fmain")), 2);
    EXPECT_EQ(m.count(QStringLiteral("select count(*) from fdata")), 3);
    EXPECT_EQ(m.dm.fdqMain->recordCount(), 2);
    EXPECT_FALSE(m.dm.fdqMain->hasPendingChanges());
    EXPECT_FALSE(m.dm.fdqData->hasPendingChanges());
    EXPECT_EQ(m.dm.myFDConnection1.transactionDepth(), 0);
}
