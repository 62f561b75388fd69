// What the physician stored survives a full disk, an I/O fault or another program's lock: the
// failing write, sync or lock is swept over every step of each storing path, and after the
// fault is gone a retry leaves every change in the file exactly once.
#include "record/fixture_diary.h"
#include "record/documentwindow.h"
#include "record/patientcard.h"
#include "support/faultvfs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

using namespace diarytest;
using recordtest::today;
using recordtest::typeInto;

namespace {

struct FaultKind {
    faultvfs::Op op;
    int error;
    const char* name;
};

const FaultKind kFaults[] = {
    {faultvfs::Op::Write, SQLITE_FULL, "full disk on write"},
    {faultvfs::Op::Sync, SQLITE_IOERR, "I/O error on sync"},
    {faultvfs::Op::Lock, SQLITE_BUSY, "lock held by another program"},
};

// Enough for every write, sync and lock of the paths below; a sweep that never strikes ends it.
constexpr int kMaxStep = 40;

class StoringTest : public DiaryTest {
protected:
    StoringTest()
    {
        faultvfs::install();
        messages.defaultAnswer = false;  // "close without saving?" No: the work stays
    }
    ~StoringTest() override { faultvfs::disarm(); }

    void openQuickly(qint64 patient)
    {
        openData(patient);
        dm->myFDConnection1.setBusyTimeout(0);  // a held lock fails at once
    }

    QString integrity() const { return scalar(QStringLiteral("pragma integrity_check")).toString(); }

    bool failureShown(const char* context)
    {
        const bool shown = !messages.shown.isEmpty();
        for (const auto& m : messages.shown)
            EXPECT_FALSE(m.text.contains(QStringLiteral("другой программой")) && !m.text.contains(QStringLiteral("занята")))
                << context << ": " << m.text.toStdString();
        messages.clear();
        return shown;
    }

