/*
 * Builds each test's setting: a fresh program database in a temporary folder, the data module,
 * settings pointing into that folder and the recording word processor handed to the context. The
 * SQL helpers all open the file at dbPath themselves, apart from the data module. openData
 * connects only on its first call, so rows seeded with addDrug or addPatient beforehand are what
 * the module reads. typeText and whenShown drive widgets as a user would.
 */
#include "prescriptionfixture.h"

#include "support/sqlfile.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

namespace prescriptiontest {

// dir is declared before dbPath, so the folder exists when the path is formed.
PrescriptionTest::PrescriptionTest() : dbPath(dir.filePath(QStringLiteral("main.sqlite")))
{
    testsupport::createProgramDatabase(dbPath);
    makeDataModule();
    settings.Dir = dir.path() + QLatin1Char('/');
    settings.ReportCatalog = dir.filePath(QStringLiteral("reports")) + QLatin1Char('/');
    QDir(dir.path()).mkdir(QStringLiteral("reports"));
    settings.DrName = QStringLiteral("Петров Сергей Иванович");
    context.word = &word;
}

// Runs before the members are destroyed, so the data module lets go of the database before the
// temporary folder is removed.
PrescriptionTest::~PrescriptionTest() { dm.reset(); }

void PrescriptionTest::exec(const QString& sql) const { testsupport::execSql(dbPath, sql); }

QList<QVariantList> PrescriptionTest::rows(const QString& sql) const { return testsupport::querySql(dbPath, sql); }

QVariant PrescriptionTest::scalar(const QString& sql) const { return testsupport::scalarSql(dbPath, sql); }

void PrescriptionTest::addDrug(const QString& drug, const QString& generic, bool checked, const QString& doses,
                               const QString& nmb)
{
    exec(QStringLiteral("insert into recept (\"check\", drug, generic, doses, nmb) values (%1, '%2', '%3', '%4', '%5')")
             .arg(checked ? 1 : 0)
             .arg(drug, generic, doses, nmb));
}

qint64 PrescriptionTest::addPatient(const QString& fam, const QString& name1, const QString& name2,
                                    const QString& birthday)
{
    exec(QStringLiteral("insert into fmain (fam, name1, name2, birthday, ptnmb) values ('%1', '%2', '%3', '%4', 17)")
             .arg(fam, name1, name2, birthday));
    // The new patient is taken to be the row with the largest number.
    return scalar(QStringLiteral("select max(number) from fmain")).toLongLong();
}

void PrescriptionTest::openData(qint64 patient)
{
    // Later calls skip connecting and only move to `patient`; 0 leaves the current row as it is.
    if (!dm->fdqMain->isOpen()) {
        dm->connectTo(dbPath);
        dm->myFDConnection1.setBusyTimeout(100);
        dm->openAll();
    }
    if (patient != 0)
        ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), patient));
}

void typeText(QWidget* editor, const QString& text)
{
    // The character travels as event text with no key code, so letters without key codes still
    // arrive.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void whenShown(const std::function<QWidget*()>& window, const std::function<void()>& inside)
{
    // Polls every 10 ms from the event loop a modal exec runs; the timer has no parent and deletes
    // itself once `inside` has run.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, window, inside] {
        QWidget* w = window();
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        inside();
    });
    timer->start();
}

}  // namespace prescriptiontest
