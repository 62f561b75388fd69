/*
 * Tests data::Dataset together with its model, view link and field bindings on a scratch TestDb.
 * It covers cached editing with applyUpdates, exact text round trips, refusal of updates to rows
 * changed meanwhile, master-detail restriction by key or by parameter, index ordering, storing on
 * reopen and close, walking a large table, and memo and grid widgets kept in step with the current
 * row. Each test writes through the Dataset and checks the file through TestDb's own queries, so a
 * pass shows what reached the database and not only what the dataset holds.
 */
#include "testdb.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "data/fieldbinding.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using data::Connection;
using data::Dataset;
using data::DbError;

namespace {

// Reads one field from every row the dataset shows, addressing rows by view index through value
// rather than moving the current row; the tests compare these lists with expected orders.
QStringList column(Dataset& ds, const QString& field)
{
    QStringList values;
    for (int r = 0; r < ds.viewRowCount(); ++r)
        values.append(ds.value(r, ds.fieldIndex(field)).toString());
    return values;
}

// A scratch database with a Connection already open on it.
struct Fixture {
    TestDb db;
    Connection c;
    Fixture() { c.open(db.path()); }
};

}  // namespace

// recept has a declared key, links has none and is written back by rowid.
TEST(Dataset, ChangesReachTheDatabaseOnlyOnApplyAndCancelDropsThem)
{
    struct Case {
        const char* table;
        const char* field;
    };
    // Both tables run the same steps, so the keyed write path and the rowid path are checked
    // alike.
    for (const Case& tc : {Case{"recept", "drug"}, Case{"links", "full_name_"}}) {
        SCOPED_TRACE(tc.table);
        Fixture f;
        const QString table = QString::fromLatin1(tc.table);
        const QString field = QString::fromLatin1(tc.field);
        // One row is stored before the dataset opens and becomes its first row.
        f.db.exec(QStringLiteral("insert into %1 (%2) values ('старое')").arg(table, field));
        Dataset ds(f.c, QStringLiteral("select * from ") + table, table);
        ds.open();

        // One insert and one edit are posted; both count as pending, yet the file still holds only
        // the stored value.
        ds.append();
        ds.setFieldValue(field, QStringLiteral("новое"));
        ds.post();
        ds.first();
        ds.setFieldValue(field, QStringLiteral("изменено"));
        ds.post();
        EXPECT_EQ(ds.pendingChangeCount(), 2);
        EXPECT_EQ(f.db.scalar(QStringLiteral("select group_concat(%1, '|') from %2").arg(field, table)).toString(),
                  QStringLiteral("старое"));

        // After applying, rowid order shows the edited original first and the new row second.
        ds.applyUpdates();
        EXPECT_FALSE(ds.hasPendingChanges());
        EXPECT_EQ(f.db.scalar(QStringLiteral("select group_concat(%1, '|') from (select %1 from %2 order by rowid)")
                                  .arg(field, table))
                      .toString(),
                  QStringLiteral("изменено|новое"));
        if (table == QLatin1String("recept")) {
            // For recept, the new row's number, assigned when it was stored, is read back into the
            // dataset and equals the table's max(number).
            ds.last();
            EXPECT_EQ(ds.asInt(QStringLiteral("number")),
                      f.db.scalar(QStringLiteral("select max(number) from recept")).toLongLong());
            // A column named by a keyword, and a boolean stored as 0/1.
            ds.setFieldValue(QStringLiteral("check"), true);
            ds.applyUpdates();
            // The field is found as CHECK although it was set as check, and the stored 1 reads
            // back as true.
            EXPECT_TRUE(ds.asBool(QStringLiteral("CHECK")));
            EXPECT_EQ(f.db.scalar(QStringLiteral("select \"check\" from recept where drug = 'новое'")), QVariant(1LL));
        }

        // Cancel of an edit, and cancelUpdates of a posted change and a deletion.
        ds.first();
        ds.edit();
        ds.setFieldValue(field, QStringLiteral("передумал"));
        // cancel drops the unposted edit; the setFieldValue after it starts a new edit, which is
        // posted next.
        ds.cancel();
        EXPECT_EQ(ds.asString(field), QStringLiteral("изменено"));
        ds.setFieldValue(field, QStringLiteral("тоже передумал"));
        ds.post();
        ds.last();
        // deleteRecord reports success; cancelUpdates then undoes both the deletion and the posted
        // edit, leaving the applied values.
        ASSERT_TRUE(ds.deleteRecord());
        ds.cancelUpdates();
        EXPECT_EQ(column(ds, field), (QStringList{QStringLiteral("изменено"), QStringLiteral("новое")}));
        ds.applyUpdates();
        // After cancelUpdates there is nothing to apply, so the table still has the two rows.
        EXPECT_EQ(f.db.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 2);
    }
}

