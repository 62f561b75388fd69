// The ICD-11 browser and its search.
#include "handbooks/icd11seek.h"
#include "handbooks/icd11window.h"

#include "icdfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

using namespace icdtest;

namespace {

// Each test opens the data and builds a new search window over it.
class Icd11 : public HandbookTest {
protected:
    void SetUp() override
    {
        openData();
        search = std::make_unique<TfmICD11seek>(context);
    }
    void TearDown() override { search.reset(); }

    // The codes found for a title part and a code part, in the order shown.
    QStringList found(const QString& title, const QString& code)
    {
        // Both fields are filled before sbtnTitlePage runs the search, and the answer is read back
        // from fdqICD113.
        child<QLineEdit>(*search, "edQuery")->setText(title);
        child<QLineEdit>(*search, "edCode")->setText(code);
        child<QToolButton>(*search, "sbtnTitlePage")->click();
        return shownCodes();
    }
    // Lists the code of each row fdqICD113 shows, in display order.
    QStringList shownCodes() const
    {
        QStringList codes;
        for (int r = 0; r < dm->fdqICD113->viewRowCount(); ++r)
            codes << dm->fdqICD113->value(r, dm->fdqICD113->fieldIndex(QStringLiteral("code"))).toString();
        return codes;
    }

    std::unique_ptr<TfmICD11seek> search;
};

}  // namespace

// Each showing searches with the text then in edQuery: the first uses the default "стенокардия",
// the second the "холера" typed while the window was closed.
TEST_F(Icd11, SearchOpensOnAnginaAndRepeatsOnEveryShowing)
{
    search->show();
    EXPECT_EQ(child<QLineEdit>(*search, "edQuery")->text(), QStringLiteral("стенокардия"));
    EXPECT_EQ(child<QLineEdit>(*search, "edCode")->placeholderText(), QStringLiteral("код"));
    // Case is ignored: BA40.0's title holds the word in capitals. The memo shows the title of the
    // first row found.
    EXPECT_EQ(shownCodes(), (QStringList{"BA40", "BA40.0"}));
    EXPECT_EQ(child<QTableView>(*search, "DBGridEh3")->model()->rowCount(), 2);
    EXPECT_EQ(child<QPlainTextEdit>(*search, "DBMemo1")->toPlainText(), QStringLiteral("Стенокардия"));

    search->close();
    child<QLineEdit>(*search, "edQuery")->setText(QStringLiteral("холера"));
    search->show();
    EXPECT_EQ(shownCodes(), QStringList{"1A00"});
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Icd11, SearchFindsTitlesInAnyCaseAndCodePartsAnywhere)
{
    struct Case {
        const char* title;
        const char* code;
        QStringList codes;
    };
    // "a0" matches 1A00, 1A01 and 8A00 but not BA40, whose code holds "A4". "0." matches only
    // BA40.0. Neither stored title holds "болезнь_", yet both titles starting with "Болезнь " are
    // listed, so "_" matches the space there. Two empty fields list all six rows in table order.
    const Case cases[] = {
        {"Стенокардия", "", {"BA40", "BA40.0"}},
        {"СТЕНОКАРДИЯ", "", {"BA40", "BA40.0"}},
        {"", "a0", {"1A00", "1A01", "8A00"}},  // anywhere in the code, any case
        {"", "0.", {"BA40.0"}},
        {"д'Эрелл", "", {"1A01"}},  // the quote is a letter of the title, not of the SQL
        {"болезнь", "8", {"8A00"}},
        {"болезнь_", "", {"1A01", "8A00"}},
        {"x' or '1'='1", "", {}},
        {"", "", {"BA40", "BA40.0", "BA41", "1A00", "1A01", "8A00"}},
    };
    // The streamed title and code name the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(found(QString::fromUtf8(c.title), QString::fromUtf8(c.code)), c.codes) << c.title << " / " << c.code;
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Copying uses the current found row, BA40.0, and its title loses the leading "- - ". With nothing
// found, the code copied is empty.
TEST_F(Icd11, CopiesCodeAndTheTitleWithoutDashes)
{
    found(QStringLiteral("нестабильная"), {});
    child<QToolButton>(*search, "tbtnCode")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("BA40.0"));
    child<QToolButton>(*search, "tbtnCopyDisease")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Нестабильная СТЕНОКАРДИЯ"));
    // Nothing found: the copies are empty.
    found(QStringLiteral("нет такого"), {});
    child<QToolButton>(*search, "tbtnCode")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QString());

    TfmICD11 browser(context);
    bool searchShown = false;
    // The callback takes the place of opening the real search window, so the tbtnICD11seek click
    // can be checked by the flag alone.
    browser.setSearchWindow([&] { searchShown = true; });
    browser.show();
    EXPECT_EQ(dm->fdqICD110->asString(QStringLiteral("chapterno")), QStringLiteral("11"));
    ASSERT_TRUE(dm->fdqICD112->locate(QStringLiteral("code"), QStringLiteral("BA40.0")));
    // The copied entity title loses all its dashes, even the inner hyphen, and its trailing blank:
    // '- - Нестабильная стенокардия Принцметала-Гиллера ' becomes 'Нестабильная стенокардия
    // ПринцметалаГиллера'.
    child<QToolButton>(browser, "tbtnCopyDisease")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Нестабильная стенокардия ПринцметалаГиллера"));
    doubleClickRow(child<QTableView>(browser, "DBGridEh3"), 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("BA40"));
    child<QToolButton>(browser, "tbtnICD11seek")->click();
    EXPECT_TRUE(searchShown);
}

