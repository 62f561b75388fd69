/*
 * Builds a fresh program folder for each graph test. It creates the database from the schema,
 * points settings at the folder, makes the docs and reports folders, and writes a Nimbrel.ini
 * whose font (Arial 12) differs from settings (Liberation Sans 10), so tests can tell whether the
 * program wrote it. The data module is made last, and openData connects it only on first use.
 */
#include "graphsfixture.h"

#include "support/sqlfile.h"

#include <QDir>
#include <QFile>
#include <QShowEvent>
#include <QtTest/qtestspontaneevent.h>

namespace graphstest {

GraphsTest::GraphsTest() : dbPath(dir.filePath(QStringLiteral("main.sqlite")))
{
    testsupport::createProgramDatabase(dbPath);

    settings.Dir = dir.path() + u'/';
    settings.DataBase = QStringLiteral("main.sqlite");
    settings.DataBaseFullPath = dbPath;
    settings.DocCatalog = dir.filePath(QStringLiteral("docs"));
    settings.ReportCatalog = dir.filePath(QStringLiteral("reports"));
    settings.City = QStringLiteral("Тверь, Клин");
    settings.grFontName = QStringLiteral("Liberation Sans");
    settings.grFontSize = 10;
    QDir().mkpath(settings.DocCatalog);
    QDir().mkpath(settings.ReportCatalog);
    QFile ini(settings.Dir + QStringLiteral("Nimbrel.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[System]\r\nCity=Тверь, Клин\r\n[Graph]\r\nGraphFontName=Arial\r\nGraphFontSize=12\r\n");

    makeDataModule();
}

// Reset in the destructor body, so the data module closes before the temporary folder, a member,
// is removed.
GraphsTest::~GraphsTest() { dm.reset(); }

void GraphsTest::exec(const QString& sql) const { testsupport::execSql(dbPath, sql); }

void GraphsTest::openData(qint64 patient)
{
    // Connects and opens only the first time; later calls just move to another patient.
    if (!dm->fdqMain->isOpen()) {
        dm->connectTo(dbPath);
        dm->fdqMain->open();
        dm->fdqData->open();
    }
    // A patient of 0 leaves the current record as it is.
    if (patient)
        ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), patient));
}

void showRestored(QWidget& window)
{
    QShowEvent event;
    // Marks the event as coming from the window system, as a restore does.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(&window, &event);  // sendEvent() would clear the flag
}

}  // namespace graphstest
