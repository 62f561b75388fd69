// The drug base: one transaction from showing to closing, ticks that never reach the file, and
// the six ticked rows in the grid's order that become the prescription's lines.
#include "prescriptionfixture.h"

#include "data/sortedviewlink.h"
#include "reports/drugwindow.h"
#include "reports/receptwindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

using namespace prescriptiontest;

namespace {

class DrugBase : public PrescriptionTest {
protected:
    // Shows the base over the drugs already in the file.
    std::unique_ptr<TfmDrug> showBase()
    {
        openData();
        auto window = std::make_unique<TfmDrug>(context);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    static void click(const TfmDrug& w, const char* button) { child<QToolButton>(w, button)->click(); }

    // The base with a drug added but not stored yet, while another program holds the file
    // (`other` is left null when the lock could not be taken).
    std::unique_ptr<TfmDrug> unstoredDrugUnderALock(sqlite3*& other)
    {
        addDrug("Варфарин 2,5 мг", "Варфарин Никомед");
        auto w = showBase();
        click(*w, "tbtnAdd");
        dm->fdqDrug->setFieldValue("drug", "Апиксабан 5 мг");
        if (sqlite3_open(dbPath.toUtf8().constData(), &other) != SQLITE_OK
            || sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(other);
            other = nullptr;
        }
        return w;
    }

    // Drug and name of each prescription line as the base hands them over on "Сборка рецепта".
    static QStringList assemble(TfmDrug& w)
    {
        QStringList lines;
        whenShown([&w] { return w.receptWindow(); },
                  [&w, &lines] {
                      TfmRecept* r = w.receptWindow();
                      for (int i = 0; i < core::kReceptLines; ++i)
                          if (!r->N[i].isEmpty())
                              lines << r->N[i] + " / " + r->Ns[i];
                      r->reject();
                  });
        click(w, "tbtnMakeRep");
        return lines;
    }

    // The grid's rows, top to bottom, by drug.
    static QStringList shownDrugs(const TfmDrug& w)
    {
        QStringList drugs;
        const QAbstractItemModel* m = w.DBGridEh1->model();
        for (int row = 0; row < m->rowCount(); ++row)
            drugs << m->index(row, 1).data().toString();
        return drugs;
    }

    static int tickedInGrid(const TfmDrug& w)
    {
        const QAbstractItemModel* m = w.DBGridEh1->model();
        int n = 0;
        for (int row = 0; row < m->rowCount(); ++row)
            n += m->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
        return n;
    }

    static void tickRow(TfmDrug& w, int shownRow)
    {
        QAbstractItemModel* m = w.DBGridEh1->model();
        ASSERT_TRUE(m->setData(m->index(shownRow, 0), Qt::Checked, Qt::CheckStateRole));
    }

    static void selectRow(TfmDrug& w, int shownRow)
    {
        w.DBGridEh1->setCurrentIndex(w.DBGridEh1->model()->index(shownRow, 1));
    }

    QStringList storedDrugs() const
    {
        QStringList drugs;
        for (const QVariantList& row : rows("select drug from recept order by drug"))
            drugs << row.value(0).toString();
        return drugs;
    }

    int storedTicks() const { return scalar("select count(*) from recept where \"check\" <> 0").toInt(); }
};

TEST_F(DrugBase, NewRowStartsTickedAndNoTickIsEverStored)
{
    addDrug("Бисопролол 5 мг", "Конкор");
    addDrug("Амлодипин 5 мг", "Норваск", true);  // a tick left in the file by an older version
    auto w = showBase();
    EXPECT_TRUE(dm->myFDConnection1.inTransaction());
    EXPECT_EQ(tickedInGrid(*w), 1);

    click(*w, "tbtnClearCheck");
    EXPECT_EQ(tickedInGrid(*w), 0);

    click(*w, "tbtnAdd");
    dm->fdqDrug->setFieldValue("drug", "Периндоприл 5 мг");
    dm->fdqDrug->setFieldValue("generic", "Престариум А");
    EXPECT_EQ(tickedInGrid(*w), 1);
    EXPECT_EQ(assemble(*w), QStringList{"Периндоприл 5 мг / Престариум А"});
    EXPECT_EQ(tickedInGrid(*w), 0);  // cleared once the prescription window closed
    EXPECT_TRUE(w->receptWindow()->N[0].isEmpty());

    tickRow(*w, 0);
    click(*w, "tbtnExit");
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(dm->myFDConnection1.inTransaction());
    EXPECT_EQ(w->receptWindow(), nullptr);
    EXPECT_EQ(storedDrugs(), QStringList({"Амлодипин 5 мг", "Бисопролол 5 мг", "Периндоприл 5 мг"}));
    EXPECT_EQ(storedTicks(), 0);
    EXPECT_EQ(messageTexts(), "");
}

TEST_F(DrugBase, WhatIsTypedAfterAddGoesIntoTheNewRowAndNowhereElse)
{
    addDrug("Эналаприл 10 мг", "Энап");
    addDrug("Бисопролол 5 мг", "Конкор");
    addDrug("Амлодипин 5 мг", "Норваск");
    auto w = showBase();
    for (const auto& [drug, generic] : {std::pair{"Лизиноприл 10 мг", "Диротон"}, std::pair{"Аспирин 100 мг", "Тромбо АСС"}}) {
        click(*w, "tbtnAdd");
        // Typing into the grid opens the cell's editor; Tab stores it and moves to the next column.
        typeText(w->DBGridEh1, QString(drug).left(1));
        typeText(QApplication::focusWidget(), QString(drug).mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        typeText(QApplication::focusWidget(), generic);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    click(*w, "tbtnExit");
    ASSERT_FALSE(w->isVisible());
    QStringList stored;
    for (const QVariantList& row : rows("select drug, generic from recept order by drug"))
        stored << row.value(0).toString() + " / " + row.value(1).toString();
    EXPECT_EQ(stored, QStringList({"Амлодипин 5 мг / Норваск", "Аспирин 100 мг / Тромбо АСС", "Бисопролол 5 мг / Конкор",
                                   "Лизиноприл 10 мг / Диротон", "Эналаприл 10 мг / Энап"}));
    EXPECT_EQ(messageTexts(), "");
}

TEST_F(DrugBase, DuplicateOfATickedRowLandsTwice)
{
    addDrug("Аторвастатин 20 мг", "Аторис");
    addDrug("Эзетимиб 10 мг", "Эзетрол");
    auto w = showBase();
    selectRow(*w, 0);
    tickRow(*w, 0);
    click(*w, "tbtnDouble");
    EXPECT_EQ(shownDrugs(*w), QStringList({"Аторвастатин 20 мг", "Эзетимиб 10 мг", "Аторвастатин 20 мг"}));
    EXPECT_EQ(assemble(*w), QStringList({"Аторвастатин 20 мг / Аторис", "Аторвастатин 20 мг / Аторис"}));

    w->reject();  // the window's frame: stores like "Выход"
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(storedDrugs(), QStringList({"Аторвастатин 20 мг", "Аторвастатин 20 мг", "Эзетимиб 10 мг"}));
    EXPECT_EQ(scalar("select count(distinct number) from recept").toInt(), 3);
    EXPECT_EQ(storedTicks(), 0);
}

TEST_F(DrugBase, SixTickedRowsInTheShownOrder)
{
    // Drug names ascend where the trade names descend.
    for (int i = 1; i <= 7; ++i)
        addDrug(QString("Препарат %1").arg(i), QString("Название %1").arg(8 - i), true);
    auto w = showBase();
    const QStringList byDrug = assemble(*w);
    ASSERT_EQ(byDrug.size(), 6);
    EXPECT_EQ(byDrug.first(), "Препарат 1 / Название 7");
    EXPECT_EQ(byDrug.last(), "Препарат 6 / Название 2");
    // The one left out is named, not dropped without a word.
    EXPECT_EQ(messageTexts(), "В рецепт входят не более шести препаратов. Не вошли:\n  Препарат 7");
    messages.clear();

    // Sorting by "Название" puts the seventh drug first and leaves out the first one.
    for (int row = 0; row < 7; ++row)
        tickRow(*w, row);
    QHeaderView* header = w->DBGridEh1->horizontalHeader();
    EXPECT_EQ(header->model()->headerData(2, Qt::Horizontal).toString(), "Название");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 10, header->height() / 2));
    EXPECT_EQ(shownDrugs(*w).first(), "Препарат 7");
    const QStringList byName = assemble(*w);
    ASSERT_EQ(byName.size(), 6);
    EXPECT_EQ(byName.first(), "Препарат 7 / Название 1");
    EXPECT_EQ(byName.last(), "Препарат 2 / Название 6");
    EXPECT_EQ(messageTexts(), "В рецепт входят не более шести препаратов. Не вошли:\n  Препарат 1");

    // Other titles do not sort.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 10, header->height() / 2));
    EXPECT_EQ(shownDrugs(*w).first(), "Препарат 7");
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    click(*w, "tbtnExit");
    EXPECT_EQ(storedTicks(), 0);
}

TEST_F(DrugBase, ToolbarDeletesAtOnceTheGridsOwnCommandAsksFirst)
{
    addDrug("А", "а");
    addDrug("Б", "б");
    addDrug("В", "в");
    addDrug("Г", "г");
    auto w = showBase();
    selectRow(*w, 0);
    click(*w, "tbtnDelete");
    EXPECT_EQ(shownDrugs(*w), QStringList({"Б", "В", "Г"}));
    EXPECT_TRUE(messages.shown.isEmpty());

    selectRow(*w, 0);
    messages.answers = {false};
    QTest::keyClick(w->DBGridEh1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(messages.texts(), QStringList{"Удалить?"});
    EXPECT_EQ(shownDrugs(*w), QStringList({"Б", "В", "Г"}));

    // Two selected rows go together after one question.
    w->DBGridEh1->selectionModel()->select(w->DBGridEh1->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    messages.answers = {true};
    QTest::keyClick(w->DBGridEh1, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(shownDrugs(*w), QStringList({"В"}));
    EXPECT_EQ(storedDrugs(), QStringList({"А", "Б", "В", "Г"}));  // nothing stored before closing
    click(*w, "tbtnExit");
    EXPECT_EQ(storedDrugs(), QStringList({"В"}));
}

TEST_F(DrugBase, AFailedStoreKeepsTheWindowOpenAndTheNextCloseStoresEverything)
{
    sqlite3* other = nullptr;
    auto w = unstoredDrugUnderALock(other);
    ASSERT_TRUE(other);
    messages.defaultAnswer = false;  // not closed without storing
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(messageTexts().contains("База данных занята другой программой")) << messageTexts().toStdString();
    EXPECT_FALSE(messageTexts().contains("locked")) << messageTexts().toStdString();  // no SQLite English
    EXPECT_EQ(messages.shown.last().text, "Изменения базы препаратов не сохранены. Закрыть базу без сохранения?");
    EXPECT_TRUE(dm->myFDConnection1.inTransaction());  // a new one for the next try
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    messages.clear();
    messages.defaultAnswer = true;
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(messageTexts(), "");
    EXPECT_FALSE(dm->myFDConnection1.inTransaction());
    EXPECT_EQ(storedDrugs(), QStringList({"Апиксабан 5 мг", "Варфарин 2,5 мг"}));
    EXPECT_EQ(storedTicks(), 0);
}

// A lock that does not end must not trap the window: closed without storing, the file keeps
// what it held and the next showing reads it again.
TEST_F(DrugBase, UnderALockThatStaysThePhysicianMayCloseWithoutStoring)
{
    sqlite3* other = nullptr;
    auto w = unstoredDrugUnderALock(other);
    ASSERT_TRUE(other);
    click(*w, "tbtnExit");  // "Да", close without storing
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(messages.shown.last().text, "Изменения базы препаратов не сохранены. Закрыть базу без сохранения?");
    EXPECT_FALSE(dm->myFDConnection1.inTransaction());
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(storedDrugs(), QStringList{"Варфарин 2,5 мг"});

    messages.clear();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_EQ(shownDrugs(*w), QStringList{"Варфарин 2,5 мг"});
    click(*w, "tbtnExit");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(messageTexts(), "");
}

TEST_F(DrugBase, FindGoesFromRowToRowAndSaysWhenNothingMatches)
{
    addDrug("Бисопролол 5 мг", "Конкор");
    addDrug("Бисопролол 2,5 мг", "Бисопролол-Тева");
    addDrug("Лозартан 50 мг", "Лозап");
    auto w = showBase();
    QLineEdit* find = child<QLineEdit>(*w, "edFind");
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(find->hasFocus());
    const auto currentDrug = [&] { return dm->fdqDrug->asString("drug"); };

    typeText(find, "ЛОЗ");
    EXPECT_EQ(currentDrug(), "Лозартан 50 мг");
    find->clear();
    typeText(find, "бисопролол");
    EXPECT_EQ(currentDrug(), "Бисопролол 2,5 мг");  // the first row in the grid's order
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(currentDrug(), "Бисопролол 5 мг");
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(currentDrug(), "Бисопролол 2,5 мг");  // round again
    EXPECT_TRUE(w->isVisible());

    typeText(find, "xyz");
    EXPECT_EQ(child<QLabel>(*w, "lblFind")->text(), "Не найдено");
    click(*w, "tbtnExit");
}

}  // namespace
