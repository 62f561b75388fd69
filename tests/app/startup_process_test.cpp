// The start-up checks with real copies of the program, each in its own program folder but
// sharing one runtime folder, as copies on one machine do.
#include "support/tempappdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

// Creates throwaway program folders, each holding a copy of the executable, and starts every copy
// with the same XDG_RUNTIME_DIR. All copies therefore contend for one instance-lock file in that
// folder.
class ProgramCopies {
public:
    // The shared runtime folder is made accessible to its owner only.
    ProgramCopies() { QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

    // A program folder with the executable and the given settings file (none when empty).
    QString makeFolder(const QByteArray& ini)
    {
        folders_.push_back(std::make_unique<QTemporaryDir>());
        const QString dir = folders_.back()->path();
        // QUORVALE_EXECUTABLE is the built program's path, fixed at build time; each copy is named
        // "quorvale".
        QFile::copy(QStringLiteral(QUORVALE_EXECUTABLE), dir + "/quorvale");
        QFile::setPermissions(dir + "/quorvale", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // An empty ini means no settings file at all, which the missing-configuration case relies
        // on.
        if (!ini.isEmpty()) {
            QFile f(dir + "/Nimbrel.ini");
            f.open(QIODevice::WriteOnly);
            f.write(ini);
        }
        return dir;
    }

    // The offscreen platform needs no display. QUORVALE_MESSAGE_LOG points to messages.log in the
    // folder, which messages() reads back. The caller waits for the start itself.
    std::unique_ptr<QProcess> start(const QString& dir, const QStringList& arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("QUORVALE_MESSAGE_LOG", dir + "/messages.log");
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(dir);
        process->start(dir + "/quorvale", arguments);
        return process;
    }

    // True once some process holds the instance lock (seen in /proc/locks by the file's inode).
    bool instanceLockHeld() const
    {
        // Gets the lock file's inode with stat, then looks for a FLOCK line in /proc/locks
        // containing ":<inode> ". For inode 4242 that is ":4242 ", and the trailing space keeps it
        // from matching 42420.
        struct stat st {};
        const QByteArray path = QFile::encodeName(runtime_.path() + "/quorvaleOneInstance32.Default");
        // If the lock file does not exist yet, no lock can be held.
        if (::stat(path.constData(), &st) != 0)
            return false;
        QFile locks("/proc/locks");
        if (!locks.open(QIODevice::ReadOnly))
            return false;
        const QByteArray inode = ":" + QByteArray::number(qulonglong(st.st_ino)) + " ";
        for (const QByteArray& line : locks.readAll().split('\n'))
            if (line.contains("FLOCK") && line.contains(inode))
                return true;
        return false;
    }

    static QString messages(const QString& dir)
    {
        return QString::fromUtf8(testsupport::readAll(dir + "/messages.log")).trimmed();
    }

private:
    QTemporaryDir runtime_;
    std::vector<std::unique_ptr<QTemporaryDir>> folders_;
};

// A copy that asks for the password stays running until it is ended.
const QByteArray kAsksPassword = "[System]\nDefence=1\nPass=secret\nDataBase=none.sqlite\n";

// Kills the process, then waits up to 5 s for it to be reaped before its temporary folder is
// removed.
void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(5000);
}

}  // namespace

