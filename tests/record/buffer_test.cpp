#include "record/bufferwindow.h"
#include "record/fixture_diary.h"

#include <QApplication>
#include <QTableView>
#include <QToolButton>

using namespace diarytest;

namespace {

class BufferTest : public DiaryTest {
protected:
    BufferTest()
    {
        buffer = std::make_unique<TfmBuffer>(context);
        context.showBuffer = [this] {
            buffer->show();
            QApplication::processEvents();
        };
    }
    ~BufferTest() override { buffer.reset(); }

    void clickBuffer(const char* name)
    {
        auto* b = recordtest::child<QToolButton>(*buffer, name);
        ASSERT_NE(b, nullptr);
        b->click();
        QApplication::processEvents();
    }
    int stored() const { return scalar(QStringLiteral("select count(*) from fbuffer")).toInt(); }

    // Two records of one patient copied into the buffer from the diary (the diary stores each
// command's rows at once).
    qint64 copyTwoRecords()
    {
        const qint64 from = addPatient(QStringLiteral("Григорьев"));
        addRecordOf(from, QStringLiteral("2023-05-05"), QStringLiteral("lipid"), QStringLiteral("ЛПНП 2,1"));
        addRecordOf(from, QStringLiteral("2022-04-04"), QStringLiteral("holter"), QStringLiteral("ЧСС 70"));
        openDiary(from);
        for (int row = 0; row < 2; ++row) {
            dm->fdqData->setCurrentRow(row);
            click("tbtnMoveToBuf");
        }
        return from;
    }

    std::unique_ptr<TfmBuffer> buffer;
};

}  // namespace

// The copies are in the file as soon as they are made; the buffer window shows them with their
// source in a transaction of its own and stores what it changed when it closes.
TEST_F(BufferTest, ShowsTheCopiesAndStoresThemWhenItCloses)
{
    const qint64 from = copyTwoRecords();
    EXPECT_EQ(stored(), 2);
    click("tbtnBuffer");
    ASSERT_TRUE(buffer->isVisible());
    EXPECT_EQ(buffer->windowTitle(), QStringLiteral("Буфер записей для переноса"));
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 1);
    QAbstractItemModel* grid = buffer->DBGridEh1->model();
    ASSERT_EQ(grid->rowCount(), 2);
    QStringList titles;
    for (int c = 0; c < grid->columnCount(); ++c)
        titles << grid->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Дата", "№ пациента", "№ записи", "Тип", "Файл", "Текст"}));
    EXPECT_EQ(grid->index(0, 1).data().toLongLong(), from);
    EXPECT_EQ(grid->index(1, 3).data(Qt::EditRole).toString(), QStringLiteral("holter"));

    clickBuffer("ToolButton2");
    EXPECT_FALSE(buffer->isVisible());
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    closeDiary();
    EXPECT_EQ(stored(), 2);
    EXPECT_EQ(messageTexts(), QString());
}

// "No" keeps every row; "Yes" empties the buffer, rows never stored included.
TEST_F(BufferTest, ClearingAsksFirstAndEmptiesAlsoRowsNotYetStored)
{
    exec(QStringLiteral("insert into fbuffer (number, number1, dateinvest, type1) values (9, 99, '2020-01-01', 'ecg')"));
    copyTwoRecords();
    click("tbtnBuffer");
    ASSERT_EQ(buffer->DBGridEh1->model()->rowCount(), 3);

    messages.answers = {false};
    clickBuffer("tbtnClear");
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("Очистить буфер?"));
    EXPECT_EQ(buffer->DBGridEh1->model()->rowCount(), 3);

    messages.answers = {true};
    clickBuffer("tbtnClear");
    EXPECT_EQ(buffer->DBGridEh1->model()->rowCount(), 0);
    buffer->close();
    closeDiary();
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
}

// A failed store keeps the window open with its rows; once the cause is gone the close stores.
TEST_F(BufferTest, FailedStoreKeepsTheWindowOpenForAnotherTry)
{
    exec(QStringLiteral("create trigger no_buffer before insert on fbuffer begin select raise(abort, 'буфер занят'); end"));
    copyTwoRecords();
    click("tbtnBuffer");
    messages.defaultAnswer = false;  // not closed without storing
    clickBuffer("ToolButton2");
    EXPECT_TRUE(buffer->isVisible());
    EXPECT_TRUE(messageTexts().contains(QStringLiteral("буфер занят")));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("Изменения буфера не сохранены. Закрыть буфер без сохранения?"));
    EXPECT_EQ(buffer->DBGridEh1->model()->rowCount(), 2);

    dm->myFDConnection1.exec(QStringLiteral("drop trigger no_buffer"));  // the file is the diary's now
    clickBuffer("ToolButton2");
    EXPECT_FALSE(buffer->isVisible());
    closeDiary();
    EXPECT_EQ(stored(), 2);
}