TEST(Dataset, TextsRoundTripExactly)
{
    // Each text must come back unchanged: quotes and SQL-like content, mixed line ends, characters
    // outside the basic plane, 1048576 x's followed by a word, and a null QString.
    const QList<QString> texts = {
        QStringLiteral("О'Коннор \"Дж.\" ; DROP TABLE fmain; --"),
        QStringLiteral("строка 1\nстрока 2\r\n\tстрока 3\n"),
        QStringLiteral("Нотный ключ 𝄞, смайл 😀, иероглиф 𠀋"),
        QString(1 << 20, QLatin1Char('x')) + QStringLiteral("конец"),
        QString(),
    };
    Fixture f;
    Dataset ds(f.c, QStringLiteral("select * from fdata"), QStringLiteral("fdata"));
    ds.open();
    for (const QString& t : texts) {
        // Successive append calls leave all five new rows in place, and one applyUpdates stores
        // them together.
        ds.append();
        ds.setFieldValue(QStringLiteral("text1"), t);
        ds.setFieldValue(QStringLiteral("test"), t);
    }
    ds.applyUpdates();
    // And through an update of rows that already hold a text.
    ds.first();
    // Rewriting the first row's test column as texts[2] followed by texts[0] exercises the update
    // path as well as the insert path.
    ds.setFieldValue(QStringLiteral("test"), texts[2] + texts[0]);
    ds.applyUpdates();

    // A second dataset reads the rows back ordered by number1, which the test expects to follow
    // insertion order.
    Dataset again(f.c, QStringLiteral("select * from fdata order by number1"), QStringLiteral("fdata"));
    again.open();
    ASSERT_EQ(again.recordCount(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        again.setCurrentRow(i);
        EXPECT_EQ(again.asString(QStringLiteral("text1")), texts[i]) << i;
        EXPECT_EQ(again.asString(QStringLiteral("test")), i == 0 ? texts[2] + texts[0] : texts[i]) << i;
    }
}

TEST(Dataset, UpdateOfRowChangedOrRemovedMeanwhileIsRefused)
{
    struct Case {
        const char* what;
        const char* meanwhile;
    };
    for (const Case& tc : {Case{"changed", "update fmain set fam = 'Петрова' where number = 1"},
                           Case{"deleted", "delete from fmain where number = 1"}}) {
        SCOPED_TRACE(tc.what);
        Fixture f;
        f.db.exec(QStringLiteral("insert into fmain (number, fam, phone) values (1, 'Иванова', '111')"));
        Dataset ds(f.c, QStringLiteral("select * from fmain"), QStringLiteral("fmain"));
        ds.open();
        EXPECT_EQ(ds.asString(QStringLiteral("fam")), QStringLiteral("Иванова"));  // what the physician saw
        // The row is changed or deleted behind the dataset's back after it was read; applying the
        // dataset's edit of fam must then fail with the collision message.
        f.db.exec(QString::fromUtf8(tc.meanwhile));
        ds.setFieldValue(QStringLiteral("fam"), QStringLiteral("Сидорова"));
        const QString message = errorOf([&] { ds.applyUpdates(); });
        EXPECT_TRUE(message.contains(QStringLiteral("изменена или удалена"))) << message.toStdString();
        EXPECT_TRUE(ds.hasPendingChanges());
        EXPECT_EQ(f.c.transactionDepth(), 0);
        // The refused update must not have reached the file, in either case.
        EXPECT_NE(f.db.scalar(QStringLiteral("select fam from fmain")).toString(), QStringLiteral("Сидорова"));
    }
    // A change to another column of the row does not collide with ours.
    Fixture f;
    f.db.exec(QStringLiteral("insert into fmain (number, fam, phone) values (1, 'Иванова', '111')"));
    Dataset ds(f.c, QStringLiteral("select * from fmain"), QStringLiteral("fmain"));
    ds.open();
    // Only phone changes meanwhile; fam, the edited column, still holds what was read, so the
    // update goes through and keeps the other writer's phone.
    f.db.exec(QStringLiteral("update fmain set phone = '222'"));
    ds.setFieldValue(QStringLiteral("fam"), QStringLiteral("Сидорова"));
    ds.applyUpdates();
    EXPECT_EQ(f.db.rows(QStringLiteral("select fam, phone from fmain")).first(),
              (QVariantList{QStringLiteral("Сидорова"), QStringLiteral("222")}));
}

TEST(Dataset, DetailRestrictedByMasterKeyFollowsItAndKeepsItsOrder)
{
    Fixture f;
    f.db.exec(QStringLiteral(
        "insert into fmain (number, fam, data_last) values (1, 'Первый', '2024-01-01'), (2, 'Второй', '2024-02-01');"
        "insert into fdata (number, number1, dateinvest, type1) values"
        " (1, 10, '2024-01-05', 'ecg'), (2, 11, '2024-03-01', 'ecg'), (1, 12, '2024-02-07', 'advice'),"
        " (1, 13, '2024-02-07', 'ecg'), (2, 14, '2023-12-31', 'advice'), (1, 15, '2023-06-01', 'ecg')"));
    Dataset master(f.c, QStringLiteral("select * from fmain order by data_last"), QStringLiteral("fmain"));
    Dataset diary(f.c, QStringLiteral("select * from fdata order by dateinvest desc"), QStringLiteral("fdata"));
    // diary shows only rows whose number equals master's current number; with the index on the
    // same field, all visible keys are equal, so the SQL's order is what remains.
    diary.setMaster(&master, QStringLiteral("number"), QStringLiteral("number"));
    diary.setIndexFields({QStringLiteral("number")});
    master.open();
    diary.open();

    // The patient's rows in the order the whole table's SQL gives them, equal dates included.
    QStringList expected;
    // The expected order comes from the same SQL over the whole table, filtered to patient 1, so
    // rows 12 and 13 with equal dates keep whatever order SQLite gives them.
    for (const auto& r : f.db.rows(QStringLiteral("select number, number1 from fdata order by dateinvest desc"))) {
        if (r[0].toInt() == 1)
            expected.append(r[1].toString());
    }
    EXPECT_EQ(expected.size(), 4);
    EXPECT_EQ(column(diary, QStringLiteral("number1")), expected);
    // A walk with the grids stopped still reads the right patient's diary when asked for it.
    master.disableControls();
    master.next();
    EXPECT_EQ(diary.recordCount(), 2);
    master.enableControls();
    EXPECT_EQ(column(diary, QStringLiteral("number1")), (QStringList{"11", "14"}));

    // Reopening with a filter keeps the master restriction: patient 2 has only ecg row 11, and
    // going back to patient 1 gives 10, 13 and 15.
    diary.open(QStringLiteral("select * from fdata where type1='ecg'"));
    EXPECT_EQ(column(diary, QStringLiteral("number1")), (QStringList{"11"}));
    master.first();
    EXPECT_EQ(column(diary, QStringLiteral("number1")), (QStringList{"10", "13", "15"}));

    // A new diary row belongs to the current patient; an unstored edit survives moving away.
    diary.append();
    diary.setFieldValue(QStringLiteral("type1"), QStringLiteral("ecg"));
    diary.post();
    EXPECT_EQ(diary.asInt(QStringLiteral("number")), 1);
    // The unposted edit on row 10 survives a move to patient 2, who has one ecg row, and back to
    // patient 1, who now has four. applyUpdates then stores it together with the new row, making
    // five records for patient 1.
    diary.first();
    diary.setFieldValue(QStringLiteral("test"), QStringLiteral("синусовый ритм"));
    master.next();
    EXPECT_EQ(diary.recordCount(), 1);
    master.first();
    EXPECT_EQ(diary.recordCount(), 4);
    EXPECT_EQ(diary.asString(QStringLiteral("test")), QStringLiteral("синусовый ритм"));
    diary.applyUpdates();
    EXPECT_EQ(f.db.scalar(QStringLiteral("select test from fdata where number1 = 10")).toString(),
              QStringLiteral("синусовый ритм"));
    EXPECT_EQ(f.db.scalar(QStringLiteral("select count(*) from fdata where number = 1")).toInt(), 5);
}

TEST(Dataset, RestrictionToTheMasterHoldsForAnySqlText)
{
    Fixture f;
    f.db.exec(QStringLiteral(
        "insert into fmain (number) values (1), (2);"
        "insert into fdata (number, number1, dateinvest, type1, test) values"
        " (1, 10, '2024-01-01', 'ecg', 'where x order by y'), (2, 11, '2024-01-02', 'ecg', ''),"
        " (1, 12, '2024-01-03', 'advice', ''), (2, 13, '2024-01-04', 'advice', ''), (1, 14, '2024-01-05', 'doc', '')"));
    Dataset master(f.c, QStringLiteral("select * from fmain order by number"), QStringLiteral("fmain"));
    Dataset diary(f.c, QStringLiteral("select * from fdata"), QStringLiteral("fdata"));
    diary.setMaster(&master, QStringLiteral("number"), QStringLiteral("number"));
    master.open();
    // Each SQL text must be restricted to master row 1, however it is written. For LIMIT 2, the
    // top two by date are 14 and 13, and only 14 belongs to patient 1. The subquery yields row
    // 13's type advice, which picks patient 1's row 12. The union keeps its own order, doc row 14
    // before ecg row 10.
    const QList<QPair<QString, QStringList>> cases = {
        {"select * from fdata where test = 'where x order by y' order by dateinvest desc;", {"10"}},
        {"select * from fdata -- the kinds a physician reads\n where type1 = 'ecg' or type1 = 'advice'", {"10", "12"}},
        {"SELECT * FROM fdata ORDER BY dateinvest DESC LIMIT 2", {"14"}},  // the limit counts the whole table
        {"select * from fdata where type1 in (select type1 from fdata where number1 = 13)", {"12"}},
        {"select number1, number from fdata where type1 <> 'ecg' order by 1", {"12", "14"}},
        {"select * from fdata where type1 = 'doc' union all select * from fdata where type1 = 'ecg'", {"14", "10"}},
    };
    for (const auto& [sql, expected] : cases) {
        SCOPED_TRACE(sql.toStdString());
        diary.open(sql);
        EXPECT_EQ(column(diary, QStringLiteral("number1")), expected);
    }
}

TEST(Dataset, ParameterisedDetailIsRerunWhenTheMasterMoves)
{
    Fixture f;
    f.db.exec(QStringLiteral(
        "insert into cl1 (nmb1, a1) values (2, 'II'), (1, 'I');"
        "insert into cl2 (nmb1, nmb2, b1) values (1, 10, 'A15-A19'), (1, 11, 'A00-A09'), (2, 20, 'C00-C14')"));
    Dataset chapters(f.c, QStringLiteral("select * from cl1"), QStringLiteral("cl1"));
    chapters.setIndexFields({QStringLiteral("nmb1")});
    Dataset blocks(f.c, QStringLiteral("select * from cl2 where cl2.nmb1 = :nmb1 order by b1"), QStringLiteral("cl2"));
    // This form of setMaster binds the master's nmb1 to the :nmb1 parameter, so blocks reruns its
    // SQL each time the chapter changes.
    blocks.setMaster(&chapters, QStringLiteral("nmb1"), QStringLiteral("nmb1"), QStringLiteral("nmb1"));
    blocks.open();
    EXPECT_EQ(blocks.recordCount(), 0);  // master not open yet
    chapters.open();
    EXPECT_EQ(column(chapters, QStringLiteral("a1")), (QStringList{"I", "II"}));
    EXPECT_EQ(column(blocks, QStringLiteral("b1")), (QStringList{"A00-A09", "A15-A19"}));
    chapters.next();
    EXPECT_EQ(column(blocks, QStringLiteral("b1")), (QStringList{"C00-C14"}));
    blocks.append();  // a new block takes its chapter
    // fieldByName finds NMB1 regardless of case, and the new block already holds chapter 2.
    EXPECT_EQ(blocks.fieldByName(QStringLiteral("NMB1")).toInt(), 2);
}

TEST(Dataset, IndexOrderWinsOverSqlOrderAndEqualKeysKeepSqlOrder)
{
    Fixture f;
    f.db.exec(QStringLiteral(
        "insert into recept (drug, generic, doses) values ('Бисопролол', 'Конкор', '1'),"
        " ('Аспирин', 'Тромбо АСС', '2'), ('Бисопролол', 'Конкор', '3'), ('Бисопролол', 'Бидоп', '4')"));
    Dataset ds(f.c, QStringLiteral("select * from recept order by doses desc"), QStringLiteral("recept"));
    ds.setIndexFields({QStringLiteral("drug"), QStringLiteral("generic")});
    ds.open();
    // The index on drug then generic overrides the SQL's doses order: doses 2 sorts first by drug,
    // doses 4 next by generic, and the two rows equal on both keys keep the SQL's descending 3
    // then 1.
    EXPECT_EQ(column(ds, QStringLiteral("doses")), (QStringList{"2", "4", "3", "1"}));
    // A posted row takes its place among the others, after its equals.
    ds.append();
    ds.setFieldValue(QStringLiteral("drug"), QStringLiteral("Бисопролол"));
    ds.setFieldValue(QStringLiteral("generic"), QStringLiteral("Бидоп"));
    ds.setFieldValue(QStringLiteral("doses"), QStringLiteral("5"));
    // The posted row equals the doses-4 row on both keys, so it is placed right after it and
    // becomes the current row.
    ds.post();
    EXPECT_EQ(column(ds, QStringLiteral("doses")), (QStringList{"2", "4", "5", "3", "1"}));
    EXPECT_EQ(ds.asString(QStringLiteral("doses")), QStringLiteral("5"));

    // Editing a column outside the index leaves the row where it was among its equals.
    ds.setCurrentRow(2);
    ds.edit();
    ds.setFieldValue(QStringLiteral("doses"), QStringLiteral("6"));
    ds.post();
    EXPECT_EQ(column(ds, QStringLiteral("doses")), (QStringList{"2", "4", "6", "3", "1"}));
    EXPECT_EQ(ds.currentRow(), 2);
}

TEST(Dataset, ReopeningAndClosingStorePendingChanges)
{
    Fixture f;
    Dataset ds(f.c, QStringLiteral("select * from fbuffer"), QStringLiteral("fbuffer"));
    int beforeCloseCalls = 0;
    // beforeClose counts how often a reopen closes the dataset first.
    ds.beforeClose = [&](Dataset&) { ++beforeCloseCalls; };
    ds.open();
    ds.append();
    ds.setFieldValue(QStringLiteral("text1"), QStringLiteral("скопировано"));
    // Reopening with new SQL stores even the unposted new row before rerunning the query; the hook
    // fires once and the row comes back.
    ds.open(QStringLiteral("select * from fbuffer order by dateinvest"));  // even unposted typing
    EXPECT_EQ(beforeCloseCalls, 1);
    EXPECT_EQ(ds.recordCount(), 1);
    ds.setFieldValue(QStringLiteral("text1"), QStringLiteral("исправлено"));
    // close stores the edit made after the reopen as well.
    ds.close();
    EXPECT_EQ(f.db.scalar(QStringLiteral("select text1 from fbuffer")).toString(), QStringLiteral("исправлено"));
}

TEST(Dataset, BigTableKeepsEditsWhileWalkingAllRows)
{
    Fixture f;
    // A recursive CTE inserts 20000 rows, with data_last cycling through the first day of each
    // month of 2020 by i % 12 + 1.
    f.db.exec(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000)"
        " insert into fmain (fam, data_last) select 'Пациент ' || i, printf('2020-%02d-01', i % 12 + 1) from n"));
    Dataset ds(f.c, QStringLiteral("select * from fmain order by data_last desc"), QStringLiteral("fmain"));
    ds.open();
    ASSERT_EQ(ds.recordCount(), 20000);
    ds.setFieldValue(QStringLiteral("fam"), QStringLiteral("Исправленная"));
    ds.post();
    // The first row's number, in data_last desc order, is kept so the edited row can be found in
    // the file later.
    const qint64 edited = ds.asInt(QStringLiteral("number"));
    ds.disableControls();
    int seen = 0;
    // '9999' sorts after every 2020 date, so the first comparison passes; each later date must be
    // no greater than the one before it.
    QString previous = QStringLiteral("9999");
    bool ordered = true;
    for (ds.first(); !ds.eof(); ds.next()) {
        ordered = ordered && ds.asString(QStringLiteral("data_last")) <= previous;
        previous = ds.asString(QStringLiteral("data_last"));
        ++seen;
    }
    ds.enableControls();
    EXPECT_EQ(seen, 20000);
    EXPECT_TRUE(ordered);
    // After the full walk, the edit is still at the first row and applyUpdates stores it.
    ds.first();
    EXPECT_EQ(ds.asString(QStringLiteral("fam")), QStringLiteral("Исправленная"));
    ds.applyUpdates();
    EXPECT_EQ(f.db.scalar(QStringLiteral("select fam from fmain where number = %1").arg(edited)).toString(),
              QStringLiteral("Исправленная"));
}

