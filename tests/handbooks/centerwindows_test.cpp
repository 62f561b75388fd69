/*
 * Tests the medical-centre handbook (TfmCenter1 and its card) and the internet-address handbook
 * (TfmInternetAdress1) through the PracticeBooksTest fixture. Rows are inserted with exec and
 * restart reopens the data so the windows see them. Buttons are pressed by object name, while
 * scripted message and desktop services record what would be shown or opened and supply the
 * answers to questions. What is stored is read back from the file with scalar and rows, sometimes
 * after a restart. The last test holds the database under an outside lock to check that a handbook
 * can still be closed without storing.
 */
#include "core/addressbook.h"
#include "data/dataset.h"
#include "handbooks/centerlistwindow.h"
#include "handbooks/centerwindow.h"
#include "handbooks/internetadresswindow.h"
#include "practicebooksfixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

using namespace practicebooks;

namespace {

using Kind = widgets::ScriptedMessageService::Kind;

class CentresTest : public PracticeBooksTest {
protected:
    // Reads column 1, the mark, of every grid row in edit role as an integer.
    QList<int> marksShown(const QTableView* grid) const
    {
        QList<int> marks;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            marks << grid->model()->index(row, 1).data(Qt::EditRole).toInt();
        return marks;
    }
};

TEST_F(CentresTest, ContactLineOfACentreWithOnlyANameKeepsEveryLabel)
{
    exec("insert into fcenter (hospital, flag) values ('Только имя', 3)");
    restart();
    TfmCenter1 window(context);
    show(window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Медицинские учреждения"));
    ASSERT_TRUE(dm->fdqCenter->locate("hospital", QStringLiteral("Только имя")));
    click(window, "tbtnCenter");
    // Empty address, phone, mail and site keep their labels with nothing after them.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Только имя, адрес: , тел.: , email: , сайт: ."));
}

TEST_F(CentresTest, SortButtonsAlternateAscendingAndDescending)
{
    exec("insert into fcenter (hospital, flag) values ('Яя последняя', 10), ('Аа первая', 0), ('Мм средняя', 5)");
    restart();
    TfmCenter1 window(context);
    show(window);
    QList<int> marks = marksShown(window.DBGridEh1);
    EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end()));  // the standing order

    // The first press sorts by mark ascending and the second descending, so the highest mark, 10,
    // leads.
    click(window, "tbtnFlag");
    marks = marksShown(window.DBGridEh1);
    EXPECT_TRUE(std::is_sorted(marks.begin(), marks.end()));
    click(window, "tbtnFlag");
    marks = marksShown(window.DBGridEh1);
    EXPECT_TRUE(std::is_sorted(marks.rbegin(), marks.rend()));
    EXPECT_EQ(marks.first(), 10);

    // The name sort alternates the same way.
    click(window, "tbtnSortHosp");
    EXPECT_EQ(window.DBGridEh1->model()->index(0, 0).data().toString(), QStringLiteral("Аа первая"));
    click(window, "tbtnSortHosp");
    EXPECT_EQ(window.DBGridEh1->model()->index(0, 0).data().toString(), QStringLiteral("Яя последняя"));
}

TEST_F(CentresTest, NewCentreFromItsCardOpensSiteAndMailAndSurvivesARestart)
{
    {
        TfmCenter1 window(context);
        show(window);
        bool cardSeen = false;
        // Runs while the card opened by tbtnAdd is on screen.
        whenModalShown([&](QWidget& card) {
            cardSeen = true;
            EXPECT_EQ(card.objectName(), QStringLiteral("fmCenter"));
            // A new card has an empty title.
            EXPECT_EQ(card.windowTitle(), QString());
            EXPECT_EQ(child<QLineEdit>(card, "dbedHospital")->text(), QString());
            EXPECT_EQ(child<QPlainTextEdit>(card, "dbmConsult")->toPlainText(), QString());

            click(card, "tbtnWWW");  // no site yet
            click(card, "tbtnEmail");  // no mail yet
            EXPECT_EQ(messages.texts(), QStringList({"Адрес сайта не указан.", "Адрес электронной почты не указан."}));
            EXPECT_TRUE(desktop.opened.isEmpty());

            typeInto(child<QLineEdit>(card, "dbedHospital"), QStringLiteral("НМИЦ кардиологии"));
            typeInto(child<QLineEdit>(card, "dbedEmail"), QStringLiteral("info@cardio.example.ru"));
            typeInto(child<QLineEdit>(card, "dbedWWW"), QStringLiteral("cardioweb.ru"));
            typeInto(child<QPlainTextEdit>(card, "dbmDoctor"), QStringLiteral("Кардиологи"));
            click(card, "tbtnWWW");
            click(card, "tbtnEmail");
            // A site without a scheme opens as https; mail opens as mailto.
            EXPECT_EQ(desktop.opened, (QList<QUrl>{QUrl("https://cardioweb.ru"), QUrl("mailto:info@cardio.example.ru")}));
            click(card, "tbtnExit");
        });
        click(window, "tbtnAdd");
        EXPECT_TRUE(cardSeen);
        // After the card closes, the list stands on the new centre.
        EXPECT_EQ(dm->fdqCenter->asString("hospital"), QStringLiteral("НМИЦ кардиологии"));
        click(window, "tbtnExit");
        EXPECT_FALSE(window.isVisible());
    }
    // The restart rereads the file, so the centre must have been stored.
    restart();
    TfmCenter1 window(context);
    show(window);
    ASSERT_TRUE(dm->fdqCenter->locate("hospital", QStringLiteral("НМИЦ кардиологии")));
    whenModalShown([&](QWidget& card) {
        // An existing centre's card is titled with its name.
        EXPECT_EQ(card.windowTitle(), QStringLiteral("НМИЦ кардиологии"));
        EXPECT_EQ(child<QPlainTextEdit>(card, "dbmDoctor")->toPlainText(), QStringLiteral("Кардиологи"));
        card.close();
    });
    click(window, "tbtnInfo");
}