// The block list shows the codes a block holds, never the WHO's block ids.
TEST_F(Icd11, BlocksShowTheirCodeRangeInsteadOfTheirIds)
{
    // Adds a block with no entities, a block whose id is a chapter id, and BA4 entities with an
    // empty code and a code with a letter after the digits.
    exec(QStringLiteral("insert into icd111 (chapterno, blockid, title) values ('11', 'BlockL1-BA8', 'Пустой блок'),"
                        " ('11', 'Chapter11', 'Болезни системы кровообращения');"
                        "insert into icd112 (grouping1, code, title) values ('BlockL1-BA4', '', '- Подблок'),"
                        " ('BlockL1-BA4', 'BA4Z.1', '- - Другая'), ('BlockL1-BA4', 'BA41', 'Инфаркт миокарда'),"
                        " ('Chapter11', 'BE2Y', 'Другие болезни')"));
    // fdqICD111 was opened before the insert, so it is reopened to show the new blocks.
    dm->fdqICD111->close();
    dm->fdqICD111->open();
    TfmICD11 browser(context);
    browser.show();
    ASSERT_EQ(dm->fdqICD110->asString(QStringLiteral("chapterno")), QStringLiteral("11"));
    const QAbstractItemModel* blocks = child<QTableView>(browser, "DBGridEh2")->model();
    EXPECT_EQ(blocks->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Код"));
    QStringList shown;
    for (int r = 0; r < blocks->rowCount(); ++r)
        shown << blocks->index(r, 0).data().toString() + u'|' + blocks->index(r, 1).data().toString();
    // The expected range for BA4 runs from BA40 to BA4Z, taken from codes cut before their dot,
    // and the empty code is ignored. The empty block shows no code, and Chapter11, with only BE2Y,
    // shows that code alone.
    EXPECT_EQ(shown, QStringList({"BA40-BA4Z|Ишемическая болезнь сердца", "|Пустой блок",
                                  "BE2Y|Болезни системы кровообращения"}));
    // The entities still follow their block.
    dm->fdqICD111->setCurrentRow(0);
    // Block row 0 is BA4: the fixture's BA40 and BA40.0 plus three inserted entities, the empty
    // code included, make 5.
    EXPECT_EQ(dm->fdqICD112->recordCount(), 5);
}