TEST(StartupProcess, TwoCopiesStartedTogetherExactlyOneRuns)
{
    ProgramCopies copies;
    const QString dirA = copies.makeFolder(kAsksPassword);
    const QString dirB = copies.makeFolder(kAsksPassword);
    auto a = copies.start(dirA);
    auto b = copies.start(dirB);
    ASSERT_TRUE(a->waitForStarted(5000) && b->waitForStarted(5000));

    QElapsedTimer clock;
    clock.start();
    // Polls both processes until either one exits or 20 s pass.
    while (a->state() == QProcess::Running && b->state() == QProcess::Running && clock.elapsed() < 20000) {
        a->waitForFinished(50);
        b->waitForFinished(50);
    }
    QThread::msleep(300);  // the survivor must still be running a moment later
    const bool aEnded = a->state() == QProcess::NotRunning;
    const bool bEnded = b->state() == QProcess::NotRunning;
    EXPECT_NE(aEnded, bEnded) << "exactly one copy must run";
    // The copy that ended is the refused one; it must exit with code 1 and log only the warning,
    // while the survivor logs nothing.
    QProcess& refused = aEnded ? *a : *b;
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_EQ(ProgramCopies::messages(aEnded ? dirA : dirB), "warning\tПрограмма уже запущена");
    EXPECT_TRUE(ProgramCopies::messages(aEnded ? dirB : dirA).isEmpty());
    stop(*a);
    stop(*b);
}

TEST(StartupProcess, SecondCopyIsRefusedWhileTheFirstAsksForThePassword)
{
    ProgramCopies copies;
    const QString first = copies.makeFolder(kAsksPassword);
    auto running = copies.start(first);
    ASSERT_TRUE(running->waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    // Waits up to 10 s for the first copy to hold the lock, so the second copy is sure to start
    // after it.
    while (!copies.instanceLockHeld() && clock.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(copies.instanceLockHeld());

    const QString second = copies.makeFolder("[System]\nDataBase=none.sqlite\n");
    auto refused = copies.start(second);
    ASSERT_TRUE(refused->waitForFinished(10000));
    EXPECT_EQ(refused->exitCode(), 1);
    EXPECT_EQ(ProgramCopies::messages(second), "warning\tПрограмма уже запущена");
    // The refusal must leave the first copy running.
    EXPECT_EQ(running->state(), QProcess::Running);
    stop(*running);

    // Once the first copy has ended, a new one may run again.
    auto next = copies.start(first);
    // The same folder is started again, and the lock must be taken anew by the new process.
    clock.restart();
    while (!copies.instanceLockHeld() && clock.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(copies.instanceLockHeld());
    stop(*next);
}

TEST(StartupProcess, MissingConfigurationEndsTheProgram)
{
    ProgramCopies copies;
    // No ini is written, so the copy stops with code 1 and logs the missing-configuration warning.
    const QString dir = copies.makeFolder({});
    auto process = copies.start(dir);
    ASSERT_TRUE(process->waitForFinished(10000));
    EXPECT_EQ(process->exitCode(), 1);
    EXPECT_EQ(ProgramCopies::messages(dir), "warning\tНет файла конфигурации!");
}

TEST(StartupProcess, MissingDatabaseFolderIsNamedBeforeTheProgramFolderDatabaseOpens)
{
    ProgramCopies copies;
    // DBCatalog names a folder that does not exist, while a database copied into the program
    // folder is there to fall back on.
    const QString dir = copies.makeFolder("[System]\nDataBase=main.sqlite\nDBCatalog=/nonexistent/share/\n");
    ASSERT_TRUE(QFile::copy(testsupport::shippedAppDir() + "/main.sqlite", dir + "/main.sqlite"));
    // With --screenshot the run is expected to end by itself, with exit code 0.
    auto process = copies.start(dir, {"--screenshot", dir + "/shot.png"});
    ASSERT_TRUE(process->waitForFinished(30000));
    EXPECT_EQ(process->exitCode(), 0);
    const QStringList shown = ProgramCopies::messages(dir).split(u'\n');
    // Exactly one message is expected: the warning naming both the missing folder and the fallback
    // database. No second message means the database opened.
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();  // the database itself opened
    EXPECT_TRUE(shown[0].startsWith("warning\tПапка базы данных не найдена: /nonexistent/share/"));
    EXPECT_TRUE(shown[0].contains("Будет открыта база данных из папки программы: " + QDir(dir).absolutePath() + "/main.sqlite"))
        << shown[0].toStdString();
}