TEST_F(CentresTest, DeleteAsksAndIsStoredAtOnceAndTheFrameStoresGridEdits)
{
    exec("insert into fcenter (hospital, flag) values ('Аа удаляемая', 1), ('Аа правка', 2)");
    restart();
    TfmCenter1 window(context);
    show(window);
    ASSERT_TRUE(dm->fdqCenter->locate("hospital", QStringLiteral("Аа удаляемая")));
    // A "no" answer keeps the centre.
    messages.answers = {false};
    click(window, "tbtnDelete");
    EXPECT_EQ(messages.texts(), QStringList({"Удалить?"}));
    EXPECT_TRUE(dm->fdqCenter->locate("hospital", QStringLiteral("Аа удаляемая")));
    messages.answers = {true};
    click(window, "tbtnDelete");
    // A "yes" removes it from the file at once, while the window is still open.
    EXPECT_EQ(scalar("select count(*) from fcenter where hospital = 'Аа удаляемая'").toInt(), 0);

    ASSERT_TRUE(dm->fdqCenter->locate("hospital", QStringLiteral("Аа правка")));
    QAbstractItemModel* model = window.DBGridEh1->model();
    // An edit of the mark in the grid is stored when the window closes.
    ASSERT_TRUE(model->setData(model->index(dm->fdqCenter->currentRow(), 1), 9));
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(scalar("select flag from fcenter where hospital = 'Аа правка'").toInt(), 9);
}

class InternetAddressesTest : public PracticeBooksTest {};

TEST_F(InternetAddressesTest, ShippedCentresAndAddressesAllOpen)
{
    // The shipped rows of both tables. Each name must be non-empty and each address must pass
    // webAddress.
    const auto addresses = rows("select hospital, www from fcenter union all select full_name_, adress from links");
    ASSERT_GE(addresses.size(), 10);
    for (const QVariantList& row : addresses) {
        EXPECT_FALSE(row[0].toString().trimmed().isEmpty());
        EXPECT_TRUE(core::webAddress(row[1].toString()).ok()) << row[0].toString().toStdString() << " " << row[1].toString().toStdString();
    }
}

TEST_F(InternetAddressesTest, OpensACheckedAddressAndRefusesOneThatIsNot)
{
    // A padded address without a scheme, text that is not an address, and an empty address.
    exec("insert into links (full_name_, adress) values ('Аа без схемы', ' scardio.ru '), ('Аа не адрес', 'спросить у коллег'),"
         "('Аа пусто', '')");
    restart();
    TfmInternetAdress1 window(context);
    show(window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Адреса Интернета"));
    for (const char* name : {"Аа без схемы", "Аа не адрес", "Аа пусто"}) {
        ASSERT_TRUE(dm->fdqAdress->locate("full_name_", QString::fromUtf8(name)));
        click(window, "btnInternet");
    }
    // Only the first is opened, trimmed and with https added.
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl("https://scardio.ru")});
    // A warning for the non-address, then the message for the empty one.
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].kind, Kind::Warning);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("«спросить у коллег» не похоже на адрес сайта")));
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("Адрес сайта не указан."));

    desktop.result = false;  // no browser on this desktop
    messages.clear();
    ASSERT_TRUE(dm->fdqAdress->locate("full_name_", QStringLiteral("Аа без схемы")));
    click(window, "btnInternet");
    EXPECT_EQ(messages.texts(),
              QStringList({"Не удалось открыть адрес https://scardio.ru: нет программы, которая его откроет."}));
}