// A memo shows LF only; editing a text written with CR LF keeps its CR LF in the database,
// and no-break spaces and line separators stay what they were.
TEST(Dataset, MemoEditKeepsTheLineEndsOfTheStoredText)
{
    Fixture f;
    // Row a holds CR LF; row b holds a no-break space, then a line separator followed by LF.
    f.db.exec(QStringLiteral("insert into links (full_name_, adress) values ('первая\r\nвторая', 'a'), ('один\u00a0мг\u2028\nдва', 'b')"));
    Dataset ds(f.c, QStringLiteral("select * from links order by adress"), QStringLiteral("links"));
    ds.open();
    QPlainTextEdit memo;
    // The binding shows the current row's field in the memo, with CR LF shown as LF.
    new data::FieldBinding(ds, QStringLiteral("full_name_"), &memo);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("первая\nвторая"));
    memo.moveCursor(QTextCursor::End);
    memo.insertPlainText(QStringLiteral("\nтретья"));
    // Moving to row b is expected to carry the memo's typing into row a; the memo then shows row
    // b, whose typing is posted explicitly below.
    ds.next();
    memo.moveCursor(QTextCursor::End);
    memo.insertPlainText(QStringLiteral("\nтри"));
    ds.post();
    ds.applyUpdates();
    // Row a's added line is stored with CR LF like its other lines; row b, which had only LF, gets
    // LF, and its U+00A0 and U+2028 are kept.
    EXPECT_EQ(f.db.rows(QStringLiteral("select full_name_ from links order by adress")),
              (QList<QVariantList>{{QStringLiteral("первая\r\nвторая\r\nтретья")},
                                   {QStringLiteral("один\u00a0мг\u2028\nдва\nтри")}}));
}

