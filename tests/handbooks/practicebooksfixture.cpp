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
    context.settings = &settings;
    context.messages = &messages;
    context.files = &files;
    context.desktop = &desktop;
    context.showAllDiaryRecords = [] {};
    restart();
}

PracticeBooksTest::~PracticeBooksTest() { dm.reset(); }

void PracticeBooksTest::restart()
{
    if (!dir.hasDatabase()) {
        ADD_FAILURE() << "the build made no shipped database";
        return;
    }
    if (dm)
        dm->closeAll();
    dm = std::make_unique<TdmDoctor>(messages);
    context.dm = dm.get();
    dm->connectTo(dir.dbPath());
    dm->openAll();
}

QList<QVariantList> PracticeBooksTest::rows(const QString& sql) const { return testsupport::querySql(dir.dbPath(), sql); }

QVariant PracticeBooksTest::scalar(const QString& sql) const { return testsupport::scalarSql(dir.dbPath(), sql); }

void PracticeBooksTest::exec(const QString& sql) const { testsupport::execSql(dir.dbPath(), sql); }

ForeignLock::ForeignLock(const QString& dbPath)
{
    sqlite3_open(dbPath.toUtf8().constData(), &db_);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
}

ForeignLock::~ForeignLock() { release(); }

void ForeignLock::release()
{
    if (!db_)
        return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
}

void show(QWidget& window)
{
    window.show();
    QApplication::processEvents();
}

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

void typeInto(QWidget* editor, const QString& text)
{
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    // Character by character with the text in the event: Cyrillic has no key codes of its own.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace practicebooks
