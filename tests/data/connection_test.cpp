/*
 * Tests data::Connection against a scratch TestDb file. It checks five behaviours: opening refuses
 * a missing, foreign or damaged file without touching it; an inner transaction level rolls back
 * only its own rows; a committed level survives a killed process; a held lock gives a message
 * while the dataset keeps its change; and a read-only file can be read but not written. Rows go in
 * through a Dataset with applyUpdates, and results are read back through TestDb's own queries, so
 * each check sees the file rather than the connection's state.
 */
#include "testdb.h"

#include "data/connection.h"
#include "data/dataset.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using data::Connection;
using data::Dataset;
using data::DbError;

namespace {

// Appends one links row named name and applies it at once, inside whatever transaction level c has
// open; the transaction tests rely on that to tell the levels apart.
void addLink(Connection& c, const QString& name)
{
    Dataset links(c, QStringLiteral("select * from links"), QStringLiteral("links"));
    links.open();
    links.append();
    links.setFieldValue(QStringLiteral("full_name_"), name);
    links.applyUpdates();
}

// Yields an empty array when the file cannot be opened, so a missing file compares the same as an
// empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(Connection, RefusesFilesThatAreNotTheProgramsDatabaseAndWritesNothing)
{
    // Each case spoils a fresh TestDb in its own way and names a fragment the refusal message has
    // to contain.
    struct Case {
        const char* what;
        std::function<QString(TestDb&)> prepare;  // returns the path to open
        const char* expected;
    };
    const QList<Case> cases = {
        {"missing file", [](TestDb& db) { return db.dir() + QStringLiteral("/absent.sqlite"); }, "не найден"},
        {"text file",
         [](TestDb& db) {
             QFile f(db.dir() + QStringLiteral("/notes.sqlite"));
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray("Это не база данных, а заметки врача.\n").repeated(200));
             return f.fileName();
         },
         "не является базой данных"},
        {"missing table",
         [](TestDb& db) {
             db.exec(QStringLiteral("DROP TABLE fbuffer"));
             return db.path();
         },
         "нет таблицы fbuffer"},
        {"missing column",
         [](TestDb& db) {
             db.exec(QStringLiteral("ALTER TABLE fdata DROP COLUMN file_pic"));
             return db.path();
         },
         "нет поля file_pic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDb db;
        const QString path = c.prepare(db);
        // The snapshot taken before opening lets the test prove the refused open changed no byte;
        // an empty snapshot stands for a file that did not exist.
        const QByteArray before = readFile(path);
        Connection connection;
        // errorOf runs the call and yields the caught error's message, which is then matched
        // against the case's fragment.
        const QString message = errorOf([&] { connection.open(path); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        EXPECT_FALSE(connection.isOpen());
        if (before.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(path)) << "a missing database must not be created";
        } else {
            EXPECT_EQ(readFile(path), before);
        }
    }
}

TEST(Connection, InnerRollbackUndoesOnlyItsOwnChanges)
{
    TestDb db;
    Connection c;
    c.open(db.path());
    c.startTransaction();  // a window
    addLink(c, QStringLiteral("outer"));
    c.startTransaction();  // a window opened from it
    addLink(c, QStringLiteral("inner"));
    // Depth counts the open levels: two startTransaction calls with no commit give 2.
    EXPECT_EQ(c.transactionDepth(), 2);
    // Rolling back the inner level drops only the inner row; the outer level stays open and takes
    // the next row, so after commit the table holds outer, then after inner, in rowid order.
    c.rollback();
    addLink(c, QStringLiteral("after inner"));
    c.commit();
    EXPECT_EQ(c.transactionDepth(), 0);
    const auto names = db.rows(QStringLiteral("select full_name_ from links order by rowid"));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0][0].toString(), QStringLiteral("outer"));
    EXPECT_EQ(names[1][0].toString(), QStringLiteral("after inner"));
}

