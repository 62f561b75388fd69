// The ICD-10 browser as a handbook and as the patient card's code picker.
#include "handbooks/icd10window.h"

#include "icdfixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace icdtest;

namespace {

// Each test starts with one patient whose diagnosis codes are "I10", made the current row of
// fdqMain once the data is open, and with a new browser over the shared context.
class Icd10Browser : public HandbookTest {
protected:
    void SetUp() override
    {
        patient = addPatient(QStringLiteral("Иванова"), QStringLiteral("ИБС"), QStringLiteral("I10"));
        openData();
        // The picker writes into whatever row of fdqMain is current, so the new patient must be
        // located first.
        ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), patient));
        browser = std::make_unique<TfmICD>(context);
    }
    void TearDown() override
    {
        // A test may leave the browser shown; it is closed before being destroyed.
        if (browser->isVisible())
            browser->close();
        browser.reset();
    }
    QString current(const char* field) const { return dm->fdqICD13->asString(QString::fromLatin1(field)); }
    // ASSERT_TRUE inside a void helper only returns from the helper, so a failed locate is
    // recorded but the test keeps running.
    void selectDisease(const QString& code) const { ASSERT_TRUE(dm->fdqICD13->locate(QStringLiteral("c1"), code)); }
    // Scans the rows fdqICD13 shows for a matching c1, returning -1 when the code is not among
    // them.
    int rowOf(const QString& code) const
    {
        for (int r = 0; r < dm->fdqICD13->viewRowCount(); ++r) {
            if (dm->fdqICD13->value(r, dm->fdqICD13->fieldIndex(QStringLiteral("c1"))).toString() == code)
                return r;
        }
        return -1;
    }
    // Runs the picker as the card does; `inside` acts while it waits, then it is closed.
    void pick(const std::function<void()>& inside)
    {
        // The step is armed before showAsPicker, which blocks in its modal wait; it runs from
        // inside that wait.
        whenModalShown([&](QWidget* dialog) {
            inside();
            // tbtnExit ends the modal wait, so showAsPicker returns and the checks after pick see
            // the result.
            child<QToolButton>(*dialog, "tbtnExit")->click();
        });
        browser->showAsPicker();
    }

    qint64 patient = 0;
    std::unique_ptr<TfmICD> browser;
};

}  // namespace

// The handbook shows non-modal: it may only copy codes, and it may add and delete diseases.
TEST_F(Icd10Browser, HandbookOpensAtTheIschaemicGroupAndOnlyCopiesCodes)
{
    QApplication::clipboard()->clear();
    // fdqMain is put in edit mode to show that even an edited patient gets nothing from the
    // handbook.
    dm->fdqMain->edit();  // a patient being typed in the main window stays as typed
    browser->showAsHandbook();
    EXPECT_FALSE(browser->isModal());
    // 9 and 260 are the fixture's class IX and its group I20-I25.
    EXPECT_EQ(dm->fdqICD11->asInt(QStringLiteral("nmb1")), 9);
    EXPECT_EQ(dm->fdqICD12->asInt(QStringLiteral("nmb2")), 260);
    EXPECT_FALSE(child<QToolButton>(*browser, "tbtnCode")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(*browser, "tbtbAllICD")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(*browser, "tbtnAdd")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(*browser, "tbtnDelete")->isEnabled());

    doubleClickRow(child<QTableView>(*browser, "DBGridEh3"), rowOf(QStringLiteral("I20.8")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("I20.8"));
    // The patient was inserted without icd10, so the field stays empty after the copy.
    EXPECT_TRUE(dm->fdqMain->asString(QStringLiteral("icd10")).isEmpty());
    dm->fdqMain->cancel();

    // Moved elsewhere, the next showing is back at class 9, group 260.
    browser->close();
    // Moving to class 1 between showings shows that reopening returns to group 260 instead of
    // keeping the last position.
    ASSERT_TRUE(dm->fdqICD11->locate(QStringLiteral("nmb1"), 1));
    browser->showAsHandbook();
    EXPECT_EQ(dm->fdqICD12->asInt(QStringLiteral("nmb2")), 260);
}

TEST_F(Icd10Browser, PickerWritesTheCodeIntoThePatientBeingEdited)
{
    dm->fdqMain->edit();  // as the card holds it
    pick([&] {
        EXPECT_TRUE(browser->isModal());
        EXPECT_FALSE(child<QToolButton>(*browser, "tbtnAdd")->isEnabled());
        EXPECT_FALSE(child<QToolButton>(*browser, "tbtnDelete")->isEnabled());
        doubleClickRow(child<QTableView>(*browser, "DBGridEh3"), rowOf(QStringLiteral("I20.0")));
        // Each tbtbAllICD click puts the current disease in front of ICD10S: "I10" becomes "I20.8,
        // I10", then "I20.8, I20.8, I10". The double click before it sets icd10 and the clipboard
        // to I20.0.
        selectDisease(QStringLiteral("I20.8"));
        child<QToolButton>(*browser, "tbtbAllICD")->click();
        child<QToolButton>(*browser, "tbtbAllICD")->click();
    });
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("I20.0"));
    EXPECT_EQ(dm->fdqMain->asString(QStringLiteral("icd10")), QStringLiteral("I20.0"));
    // No check for duplicates: the newest code comes first.
    EXPECT_EQ(dm->fdqMain->asString(QStringLiteral("ICD10S")), QStringLiteral("I20.8, I20.8, I10"));
    // The card stores the patient as usual; the browser wrote nothing itself.
    EXPECT_EQ(scalar(QStringLiteral("select icd10 from fmain")).toString(), QString());

    // Not being edited: the code only reaches the clipboard.
    dm->fdqMain->cancel();
    // With fdqMain no longer in edit mode, a double click in the picker copies the code but writes
    // nothing.
    pick([&] { doubleClickRow(child<QTableView>(*browser, "DBGridEh3"), rowOf(QStringLiteral("I20.8"))); });
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("I20.8"));
    EXPECT_TRUE(dm->fdqMain->asString(QStringLiteral("icd10")).isEmpty());
}

