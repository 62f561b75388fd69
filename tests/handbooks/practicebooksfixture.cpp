/*
 * Runs each test on a fresh copy of the shipped database: restart builds a new data module over
 * the file and opens its datasets, and rows, scalar and exec read or change the same file
 * directly. ForeignLock opens a connection of its own and holds a write transaction until release.
 * show, whenModalShown and click drive the handbook windows and flush the event queue, so checks
 * made right after see the result.
 */
#include "practicebooksfixture.h"

#include "support/sqlfile.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

namespace practicebooks {

PracticeBooksTest::PracticeBooksTest()
{
    restart();
}

PracticeBooksTest::~PracticeBooksTest() { dm.reset(); }

void PracticeBooksTest::restart()
{
    // Without a shipped database the failure is recorded and the test goes on with whatever data
    // module it had.
    if (!dir.hasDatabase()) {
        ADD_FAILURE() << "the build made no shipped database";
        return;
    }
    // The old data module's datasets are closed before makeDataModule replaces it, as when the
    // program ends and starts again.
    if (dm)
        dm->closeAll();
    makeDataModule();
    dm->connectTo(dir.dbPath());
    dm->openAll();
}

QList<QVariantList> PracticeBooksTest::rows(const QString& sql) const { return testsupport::querySql(dir.dbPath(), sql); }

QVariant PracticeBooksTest::scalar(const QString& sql) const { return testsupport::scalarSql(dir.dbPath(), sql); }

void PracticeBooksTest::exec(const QString& sql) const { testsupport::execSql(dir.dbPath(), sql); }

ForeignLock::ForeignLock(const QString& dbPath)
{
    // BEGIN IMMEDIATE takes the write lock at once, so the program's writes find the file locked
    // until release.
    sqlite3_open(dbPath.toUtf8().constData(), &db_);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
}

ForeignLock::~ForeignLock() { release(); }

// Idempotent: db_ is cleared after the first call, so an explicit release followed by the
// destructor closes the connection only once.
void ForeignLock::release()
{
    if (!db_)
        return;
    // Rolling back drops the transaction and its lock before the connection is closed.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
}

void show(QWidget& window)
{
    window.show();
    QApplication::processEvents();
}

// The zero-delay single shot first runs inside the modal exec() that the code under test starts
// next, so this must be called before that code. If no modal widget is up by then, a failure is
// recorded and the step is skipped.
void whenModalShown(std::function<void(QWidget& modal)> step)
{
    QTimer::singleShot(0, qApp, [step = std::move(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal window was shown";
            return;
        }
        step(*modal);
    });
}

// With a "holder/button" path the button is searched for inside the named child. A path of one
// part, or of more than two, searches the whole window for its last part. Example:
// "navigator/button" finds the widget named "navigator", then "button" inside it.
void click(const QWidget& window, const char* path)
{
    const QStringList parts = QString::fromLatin1(path).split(QLatin1Char('/'));
    const QWidget* holder = &window;
    if (parts.size() == 2) {
        holder = window.findChild<QWidget*>(parts[0]);
        ASSERT_NE(holder, nullptr) << path;
    }
    auto* button = holder->findChild<QToolButton*>(parts.last());
    ASSERT_NE(button, nullptr) << path;
    ASSERT_TRUE(button->isEnabled()) << path;
    button->click();
    QApplication::processEvents();
}

}  // namespace practicebooks