    faultvfs::Scope vfs;
};

// A card shown modally holds its transaction; the row it stores is a savepoint inside it, so a
// failing COMMIT must give the change log back or the edit is lost.
TEST_F(StoringTest, ModalCardKeepsItsEditsWhenTheCommitFailsAndStoresThemOnRetry)
{
    const qint64 patient = addPatient(QStringLiteral("Громова"));
    openQuickly(patient);
    TfmDataEdit card(context);
    for (const FaultKind& kind : kFaults) {
        for (int step = 1; step <= kMaxStep; ++step) {
            SCOPED_TRACE(std::string(kind.name) + ", step " + std::to_string(step));
            const QString surname = QStringLiteral("Громова-%1-%2").arg(int(kind.op)).arg(step);
            card.setModal(true);
            card.show();
            QApplication::processEvents();
            typeInto(recordtest::child<QLineEdit>(card, "dbedFAM1"), surname);
            faultvfs::arm(kind.op, step, kind.error);
            recordtest::child<QPushButton>(card, "bbtnOK")->click();
            QApplication::processEvents();
            const bool struck = faultvfs::struck();
            faultvfs::disarm();
            if (struck) {
                EXPECT_TRUE(failureShown(kind.name));
                EXPECT_TRUE(card.isVisible()) << "the card closed on a failed store";
                recordtest::child<QPushButton>(card, "bbtnOK")->click();
                QApplication::processEvents();
            }
            EXPECT_FALSE(card.isVisible());
            EXPECT_EQ(messageTexts(), QString());
            ASSERT_EQ(stored(patient, QStringLiteral("fam")).toString(), surname);
            if (!struck)
                break;
        }
    }
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// The diary holds no transaction: a record added, typed and left is in the file at once; a store
// that fails keeps it pending and the next store (here the closing) puts it there exactly once.
TEST_F(StoringTest, DiaryRecordsAreStoredOnceWhateverStepFails)
{
    const qint64 patient = addPatient(QStringLiteral("Лебедев"), QStringLiteral("data_last='2020-01-01'"));
    openQuickly(patient);
    int expected = 0;
    for (const FaultKind& kind : kFaults) {
        for (int step = 1; step <= kMaxStep; ++step) {
            SCOPED_TRACE(std::string(kind.name) + ", step " + std::to_string(step));
            openDiary(patient);
            const QString text = QStringLiteral("осмотр %1-%2").arg(int(kind.op)).arg(step);
            faultvfs::arm(kind.op, step, kind.error);
            click("tbtnAddRec21");
            if (faultvfs::struck()) {
                faultvfs::disarm();
                EXPECT_TRUE(failureShown(kind.name));
                // Either the new record was stored and only its kind and the patient's stamp wait,
                // or nothing half-made is shown and the physician tries again.
                const int shown = dm->fdqData->viewRowCount();
                EXPECT_TRUE(shown == expected || shown == expected + 1) << shown;
                if (shown == expected)
                    click("tbtnAddRec21");
            }
            typeInto(window->dbmDiary2, text);
            window->pDBGridEh1->setFocus();
            click("tbtnSortDate");  // a command: what was typed is posted and stored
            const bool struck = faultvfs::struck();
            faultvfs::disarm();
            if (struck)
                failureShown(kind.name);
            closeDiary();
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(messageTexts(), QString());
            ++expected;
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata where number=%1").arg(patient)).toInt(), expected);
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata where text1='%1'").arg(text)).toInt(), 1);
            EXPECT_EQ(stored(patient, QStringLiteral("data_last")).toString(), today());
            if (!struck)
                break;
        }
    }
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// Renaming a document: a store that fails at any step leaves the file under the name the record
// holds, the window open for another try, and that try renames the file once.
TEST_F(StoringTest, DocumentIsUnderTheNameItsRecordHoldsWhateverStepFails)
{
    const qint64 patient = addPatient(QStringLiteral("Соколов"));
    const qint64 record = addRecordOf(patient, QStringLiteral("2024-05-20"), QStringLiteral("ecg"), QStringLiteral("ЭКГ"));
    const QDir docs(documentsFolder());
    QString current = QStringLiteral("scan.jpg");
    QFile scan(docs.filePath(current));
    ASSERT_TRUE(scan.open(QIODevice::WriteOnly));
    scan.write("scan");
    scan.close();
    openQuickly(patient);
    TfmInputFile window(context);
    const auto linked = [&] {
        return scalar(QStringLiteral("select file_pic from fdata where number1=%1").arg(record)).toString();
    };
    const auto add = [&window] {
        recordtest::child<QPushButton>(window, "btnDocAdd")->click();
        QApplication::processEvents();
    };
    for (const FaultKind& kind : kFaults) {
        for (int step = 1; step <= kMaxStep; ++step) {
            SCOPED_TRACE(std::string(kind.name) + ", step " + std::to_string(step));
            window.show();
            QApplication::processEvents();
            const QString next = QStringLiteral("снимок %1-%2.jpg").arg(int(kind.op)).arg(step);
            typeInto(window.edOldFile, current);
            typeInto(window.edOutFile, next);
            faultvfs::arm(kind.op, step, kind.error);
            add();
            const bool struck = faultvfs::struck();
            faultvfs::disarm();
            if (struck) {
                EXPECT_TRUE(failureShown(kind.name));
                EXPECT_TRUE(window.isVisible()) << "the window closed on a failed store";
                const QString holds = linked();
                EXPECT_EQ(docs.entryList(QDir::Files), QStringList{holds.isEmpty() ? current : holds});
                add();
            }
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(messageTexts(), QString());
            EXPECT_EQ(linked(), next);
            EXPECT_EQ(docs.entryList(QDir::Files), QStringList{next});
            current = next;
            if (!struck)
                break;
        }
    }
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// Adding a patient stores the patient and the first diary record together or not at all, and a
// failure keeps what was typed elsewhere pending.
TEST_F(StoringTest, NewPatientIsAddedWholeOrNotAtAllAndOtherEditsStay)
{
    const qint64 other = addPatient(QStringLiteral("Орлов"));
    openQuickly(other);
    data::Dataset& patients = *dm->fdqMain;
    int expected = 1;
    for (const FaultKind& kind : kFaults) {
        for (int step = 1; step <= kMaxStep; ++step) {
            SCOPED_TRACE(std::string(kind.name) + ", step " + std::to_string(step));
            ASSERT_TRUE(patients.locate(QStringLiteral("number"), other));
            const QString typed = QStringLiteral("Орлов-%1-%2").arg(int(kind.op)).arg(step);
            patients.setFieldValue(QStringLiteral("fam"), typed);
            patients.post();
            faultvfs::arm(kind.op, step, kind.error);
            bool failed = false;
            try {
                patients.append();
            } catch (const std::exception&) {
                failed = true;
            }
            const bool struck = faultvfs::struck();
            faultvfs::disarm();
            EXPECT_EQ(failed, struck);
            expected += failed ? 0 : 1;
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from fmain")).toInt(), expected);
            EXPECT_EQ(patients.recordCount(), expected);
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from fmain m where not exists "
                                         "(select 1 from fdata d where d.number=m.number) and m.number<>%1")
                                 .arg(other))
                          .toInt(),
                      0)
                << "a patient without the first record";
            // The edit typed before the add is still pending, and stores now.
            ASSERT_TRUE(patients.locate(QStringLiteral("number"), other));
            patients.applyUpdates();
            EXPECT_EQ(stored(other, QStringLiteral("fam")).toString(), typed);
            if (!struck)
                break;
        }
    }
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

}  // namespace
