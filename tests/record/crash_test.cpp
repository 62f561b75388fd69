// A power cut with the windows open: a child process drives the real windows (a new patient,
// the card, diary records posted with the diary left open) and is killed with SIGKILL after
// each store; the file then holds everything posted and passes its integrity check.
#include "record/fixture_diary.h"
#include "record/patientcard.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <csignal>
#include <iostream>
#include <string>

using namespace diarytest;
using recordtest::typeInto;

namespace {

const char* const kDriverVariable = "QUORVALE_CRASH_DRIVER";

class CrashDriver : public DiaryTest {
protected:
    static void say(const QString& line) { std::cout << line.toStdString() << std::endl; }
    // After a store the driver waits until the test lets it go on, so the kill always finds
    // the file just after that store and never in the middle of the next one.
    static void stored(int point)
    {
        say(QStringLiteral("stored %1").arg(point));
        std::string go;
        std::getline(std::cin, go);
    }
};

// Run only as the child of the test below.
TEST_F(CrashDriver, VisitWithTheDiaryLeftOpen)
{
    if (!qEnvironmentVariableIsSet(kDriverVariable))
        GTEST_SKIP() << "driven by CrashTest only";
    say(QStringLiteral("db ") + dbPath);
    openData();
    dm->fdqMain->append();  // the new patient and its first record
    stored(1);

    TfmDataEdit card(context);
    card.show();
    QApplication::processEvents();
    typeInto(recordtest::child<QLineEdit>(card, "dbedFAM1"), QStringLiteral("Кузнецова"));
    recordtest::child<QPushButton>(card, "bbtnOK")->click();
    QApplication::processEvents();
    stored(2);

    openDiary(dm->fdqMain->asInt(QStringLiteral("number")));
    click("tbtnAddRec21");
    typeInto(window->dbmDiary2, QStringLiteral("жалобы на одышку"));
    window->pDBGridEh1->setFocus();
    window->pDBGridEh1->setCurrentIndex(window->pDBGridEh1->model()->index(1, 0));  // leaves the record
    QApplication::processEvents();
    stored(3);

    click("tbtnAddRec21");
    typeInto(window->dbmDiary2, QStringLiteral("АД 150/90"));
    click("tbtnSortDate");
    say(QStringLiteral("stored 4"));
    for (;;) {  // the diary stays open until the power goes
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// Reads the child's lines until `wanted`, letting it go on past every earlier store; the path
// of its database comes first.
bool waitFor(QProcess& child, const QString& wanted, QString& dbPath)
{
    if (!child.waitForStarted(30000))
        return false;
    while (child.state() == QProcess::Running || child.bytesAvailable() > 0) {
        if (!child.canReadLine() && !child.waitForReadyRead(30000))
            return false;
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(QStringLiteral("db ")))
                dbPath = line.mid(3);
            if (line == wanted)
                return true;
            if (line.startsWith(QStringLiteral("stored ")))
                child.write("go\n");
        }
    }
    return false;
}

class CrashTest : public recordtest::RecordTest {};

TEST_F(CrashTest, EverythingPostedSurvivesAKillAfterEachStore)
{
    for (int point = 1; point <= 4; ++point) {
        SCOPED_TRACE("killed after store " + std::to_string(point));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kDriverVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CrashDriver.VisitWithTheDiaryLeftOpen")});
        QString childDb;
        const bool reached = waitFor(child, QStringLiteral("stored %1").arg(point), childDb);
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(10000);
        ASSERT_TRUE(reached) << child.readAllStandardError().toStdString();
        ASSERT_FALSE(childDb.isEmpty());

        dbPath = childDb;  // the checks below read the child's file
        EXPECT_EQ(scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from fmain")).toInt(), 1);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata")).toInt(), point >= 4 ? 3 : (point >= 3 ? 2 : 1));
        if (point >= 2)
            EXPECT_EQ(scalar(QStringLiteral("select fam from fmain")).toString(), QStringLiteral("Кузнецова"));
        if (point >= 3)
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata where text1='жалобы на одышку' and type1='inform'")).toInt(), 1);
        if (point >= 4)
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from fdata where text1='АД 150/90'")).toInt(), 1);
        QDir(QFileInfo(childDb).absolutePath()).removeRecursively();
    }
}

}  // namespace