TEST_F(InternetAddressesTest, TheFrameStoresEditsAdditionsAndDeletions)
{
    exec("insert into links (full_name_, adress) values ('Аа удаляемый', 'a.ru'), ('Аа правка', 'b.ru')");
    restart();
    {
        TfmInternetAdress1 window(context);
        show(window);
        ASSERT_TRUE(dm->fdqAdress->locate("full_name_", QStringLiteral("Аа удаляемый")));
        messages.answers = {true};
        // The deletion is confirmed, yet the row stays in the file until the window closes.
        click(window, "tbtnDel");
        EXPECT_EQ(messages.texts(), QStringList({"Удалить?"}));
        EXPECT_EQ(scalar("select count(*) from links where full_name_ = 'Аа удаляемый'").toInt(), 1);

        ASSERT_TRUE(dm->fdqAdress->locate("full_name_", QStringLiteral("Аа правка")));
        QAbstractItemModel* model = window.DBGridEh1->model();
        ASSERT_TRUE(model->setData(model->index(dm->fdqAdress->currentRow(), 1), QStringLiteral("https://b.ru/new")));
        // A new row whose name is left in the open cell editor.
        click(window, "tbtnAdd");
        QWidget* editor = window.DBGridEh1->indexWidget(window.DBGridEh1->currentIndex());
        typeInto(editor, QStringLiteral("Аа новый"));  // still being typed when the window is closed
        // Closing stores the deletion, the edit and the text still in the editor.
        window.close();
        EXPECT_FALSE(window.isVisible());
    }
    restart();
    // The new row has no address, so it reads back as null.
    EXPECT_EQ(rows("select full_name_, adress from links where full_name_ like 'Аа%' order by full_name_"),
              (QList<QVariantList>{{QStringLiteral("Аа новый"), QVariant()},
                                   {QStringLiteral("Аа правка"), QStringLiteral("https://b.ru/new")}}));
}

// A lock held by another program that does not end must not trap a handbook: "Нет" keeps the
// window and the edit, "Да" closes it and the file keeps what it held.
TEST_F(InternetAddressesTest, UnderALockThatStaysTheHandbooksMayBeClosedWithoutStoring)
{
    exec("insert into links (full_name_, adress) values ('Аа правка', 'b.ru')");
    exec("insert into fcenter (hospital, flag) values ('Аа правка', 2)");
    restart();
    // Writes under the lock fail after 20 ms instead of waiting.
    dm->myFDConnection1.setBusyTimeout(20);
    TfmInternetAdress1 addresses(context);
    TfmCenter1 centres(context);
    const struct {
        QDialog* window;
        QTableView* grid;
        data::Dataset* dataset;
        const char* nameField;
        const char* select;  // the edited column of the row
        QVariant typed;
    } cases[] = {
        {&addresses, addresses.DBGridEh1, dm->fdqAdress, "full_name_",
         "select adress from links where full_name_ = 'Аа правка'", QStringLiteral("https://b.ru/new")},
        {&centres, centres.DBGridEh1, dm->fdqCenter, "hospital", "select flag from fcenter where hospital = 'Аа правка'", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        show(*c.window);
        // The stored value before the edit, for comparing after closing without storing.
        const QVariant before = scalar(QString::fromUtf8(c.select));
        ASSERT_TRUE(c.dataset->locate(QString::fromLatin1(c.nameField), QStringLiteral("Аа правка")));
        QAbstractItemModel* model = c.grid->model();
        ASSERT_TRUE(model->setData(model->index(c.dataset->currentRow(), 1), c.typed));

        // Held from outside the data module until released.
        ForeignLock lock(dir.dbPath());
        messages.clear();
        // The question after the failed store is answered "no".
        messages.defaultAnswer = false;
        // The window stays open with the typed value still in the grid.
        c.window->close();
        EXPECT_TRUE(c.window->isVisible());
        ASSERT_EQ(messages.shown.size(), 2);
        EXPECT_EQ(messages.shown[0].kind, Kind::Error);
        EXPECT_EQ(messages.shown[1].text, QStringLiteral("Изменения справочника не сохранены. Закрыть справочник без сохранения?"));
        EXPECT_EQ(model->index(c.dataset->currentRow(), 1).data(Qt::EditRole), c.typed);

        // Now answered "yes".
        messages.defaultAnswer = true;
        c.window->close();
        EXPECT_FALSE(c.window->isVisible());
        // Closing without storing must leave no transaction open.
        EXPECT_FALSE(dm->myFDConnection1.inTransaction());
        // Released before reading, so the file can be read and shows the value it held before the
        // edit.
        lock.release();
        EXPECT_EQ(scalar(QString::fromUtf8(c.select)), before);
    }
}

}  // namespace