TEST(Connection, CommittedWindowTransactionSurvivesKilledProcess)
{
    TestDb db;
    // The child reports over this pipe once its rows are in place, so the parent kills it only
    // while the second level is open and uncommitted.
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    // The writes happen in a forked child so it can be killed with SIGKILL, which leaves no
    // destructor or rollback a chance to run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFd[0]);
        try {
            Connection c;
            c.open(db.path());
            c.startTransaction();
            addLink(c, QStringLiteral("stored by a closed window"));
            c.commit();
            c.startTransaction();  // a window still open when the power goes
            addLink(c, QStringLiteral("never committed"));
            const char ok = 'k';
            (void)!write(pipeFd[1], &ok, 1);
        } catch (...) {
            // The child exits without writing to the pipe; the parent's read then returns 0 once
            // both write ends are closed, and the assertion fails instead of blocking.
            _exit(2);
        }
        // The child holds its open transaction here until the parent kills it.
        for (;;)
            pause();
    }
    close(pipeFd[1]);
    char signal = 0;
    ASSERT_EQ(read(pipeFd[0], &signal, 1), 1);
    close(pipeFd[0]);
    // waitpid reaps the child, so WIFSIGNALED can confirm it died by the signal and not by _exit.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    // integrity_check must report ok, and only the row from the committed level may be present.
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const auto names = db.rows(QStringLiteral("select full_name_ from links"));
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0][0].toString(), QStringLiteral("stored by a closed window"));
}

TEST(Connection, LockHeldByAnotherProgramGivesClearMessageAndKeepsChanges)
{
    TestDb db;
    Connection c;
    // A short busy timeout makes the locked attempts below fail quickly instead of waiting.
    c.setBusyTimeout(100);
    c.open(db.path());
    Dataset links(c, QStringLiteral("select * from links"), QStringLiteral("links"));
    links.open();
    links.append();
    links.setFieldValue(QStringLiteral("full_name_"), QStringLiteral("Минздрав"));
    // post only moves the row into the dataset's pending changes; nothing reaches the file until
    // applyUpdates.
    links.post();

    data::Connection other;
    other.open(db.path());
    // BEGIN EXCLUSIVE on a second connection holds the file lock, so the first connection's write
    // below cannot get it.
    other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    // The failed apply must keep the row pending and leave no transaction open, as the next two
    // checks confirm.
    const QString message = errorOf([&] { links.applyUpdates(); });
    EXPECT_TRUE(message.contains(QStringLiteral("занята"))) << message.toStdString();
    EXPECT_TRUE(links.hasPendingChanges());
    EXPECT_EQ(c.transactionDepth(), 0);

    Connection late;
    late.setBusyTimeout(100);
    // Opening is itself expected to fail with the same busy message while the lock is held.
    EXPECT_TRUE(errorOf([&] { late.open(db.path()); }).contains(QStringLiteral("занята")));

    other.exec(QStringLiteral("COMMIT"));
    links.applyUpdates();  // the same change, once the other program lets go
    EXPECT_FALSE(links.hasPendingChanges());
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from links")).toInt(), 1);
}

TEST(Connection, ReadOnlyFileCanBeReadButRefusesChangesClearly)
{
    TestDb db;
    db.exec(QStringLiteral("insert into links (full_name_, adress) values ('ВОЗ', 'who.int')"));
    // The file is left readable by owner, group and others and writable by none of them.
    QFile::setPermissions(db.path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(db.dir(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                                        | QFile::ReadGroup | QFile::ExeGroup | QFile::WriteOwner);
    const QByteArray before = readFile(db.path());

    // The superuser writes through any permission bits, so the program runs as an ordinary user.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Under root the child switches to user and group 65534 before opening, because root
        // writes through permission bits; exit code 10 means that switch failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        try {
            Connection c;
            c.open(db.path());
            // Each step has its own exit code from 11 to 15, so the parent's single status check
            // tells which expectation failed; 0 comes only when the refusal carries the read-only
            // message and the change stays pending.
            if (!c.isReadOnly())
                _exit(11);
            Dataset links(c, QStringLiteral("select * from links"), QStringLiteral("links"));
            links.open();
            if (links.asString(QStringLiteral("full_name_")) != QStringLiteral("ВОЗ"))
                _exit(12);
            links.setFieldValue(QStringLiteral("adress"), QStringLiteral("who.int/ru"));
            try {
                links.applyUpdates();
            } catch (const DbError& e) {
                _exit(e.message().contains(QStringLiteral("только для чтения")) && links.hasPendingChanges() ? 0 : 13);
            }
            _exit(14);
        } catch (...) {
            _exit(15);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The file's bytes must be unchanged after the child's refused write.
    EXPECT_EQ(readFile(db.path()), before);
}