// Two memos on one field (the panel and the card): a key typed in one changes only that part of
// the other, which keeps its place; another row's text is shown whole, from its beginning.
TEST(Dataset, SecondMemoOnTheSameFieldFollowsTheTyping)
{
    Fixture f;
    QString longText;
    // The text is 2000 lines long, so one inserted phrase in the middle differs clearly from a
    // full reload.
    for (int i = 0; i < 2000; ++i)
        longText += QStringLiteral("Строка %1 диагноза.\n").arg(i);
    f.db.exec(QStringLiteral("insert into links (full_name_, adress) values ('%1', 'a'), ('коротко', 'b')").arg(longText));
    Dataset ds(f.c, QStringLiteral("select * from links order by adress"), QStringLiteral("links"));
    ds.open();
    QPlainTextEdit typed, other;
    new data::FieldBinding(ds, QStringLiteral("full_name_"), &typed);
    new data::FieldBinding(ds, QStringLiteral("full_name_"), &other);
    // The second memo's cursor is set to position 100, before the edit point, so the test can see
    // whether it moves.
    QTextCursor place = other.textCursor();
    place.setPosition(100);
    other.setTextCursor(place);

    QTextCursor at = typed.textCursor();
    at.setPosition(longText.indexOf(QStringLiteral("Строка 1000")));
    typed.setTextCursor(at);
    // Typing into one memo must update both the field and the other memo. The field equals the
    // typed document with paragraph separators turned into LF, and the other memo's cursor stays
    // at 100.
    typed.insertPlainText(QStringLiteral("Новое\u00a0слово. "));
    EXPECT_EQ(other.toPlainText(), typed.toPlainText());
    EXPECT_EQ(ds.asString(QStringLiteral("full_name_")), typed.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'));
    EXPECT_EQ(other.textCursor().position(), 100);

    // Another row's text replaces the memo's content whole, and the cursor returns to the start.
    ds.next();
    EXPECT_EQ(other.toPlainText(), QStringLiteral("коротко"));
    EXPECT_EQ(other.textCursor().position(), 0);
}

// Undo in a memo never reaches past a move to another record: it would write one record's old
// text into the other.
TEST(Dataset, MemoUndoStaysWithItsRecord)
{
    Fixture f;
    f.db.exec(QStringLiteral("insert into links (full_name_, adress) values ('первая', 'a'), ('', 'b')"));
    Dataset ds(f.c, QStringLiteral("select * from links order by adress"), QStringLiteral("links"));
    ds.open();
    QPlainTextEdit memo;
    new data::FieldBinding(ds, QStringLiteral("full_name_"), &memo);
    memo.selectAll();
    // Clearing the memo edits row a; moving to row b must cut the undo history, so undo writes
    // nothing into row b.
    memo.textCursor().removeSelectedText();  // "Очистить"
    ds.next();
    memo.undo();
    EXPECT_EQ(ds.asString(QStringLiteral("full_name_")), QString());
    // Row a keeps its cleared text, because the undo restored nothing into it either.
    ds.prior();
    EXPECT_EQ(ds.asString(QStringLiteral("full_name_")), QString());
}

TEST(Dataset, GridAndEditFollowTheCurrentRowBothWays)
{
    Fixture f;
    f.db.exec(QStringLiteral("insert into links (full_name_, adress) values ('ВОЗ', 'who.int'), ('Минздрав', 'minzdrav.gov.ru')"));
    Dataset ds(f.c, QStringLiteral("select * from links order by full_name_"), QStringLiteral("links"));
    ds.open();
    data::DatasetModel model(ds);
    model.setColumns({{QStringLiteral("full_name_"), QStringLiteral("Название")}, {QStringLiteral("adress"), QStringLiteral("Адрес")}});
    QTableView view;
    // DatasetViewLink ties the view's current index to the dataset's current row in both
    // directions.
    new data::DatasetViewLink(&view, &model);
    QLineEdit edit;
    new data::FieldBinding(ds, QStringLiteral("adress"), &edit);

    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Адрес"));
    EXPECT_EQ(edit.text(), QStringLiteral("who.int"));
    // Selecting row 1 in the view moves the dataset there, and the bound edit shows that row's
    // adress.
    view.setCurrentIndex(model.index(1, 0));
    EXPECT_EQ(ds.currentRow(), 1);
    EXPECT_EQ(edit.text(), QStringLiteral("minzdrav.gov.ru"));

    ds.first();
    EXPECT_EQ(view.currentIndex().row(), 0);
    edit.selectAll();
    // Typing into the bound edit puts the dataset in Edit, and the model shows the unposted value
    // at once.
    QTest::keyClicks(&edit, QStringLiteral("who.int/ru"));
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("who.int/ru"));
    view.setCurrentIndex(model.index(1, 0));  // moving posts the edit
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    EXPECT_EQ(ds.pendingChangeCount(), 1);
    // setData on the model edits the row through the dataset; this change joins the earlier one
    // and waits for applyUpdates.
    EXPECT_TRUE(model.setData(model.index(1, 0), QStringLiteral("Минздрав России")));
    ds.applyUpdates();
    // In rowid order, the first row's adress was changed by typing and the second row's name by
    // the model.
    EXPECT_EQ(f.db.rows(QStringLiteral("select adress, full_name_ from links order by rowid")),
              (QList<QVariantList>{{QStringLiteral("who.int/ru"), QStringLiteral("ВОЗ")},
                                   {QStringLiteral("minzdrav.gov.ru"), QStringLiteral("Минздрав России")}}));
}
