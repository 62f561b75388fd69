/*
 * Tests of the recommendations window over the fcure table: copying a selection or the whole memo
 * to the clipboard, pasting at the cursor, deleting and adding entries, and storing on exit. Each
 * test starts with one two-line entry, "Аа тест", made current and with its memo widget looked up.
 * Edits wait in the dataset as cached changes and reach the file only when the window is left, by
 * its button or by the frame.
 */
#include "handbooks/curesyndromwindow.h"
#include "practicebooksfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextCursor>

using namespace practicebooks;

namespace {

// The seeded entry's text, the same two lines SetUp joins with char(10).
const QString kText = QStringLiteral("Первая строка\nВторая строка");

class CureSyndromWindowTest : public PracticeBooksTest {
protected:
    void SetUp() override
    {
        exec("insert into fcure (txtname, txt) values ('Аа тест', 'Первая строка' || char(10) || 'Вторая строка')");
        // restart() after the direct insert so the data module reads the new row.
        restart();
        window = std::make_unique<TfmCureSyndrom>(context);
        show(*window);
        ASSERT_TRUE(dm->fdqCure->locate("txtname", QStringLiteral("Аа тест")));
        memo = child<QPlainTextEdit>(*window, "DBMemo1");
    }
    void TearDown() override
    {
        // Only a window still visible is closed, since some tests leave it themselves.
        if (window && window->isVisible())
            window->close();
    }

    // Selects from `from` to `to` with the anchor at `from`. Equal values only place the cursor.
    void select(int from, int to)
    {
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
    }
    QString storedText() const { return scalar("select txt from fcure where txtname = 'Аа тест'").toString(); }

    std::unique_ptr<TfmCureSyndrom> window;
    QPlainTextEdit* memo = nullptr;
};

TEST_F(CureSyndromWindowTest, CopiesTheSelectionOrTheWholeText)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Рекомендации"));
    EXPECT_EQ(memo->toPlainText(), kText);
    // "Первая строка" is 13 characters and the newline is position 13, so 14..20 is "Вторая". The
    // range 6..7 is the blank between "Первая" and "строка", which copies like no selection.
    const struct {
        int from, to;
        const char* button;
        QString copied;
    } cases[] = {
        {14, 20, "tbtnCopyToBuffer", QStringLiteral("Вторая")},
        {0, 0, "tbtnCopyToBuffer", kText},    // nothing selected
        {6, 7, "tbtnCopyToBuffer", kText},    // only a blank
        {14, 20, "tbtnCopyAll", kText},
    };
    for (const auto& c : cases) {
        // The clipboard is primed with other text so a button that copied nothing fails the check.
        QApplication::clipboard()->setText(QStringLiteral("прежнее"));
        select(c.from, c.to);
        click(*window, c.button);
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied) << c.button << " " << c.from;
    }
}

TEST_F(CureSyndromWindowTest, PasteGoesInAtTheCursorIsCachedAtOnceAndStoredOnExit)
{
    QApplication::clipboard()->setText(QStringLiteral("Аспирин 75 мг. "));
    select(0, 0);
    click(*window, "tbtnCopyFromBuffer");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Аспирин 75 мг. ") + kText);
    // The paste is posted at once: the dataset is back in Browse with one cached change, while the
    // file still holds the old text.
    EXPECT_EQ(dm->fdqCure->state(), data::Dataset::State::Browse);
    EXPECT_EQ(dm->fdqCure->pendingChangeCount(), 1);
    EXPECT_EQ(storedText(), kText);

    QApplication::clipboard()->setText(QStringLiteral("!"));
    // With the cursor at the end, the paste is appended.
    select(memo->toPlainText().size(), memo->toPlainText().size());
    click(*window, "tbtnCopyFromBuffer");
    EXPECT_TRUE(memo->toPlainText().endsWith(QStringLiteral("строка!")));

    QApplication::clipboard()->clear();
    // With an empty clipboard the button only reports, leaving the memo as it was.
    click(*window, "tbtnCopyFromBuffer");
    EXPECT_EQ(messages.texts(), QStringList({"В буфере обмена нет текста."}));

    click(*window, "tbtnExit");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(storedText(), QStringLiteral("Аспирин 75 мг. ") + kText + "!");
    // The old window is destroyed before restart so a fresh window reads the text back from the
    // file.
    window.reset();
    restart();
    TfmCureSyndrom again(context);
    show(again);
    ASSERT_TRUE(dm->fdqCure->locate("txtname", QStringLiteral("Аа тест")));
    EXPECT_EQ(child<QPlainTextEdit>(again, "DBMemo1")->toPlainText(), QStringLiteral("Аспирин 75 мг. ") + kText + "!");
}

TEST_F(CureSyndromWindowTest, DeleteWithoutAQuestionAndAddANamedOneStoredByTheFrame)
{
    // Deletion asks no question.
    click(*window, "tbtnDel");
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_FALSE(dm->fdqCure->locate("txtname", QStringLiteral("Аа тест")));

    click(*window, "tbtnAdd");
    // Add opens an editor in the current grid cell for the new name.
    QWidget* editor = window->DBGridEh1->indexWidget(window->DBGridEh1->currentIndex());
    ASSERT_NE(editor, nullptr);
    typeInto(editor, QStringLiteral("Аб новая"));
    typeInto(memo, QStringLiteral("Текст новой рекомендации"));
    // Closing by the frame stores the deletion and the new entry together without any message.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(scalar("select count(*) from fcure where txtname = 'Аа тест'").toInt(), 0);
    EXPECT_EQ(scalar("select txt from fcure where txtname = 'Аб новая'").toString(),
              QStringLiteral("Текст новой рекомендации"));
}

}  // namespace

TEST_F(CureSyndromWindowTest, LongTitlesAreShownWholeOnSeveralLines)
{
    auto* grid = child<QTableView>(*window, "DBGridEh1");
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Название"));
    dm->fdqCure->edit();
    dm->fdqCure->setFieldValue(QStringLiteral("txtname"),
                               QStringLiteral("Артериальная гипертензия у пациентов с сахарным диабетом 2 типа "
                                              "и хронической болезнью почек: выбор комбинированной терапии"));
    dm->fdqCure->post();
    // processEvents lets the grid lay out the changed row before its height is read. A height
    // above two font lines means the title wraps.
    QApplication::processEvents();
    const int row = dm->fdqCure->currentRow();
    EXPECT_GT(grid->rowHeight(row), 2 * grid->fontMetrics().height());
}