// A picker request while the handbook is open reuses the same window, switching it to picker mode,
// where tbtnCode writes the selected code into the edited patient without a message.
TEST_F(Icd10Browser, PickerAskedWhileTheHandbookIsOpenTakesItsPlace)
{
    browser->showAsHandbook();
    dm->fdqMain->edit();
    pick([&] {
        EXPECT_TRUE(browser->pickerMode());
        EXPECT_TRUE(child<QToolButton>(*browser, "tbtnCode")->isEnabled());
        selectDisease(QStringLiteral("I20.8"));
        child<QToolButton>(*browser, "tbtnCode")->click();
    });
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(dm->fdqMain->asString(QStringLiteral("icd10")), QStringLiteral("I20.8"));
    dm->fdqMain->cancel();
}

// Column 2 marks only a comment with text: "*" for I20.8, nothing for I20.0, whose comment is all
// blanks. The name hint is read from row 0 yet must be the name of the record selected just
// before.
TEST_F(Icd10Browser, CommentMarkAndNameHint)
{
    browser->showAsHandbook();
    QAbstractItemModel* model = child<QTableView>(*browser, "DBGridEh3")->model();
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(model->index(rowOf(QStringLiteral("I20.0")), 2).data().toString(), QString());  // blanks only
    EXPECT_EQ(model->index(rowOf(QStringLiteral("I20.8")), 2).data().toString(), QStringLiteral("*"));
    selectDisease(QStringLiteral("I20.8"));
    EXPECT_EQ(model->index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Другие формы стенокардии"));
}

TEST_F(Icd10Browser, AddedDiseaseTakesCodeAndCommentAndIsStoredFromItsCard)
{
    browser->showAsHandbook();
    selectDisease(QStringLiteral("I20.8"));
    // The card opens modal from tbtnAdd, so its script is armed first. The code is taken from the
    // selected I20.8, and the group code comes from its group 260.
    whenModalShown([&](QWidget* card) {
        auto* name = child<QLineEdit>(*card, "dbedName");
        EXPECT_TRUE(name->text().isEmpty());
        EXPECT_EQ(child<QLineEdit>(*card, "dbedCode")->text(), QStringLiteral("I20.8"));
        EXPECT_EQ(child<QLineEdit>(*card, "edGroupCode")->text(), QStringLiteral("I20-I25"));
        typeInto(name, QStringLiteral("Стенокардия покоя"));
        child<QPushButton>(*card, "btnExit")->click();
    });
    // The click blocks until the card is closed; the new row must then carry the comment copied
    // from I20.8.
    child<QToolButton>(*browser, "tbtnAdd")->click();
    // In the file as soon as the card is left, before the browser closes.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cl3 where c1='I20.8' and nmb2=260 and "
                                    "comment='смотри рекомендации' and c2='Стенокардия покоя'"))
                  .toInt(),
              1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Icd10Browser, DeleteAsksFirst)
{
    browser->showAsHandbook();
    selectDisease(QStringLiteral("I20.0"));
    // The first deletion is refused and the second confirmed, so the row survives one click and is
    // gone after the next.
    messages.answers = {false, true};
    child<QToolButton>(*browser, "tbtnDelete")->click();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cl3 where c1='I20.0'")).toInt(), 1);
    child<QToolButton>(*browser, "tbtnDelete")->click();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cl3 where c1='I20.0'")).toInt(), 0);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Удалить?"));
}
