/*
 * Tests of the pharmacology handbook window, where a grid of groups drives the drugs of the
 * current group and five text pages show the current drug. They check the shipped data, creating a
 * group together with its first drug, and deleting a group after a question that counts its drugs.
 * They also check storing on leaving, including a store that fails under a foreign lock and
 * succeeds on a second try.
 */
#include "handbooks/datasetnavigator.h"
#include "handbooks/drugswindow.h"
#include "practicebooksfixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

using namespace practicebooks;

namespace {

class DrugsWindowTest : public PracticeBooksTest {
protected:
    // Name of the group holding a drug, joining drugs (fpharm2) to groups (fpharm1) by number.
    QString groupOf(const QString& drug) const
    {
        return scalar(QStringLiteral("select sbgr_name from fpharm1 g join fpharm2 d on d.number = g.number "
                                     "where d.drug_name = '%1'")
                          .arg(drug))
            .toString();
    }
};

TEST_F(DrugsWindowTest, ShowsGroupsDrugsAndTheFivePagesOfTheCurrentDrug)
{
    TfmDrugs window(context);
    show(window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Фармакологический справочник"));
    auto* pages = child<QTabWidget>(window, "PageControl1");
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    EXPECT_EQ(titles, QStringList({"Дозы", "Показания", "Противопоказания", "Осложнения", "Взаимодействие"}));

    // The shipped handbook: the groups in name order and the first drug of the first group.
    const QString firstGroup = scalar("select sbgr_name from fpharm1 order by sbgr_name limit 1").toString();
    EXPECT_EQ(window.DBGridEh1->model()->index(0, 0).data().toString(), firstGroup);
    const QString firstDrug =
        scalar("select drug_name from fpharm2 d join fpharm1 g on g.number = d.number "
               "where g.sbgr_name = '" + firstGroup + "' order by drug_name limit 1").toString();
    // The drug dataset follows the current group, so its current row is the group's first drug by
    // name.
    EXPECT_EQ(dm->fdqDrugInf->asString("drug_name"), firstDrug);
    EXPECT_EQ(child<QPlainTextEdit>(window, "dbmDose")->toPlainText(),
              scalar("select DOSE from fpharm2 where drug_name = '" + firstDrug + "'").toString());
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);  // nothing held while the physician reads
}

TEST_F(DrugsWindowTest, EveryShippedDrugHasItsFiveTextsAndEveryGroupItsDrugs)
{
    // NULL counts as empty through coalesce, so every drug must have all five texts filled.
    EXPECT_EQ(scalar("select count(*) from fpharm2 where coalesce(DOSE, '') = '' or coalesce(INDICATION, '') = '' or "
                     "coalesce(CONTRAIND, '') = '' or coalesce(BAD_EFFECT, '') = '' or coalesce(INTERACT, '') = ''").toInt(),
              0);
    // Every group must have at least one drug.
    EXPECT_EQ(scalar("select count(*) from fpharm1 where number not in (select number from fpharm2)").toInt(), 0);
    EXPECT_GE(scalar("select count(*) from fpharm2").toInt(), 30);
}

TEST_F(DrugsWindowTest, NewGroupComesWithItsFirstDrugBothStoredAtOnceAndItsTextsSurviveARestart)
{
    {
        TfmDrugs window(context);
        show(window);
        click(window, "DBNavigator1/nbInsert");
        // In the file while the window is still open, the drug in the new group.
        EXPECT_EQ(groupOf("_Препарат"), QStringLiteral("_Группа"));
        EXPECT_EQ(dm->fdqDrugs->asString("sbgr_name"), QStringLiteral("_Группа"));
        // The new group becomes row 0 of the group grid.
        EXPECT_EQ(window.DBGridEh1->currentIndex().row(), 0);
        EXPECT_EQ(dm->fdqDrugInf->asString("drug_name"), QStringLiteral("_Препарат"));

        typeInto(child<QPlainTextEdit>(window, "dbmDose"), QStringLiteral("10 мг 1 раз в сутки"));
        // Page 4 is "Взаимодействие". It is made current so its memo is shown before typing into
        // it.
        child<QTabWidget>(window, "PageControl1")->setCurrentIndex(4);
        typeInto(child<QPlainTextEdit>(window, "dbmInteract"), QStringLiteral("Не сочетать с НПВП"));
        click(window, "DBNavigator2/nbInsert");  // a second drug in the same group
        window.close();  // by the frame
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_EQ(messages.texts(), QStringList());
    // The second insert also names its drug "_Препарат", so two drugs of that name sit in the new
    // group.
    EXPECT_EQ(scalar("select count(*) from fpharm2 where drug_name = '_Препарат' and number = "
                     "(select number from fpharm1 where sbgr_name = '_Группа')").toInt(), 2);

    restart();
    TfmDrugs window(context);
    show(window);
    ASSERT_TRUE(dm->fdqDrugs->locate("sbgr_name", QStringLiteral("_Группа")));
    QStringList doses;
    for (dm->fdqDrugInf->first(); !dm->fdqDrugInf->eof(); dm->fdqDrugInf->next())
        doses << dm->fdqDrugInf->asString("DOSE") + "|" + dm->fdqDrugInf->asString("INTERACT");
    doses.sort();
    // Sorted because row order is not fixed. One drug keeps both typed texts, the other has empty
    // ones ("|").
    EXPECT_EQ(doses, QStringList({"10 мг 1 раз в сутки|Не сочетать с НПВП", "|"}));
}

TEST_F(DrugsWindowTest, DeletingAGroupAsksAndTakesItsDrugsWithIt)
{
    // Group 901 has two drugs and 902 none. restart() lets the window read them.
    exec("insert into fpharm1 (number, sbgr_name) values (901, 'Аа группа'), (902, 'Аа пустая');"
         "insert into fpharm2 (number, drug_name, DOSE) values (901, 'Альфа', '1 мг'), (901, 'Бета', '2 мг')");
    restart();
    TfmDrugs window(context);
    show(window);
    ASSERT_TRUE(dm->fdqDrugs->locate("sbgr_name", QStringLiteral("Аа группа")));
    // A drug typed into just before: its change must not hold up the deletion.
    typeInto(child<QPlainTextEdit>(window, "dbmDose"), QStringLiteral("3 мг"));

    // Refused first: the question names the group and its drug count, and the group stays current.
    messages.answers = {false};
    click(window, "DBNavigator1/nbDelete");
    EXPECT_EQ(messages.texts(), QStringList({"Удалить группу «Аа группа» вместе с препаратами (2)?"}));
    EXPECT_EQ(dm->fdqDrugs->asString("sbgr_name"), QStringLiteral("Аа группа"));

    messages.clear();
    messages.answers = {true};
    click(window, "DBNavigator1/nbDelete");
    EXPECT_FALSE(dm->fdqDrugs->locate("sbgr_name", QStringLiteral("Аа группа")));
    // Gone from the dataset but still in the file until the window is left.
    EXPECT_EQ(scalar("select count(*) from fpharm1 where number = 901").toInt(), 1);  // until the window is left

    ASSERT_TRUE(dm->fdqDrugs->locate("sbgr_name", QStringLiteral("Аа пустая")));
    messages.clear();
    messages.answers = {true};
    click(window, "DBNavigator1/nbDelete");
    // An empty group gets only the generic question.
    EXPECT_EQ(messages.texts(), QStringList({"Удалить запись?"}));

    messages.clear();
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(messages.texts(), QStringList());
    // Leaving stores both deletions, and the drugs of group 901 go with it.
    EXPECT_EQ(scalar("select count(*) from fpharm1 where number in (901, 902)").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from fpharm2 where number = 901").toInt(), 0);
}

TEST_F(DrugsWindowTest, AFailedStoreKeepsTheWindowOpenAndASecondTryStores)
{
    TfmDrugs window(context);
    show(window);
    const QString drug = dm->fdqDrugInf->asString("drug_name");
    typeInto(child<QPlainTextEdit>(window, "dbmIndication"), QStringLiteral("Проверено"));
    // A 50 ms busy timeout lets the store blocked by ForeignLock fail quickly. The error and the
    // question follow, and "no" keeps the window open.
    dm->myFDConnection1.setBusyTimeout(50);
    ForeignLock lock(dir.dbPath());
    messages.defaultAnswer = false;  // not closed without storing
    window.close();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].kind, widgets::ScriptedMessageService::Kind::Error);
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("Изменения справочника не сохранены. Закрыть справочник без сохранения?"));
    lock.release();

    messages.clear();
    // With the lock released, leaving by Esc stores silently and ends with no transaction held.
    window.reject();  // Esc
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(dm->myFDConnection1.transactionDepth(), 0);
    EXPECT_EQ(scalar("select INDICATION from fpharm2 where drug_name = '" + drug + "'").toString(),
              QStringLiteral("Проверено"));
}

}  // namespace
