/*
 * Extends the record fixture with a documents folder set in the settings, a counter for the main
 * window's "all records" callback, and one diary window. The window is made on first opening and
 * released before the data module.
 */
#include "record/fixture_diary.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QToolButton>

namespace diarytest {

DiaryTest::DiaryTest()
{
    // The folder is made and set before any window reads the settings.
    QDir().mkpath(documentsFolder());
    settings.DocCatalog = documentsFolder();
    context.showAllDiaryRecords = [this] { ++showAllCalls; };
}

DiaryTest::~DiaryTest()
{
    // Released before the base destructor resets the data module.
    window.reset();
}

qint64 DiaryTest::addRecordOf(qint64 patient, const QString& date, const QString& kind, const QString& text)
{
    const qint64 key = addRecord(patient, date, text);
    // The record is inserted first, then its kind is overwritten.
    exec(QStringLiteral("update fdata set type1='%1' where number1=%2").arg(kind).arg(key));
    return key;
}

void DiaryTest::openDiary(qint64 patient)
{
    openData(patient);
    if (!window)
        window = std::make_unique<TfmPntData1>(context);
    window->show();
    QApplication::processEvents();
}

void DiaryTest::closeDiary()
{
    window->close();
    QApplication::processEvents();
}

QStringList DiaryTest::shownColumn(const QString& field) const
{
    QStringList values;
    const data::Dataset& d = *dm->fdqData;
    const int column = d.fieldIndex(field);
    // Values come from the dataset's view rows. The check after the loop fails the test if the
    // grid shows a different number of rows.
    for (int row = 0; row < d.viewRowCount(); ++row)
        values << d.value(row, column).toString();
    EXPECT_EQ(window->pDBGridEh1->model()->rowCount(), d.viewRowCount());
    return values;
}

// A failed ASSERT here only leaves this helper; the failure stays recorded.
void DiaryTest::click(const char* button) const
{
    auto* b = child<QToolButton>(button);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
    QApplication::processEvents();
}

}  // namespace diarytest
