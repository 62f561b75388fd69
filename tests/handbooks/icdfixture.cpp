/*
 * Builds a throwaway database with the program's schema, fills it with a small part of both
 * classifications and makes the data module over it; the tests then call openData to connect it.
 * ICD-10 classes, groups and diseases go into cl1, cl2 and cl3, and ICD-11 chapters, blocks,
 * entities and search rows go into icd110 to icd113. exec and scalar work on the file directly,
 * apart from the data module. whenModalShown and doubleClickRow drive windows that block in their
 * own event loop.
 */
#include "icdfixture.h"

#include "support/sqlfile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace icdtest {

// dbPath can be built from dir here because the header declares dir before dbPath, so the
// temporary directory already exists.
HandbookTest::HandbookTest() : dbPath(dir.filePath(QStringLiteral("main.sqlite")))
{
    testsupport::createProgramDatabase(dbPath);
    // The three cl3 comments (blanks only, real text, null) feed the comment mark test, and the
    // doubled quote in 'д''Эрелля' is SQL escaping that stores one apostrophe.
    exec(QStringLiteral(
        "insert into cl1 (nmb1, a1, a2, a3) values (1, 'I', 'Некоторые инфекционные болезни', 'A00-B99'),"
        " (9, 'IX', 'Болезни системы кровообращения', 'I00-I99');"
        "insert into cl2 (nmb1, nmb2, b1, b2) values (9, 259, 'I10-I15', 'Гипертензивные болезни'),"
        " (9, 260, 'I20-I25', 'Ишемическая болезнь сердца'), (1, 1, 'A00-A09', 'Кишечные инфекции');"
        "insert into cl3 (nmb2, c1, c2, comment) values (260, 'I20.0', 'Нестабильная стенокардия', '   '),"
        " (260, 'I20.8', 'Другие формы стенокардии', 'смотри рекомендации'),"
        " (259, 'I10', 'Эссенциальная гипертензия', null);"
        "insert into icd110 (chapterno, title) values ('01', 'Некоторые инфекционные болезни'),"
        " ('11', 'Болезни системы кровообращения');"
        "insert into icd111 (chapterno, blockid, title) values ('11', 'BlockL1-BA4', 'Ишемическая болезнь сердца'),"
        " ('01', 'BlockL1-1A0', 'Кишечные инфекции');"
        "insert into icd112 (grouping1, code, title) values ('BlockL1-BA4', 'BA40', 'Стенокардия'),"
        " ('BlockL1-BA4', 'BA40.0', '- - Нестабильная стенокардия Принцметала-Гиллера '),"
        " ('BlockL1-1A0', '1A00', 'Холера');"
        "insert into icd113 (code, title) values ('BA40', 'Стенокардия'),"
        " ('BA40.0', '- - Нестабильная СТЕНОКАРДИЯ'), ('BA41', 'Инфаркт миокарда'),"
        " ('1A00', 'Холера'), ('1A01', 'Болезнь д''Эрелля'), ('8A00', 'Болезнь Паркинсона');"));
    // The data module is made only after the file holds its rows; openData connects it and opens
    // its datasets later.
    makeDataModule();
}

// Derived members are destroyed before the base, so without this reset the temporary directory
// would be removed while the data module still held the file.
HandbookTest::~HandbookTest() { dm.reset(); }

void HandbookTest::exec(const QString& sql) const { testsupport::execSql(dbPath, sql); }

QVariant HandbookTest::scalar(const QString& sql) const { return testsupport::scalarSql(dbPath, sql); }

// A null QString, such as the default codes, becomes SQL null and any other value is quoted; the
// new patient's number is read back as max(number).
qint64 HandbookTest::addPatient(const QString& fam, const QString& diagnosis, const QString& codes)
{
    exec(QStringLiteral("insert into fmain (fam, name1, name2, ds_main, icd10s) values ('%1', 'Анна', 'Петровна', %2, %3)")
             .arg(fam, diagnosis.isNull() ? QStringLiteral("null") : QStringLiteral("'%1'").arg(diagnosis),
                  codes.isNull() ? QStringLiteral("null") : QStringLiteral("'%1'").arg(codes)));
    return scalar(QStringLiteral("select max(number) from fmain")).toLongLong();
}

void HandbookTest::openData()
{
    dm->connectTo(dbPath);
    dm->openAll();
}

// The timer must be armed before the call that exec()s the dialog; it ticks every 10 ms inside
// that modal loop, and on the first tick that finds a visible modal widget it stops, schedules its
// own deletion and runs the step.
void whenModalShown(std::function<void(QWidget* dialog)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        step(dialog);
    });
    timer->start();
}

// The cell is made current and single-clicked before the double click, so the grid's current row
// already matches what the handler reads. A null view fails the ASSERT, which only leaves this
// helper.
void doubleClickRow(QWidget* grid, int row, int column)
{
    auto* view = qobject_cast<QAbstractItemView*>(grid);
    ASSERT_NE(view, nullptr);
    const QModelIndex index = view->model()->index(row, column);
    view->setCurrentIndex(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace icdtest
