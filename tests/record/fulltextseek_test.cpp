#include "record/fixture.h"

#include "core/fulltextquery.h"
#include "data/fulltextcount.h"
#include "data/fulltextindex.h"
#include "data/fulltextsearch.h"
#include "record/searchindexbuild.h"
#include "record/diarywindow.h"
#include "record/fulltextseek.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

using namespace recordtest;

namespace {

class FullTextSeekTest : public RecordTest {
protected:
    FullTextSeekTest()
    {
        ivanov = addPatient(QStringLiteral("Иванова"), QStringLiteral("ds_main='Стенокардия напряжения'"));
        petrov = addPatient(QStringLiteral("Петрова"));
        echo = addRecord(ivanov, QStringLiteral("2024-04-10"), QStringLiteral("Признаки гипертрофии левого желудочка."));
        ecg = addRecord(petrov, QStringLiteral("2024-05-01"), QStringLiteral("ЭКГ: Гипертрофией миокарда; ёмкость <b>&"));
        visit = addRecord(petrov, QStringLiteral("2023-01-01"),
                          QStringLiteral("Левого предсердия дилатация. Гипертрофия? Нет. a*b NEAR(x) AND: \"кавычки\""));
    }

    // The hits of a search as "patient:record" texts, in the order given.
    QStringList search(const QString& typed) const
    {
        data::FullTextSearch s(dm->myFDConnection1.handle(), typed);
        QStringList out;
        for (const data::FullTextHit& h : s.next(1000))
            out << QStringLiteral("%1:%2").arg(h.patient).arg(h.record);
        return out;
    }
    QString hit(qint64 patient, qint64 record) const { return QStringLiteral("%1:%2").arg(patient).arg(record); }

    qint64 ivanov = 0, petrov = 0, echo = 0, ecg = 0, visit = 0;
};

TEST_F(FullTextSeekTest, WordsMatchByTheirStartWhateverTheCaseFormOrYo)
{
    exec(QStringLiteral("update fdata set test='ЁЛКА' where number1=%1").arg(visit));
    openData();
    ASSERT_FALSE(hasFullTextIndex(dm->myFDConnection1));
    buildFullTextIndex();
    exec(QStringLiteral("update fdata set test='ЁМКОСТЬ проверена' where number1=%1").arg(echo));
    const struct {
        const char* typed;
        QStringList expected;  // records newest entered first
    } cases[] = {
        {"гипертроф", {hit(petrov, visit), hit(petrov, ecg), hit(ivanov, echo)}},
        {"ГИПЕРТРОФИЕЙ", {hit(petrov, ecg)}},
        {"емкость", {hit(petrov, ecg), hit(ivanov, echo)}},
        {"елка", {hit(petrov, visit)}},  // folded by the build as by the triggers
        {"гипертроф левого", {hit(petrov, visit), hit(ivanov, echo)}},
        {"\"левого желуд\"", {hit(ivanov, echo)}},
        {"\"желудочка левого\"", {}},
        {"стенокард", {hit(ivanov, 0)}},
        {"a*b", {hit(petrov, visit)}},
        {"NEAR(x)", {hit(petrov, visit)}},
        {"AND: \"кавычки", {hit(petrov, visit)}},
        {"- ( * :", {}},
        {"b&", {hit(petrov, visit), hit(petrov, ecg)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(search(QString::fromUtf8(c.typed)), c.expected) << c.typed;
}

TEST_F(FullTextSeekTest, TheIndexFollowsEveryStoreAndEveryRollback)
{
    openData(petrov);
    buildFullTextIndex();
    data::Connection& c = dm->myFDConnection1;
    data::Dataset& diary = *dm->fdqData;
    // The diary's own way of storing a text: edit, post, apply inside a transaction.
    const auto store = [&](qint64 record, const QString& text) {
        c.startTransaction();
        ASSERT_TRUE(diary.locate(QStringLiteral("number1"), record));
        diary.edit();
        diary.setFieldValue(QStringLiteral("text1"), text);
        diary.post();
        diary.applyUpdates();
    };
    store(ecg, QStringLiteral("Синусовый ритм, брадикардия"));
    diary.commitUpdates();
    c.commit();
    EXPECT_EQ(search(QStringLiteral("брадикард")), QStringList{hit(petrov, ecg)});
    EXPECT_EQ(search(QStringLiteral("гипертрофией")), QStringList{});

    // A rolled-back change leaves the index as the table: the old words still found.
    store(visit, QStringLiteral("иное"));
    c.rollback();
    diary.cancelUpdates();
    EXPECT_EQ(search(QStringLiteral("дилатац")), QStringList{hit(petrov, visit)});
    EXPECT_EQ(search(QStringLiteral("иное")), QStringList{});

    // Another program writing the file keeps the index in step too.
    exec(QStringLiteral("delete from fdata where number1=%1").arg(echo));
    exec(QStringLiteral("update fmain set ds_main='Фибрилляция предсердий' where number=%1").arg(ivanov));
    EXPECT_EQ(search(QStringLiteral("левого")), QStringList{hit(petrov, visit)});
    EXPECT_EQ(search(QStringLiteral("фибрилл")), QStringList{hit(ivanov, 0)});
    EXPECT_EQ(search(QStringLiteral("стенокард")), QStringList{});
    // What the build indexed (its own fold of "ё") is exactly what the triggers took out again.
    exec(QStringLiteral("insert into fdata_fts(fdata_fts) values('integrity-check')"));
    exec(QStringLiteral("insert into fmain_fts(fmain_fts) values('integrity-check')"));
}

TEST_F(FullTextSeekTest, ACancelledBuildLeavesTheFileAsItWas)
{
    openData();
    data::Connection& c = dm->myFDConnection1;
    c.startTransaction();
    EXPECT_THROW(data::fulltext::buildIndex(c.handle(), [](qint64 done, qint64) { return done == 0; }),
                 data::fulltext::Cancelled);
    c.rollback();
    EXPECT_FALSE(hasFullTextIndex(c));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sqlite_master where name like '%fts%'")).toInt(), 0);
    // Writing the tables still works without the index.
    exec(QStringLiteral("update fdata set text1='x' where number1=%1").arg(echo));
}

TEST_F(FullTextSeekTest, TheWindowShowsHitsAsTypedAndOpensTheChosenOne)
{
    openData();
    QList<QPair<qint64, qint64>> opened;
    context.openSearchHit = [&](qint64 patient, qint64 record) { opened.append({patient, record}); };
    TfmFullTextSeek window(context);
    window.show();
    // Without the index the window says so and builds it on request, in the background.
    EXPECT_TRUE(window.lblCount->text().contains(QStringLiteral("не построен")));
    ASSERT_TRUE(window.btnBuildIndex->isVisible());
    window.btnBuildIndex->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !dm->searchIndex.running(); }, 30000));
    EXPECT_TRUE(testsupport::waitFor([&] { return !window.btnBuildIndex->isVisible(); }));
    EXPECT_TRUE(hasFullTextIndex(dm->myFDConnection1));
    EXPECT_FALSE(window.lblIndexBuild->isVisible());

    typeInto(window.edSeek, QStringLiteral("ёмкост"));
    EXPECT_EQ(window.hits->rowCount(), 0);  // not yet: waiting for the next key
    QTRY_COMPARE(window.hits->rowCount(), 1);
    EXPECT_EQ(window.lblCount->text(), QStringLiteral("Найдено: 1"));
    const auto at = [&](int column) { return window.hits->index(0, column).data().toString(); };
    EXPECT_EQ(at(FullTextHitsModel::Fam), QStringLiteral("Петрова"));
    EXPECT_EQ(at(FullTextHitsModel::Date), QStringLiteral("01.05.2024"));
    EXPECT_EQ(at(FullTextHitsModel::Kind), QStringLiteral("информация"));
    // The matched word in bold; the record's own markup shown as text.
    EXPECT_TRUE(at(FullTextHitsModel::Snippet).contains(QStringLiteral("<b>ёмкость</b> &lt;b&gt;&amp;")))
        << at(FullTextHitsModel::Snippet).toStdString();

    if (const QString shots = qEnvironmentVariable("QUORVALE_SCREENSHOTS"); !shots.isEmpty())
        window.grab().save(shots + QStringLiteral("/fulltextseek.png"));
    QTest::keyClick(window.DBGridEhSeek, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), qMakePair(petrov, ecg));

    typeInto(window.edSeek, QStringLiteral("стенок"));
    window.runSearch();
    ASSERT_EQ(window.hits->rowCount(), 1);
    EXPECT_EQ(window.hits->index(0, FullTextHitsModel::Kind).data().toString(), QStringLiteral("карта пациента"));
    const QModelIndex cell = window.hits->index(0, FullTextHitsModel::Fam);
    const QPoint point = window.DBGridEhSeek->visualRect(cell).center();
    QTest::mouseClick(window.DBGridEhSeek->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(window.DBGridEhSeek->viewport(), Qt::LeftButton, {}, point);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), qMakePair(ivanov, qint64(0)));
    EXPECT_EQ(messageTexts(), QString());
}

// Hits shown while the index was being built are searched again once it is whole, so the
// window never leaves a part of them looking like all of them.
TEST_F(FullTextSeekTest, HitsFoundDuringTheBuildAreSearchedAgainWhenItEnds)
{
    constexpr int kRecords = 150;
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                        "insert into fdata (number, dateinvest, text1) select %2, '2022-01-01', 'Протокол ' || i from n")
             .arg(kRecords)
             .arg(petrov));
    openData();
    dm->searchIndex.setFirstStepRows(20);
    dm->searchIndex.setPauseMs(300);  // steps slow enough to search between them
    TfmFullTextSeek window(context);
    window.show();
    window.btnBuildIndex->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return window.lblIndexBuild->isVisible() && hasFullTextIndex(dm->myFDConnection1); }));
    typeInto(window.edSeek, QStringLiteral("протокол"));
    window.runSearch();
    ASSERT_TRUE(dm->searchIndex.running());
    EXPECT_LT(window.hits->rowCount(), kRecords);

    ASSERT_TRUE(testsupport::waitFor([&] { return !dm->searchIndex.running(); }, 30000));
    EXPECT_TRUE(testsupport::waitFor([&] { return window.hits->rowCount() == kRecords; }));
    EXPECT_FALSE(window.lblIndexBuild->isVisible());
    EXPECT_EQ(window.lblCount->text(), QStringLiteral("Найдено: %1").arg(kRecords));
}

// A hit opens the diary on its record, not on the newest one the diary shows first.
TEST_F(FullTextSeekTest, TheDiaryOpensOnTheRecordOfTheHit)
{
    openData(petrov);
    TfmPntData1 diary(context);
    qint64 shown = 0;
    QTimer::singleShot(0, &diary, [&] {
        shown = dm->fdqData->asInt(QStringLiteral("number1"));
        diary.reject();
    });
    diary.execOnRecord(visit);
    EXPECT_EQ(shown, visit);
    EXPECT_FALSE(dm->myFDConnection1.inTransaction());
    EXPECT_EQ(messageTexts(), QString());
}

// Hits come a page at a time as the grid scrolls; the count says how many there are in all.
TEST_F(FullTextSeekTest, ManyHitsAreReadAPageAtATime)
{
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 450) "
                        "insert into fdata (number, dateinvest, type1, text1) "
                        "select %1, '2020-01-01', 'inform', 'контроль ' || i from n").arg(petrov));
    openData();
    buildFullTextIndex();
    TfmFullTextSeek window(context);
    window.show();
    window.edSeek->setText(QStringLiteral("контр"));
    window.runSearch();
    // The first page is there before the count, which follows when ready.
    EXPECT_EQ(window.hits->rowCount(), FullTextHitsModel::kPage);
    EXPECT_EQ(window.lblCount->text(), QStringLiteral("Найдено: не менее 200, идёт подсчёт…"));
    QTRY_COMPARE(window.lblCount->text(), QStringLiteral("Найдено: 450"));
    while (window.hits->canFetchMore({}))
        window.hits->fetchMore({});
    EXPECT_EQ(window.hits->rowCount(), 450);
}

// The hits read a few at a time, as the grid scrolls, against a plain query of each table: the
// same diary records and cards in the same order, whatever the page size, and a count that
// equals them.
TEST_F(FullTextSeekTest, PagesHoldTheHitsOfAPlainQueryAndTheCountEqualsThem)
{
    // Pieces whose words unicode61 splits or folds in its own way: a stress mark inside a word,
    // Latin accents, characters beyond Cyrillic, dashes, "ё" in both cases, markup and quotes.
    const QStringList words = {QStringLiteral("гипертрофия левого желудочка"), QStringLiteral("фибрилляция предсердий"),
                               QStringLiteral("апиксабан 5 мг"), QStringLiteral("ёмкость легких"),
                               QStringLiteral("креатинин в норме"), QStringLiteral("левого предсердия"),
                               QStringLiteral("ГИПЕРТРО\u0301ФИЯ — Café"), QStringLiteral("гипер-трофия ≥2 日本 x²"),
                               QStringLiteral("Ёмкостной «левого» <b>&amp;</b>"), QStringLiteral("тест–гипертрофия\tлевого"), QStringLiteral("гипотония, гипертрофия")};
    for (int i = 0; i < 90; ++i) {
        const qint64 patient = i % 3 == 0 ? ivanov : petrov;
        addRecord(patient, QStringLiteral("2021-%1-%2").arg(1 + i % 12, 2, 10, QChar(u'0')).arg(1 + i % 27, 2, 10, QChar(u'0')),
                  words.at(i % words.size()) + u' ' + words.at((i * 7 + 1) % words.size()));
    }
    // Many newer rows that share only the first letters with "гипертроф": the page gives up
    // sifting them half way and reads the index's own matches from there on; with three words
    // and no hit among them, it first asks whether the two rarest words meet at all below.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 700) "
                        "insert into fdata (number, dateinvest, type1, text1) "
                        "select %1, '2022-01-01', 'inform', case when i % 9 = 0 then 'гипертрофия ' else 'гипотония ' end || i "
                        "from n").arg(petrov));
    for (int i = 0; i < 12; ++i) {
        addPatient(QStringLiteral("Пациент%1").arg(i), QStringLiteral("ds_main='%1', data_last='2021-06-%2'")
                                                            .arg(words.at(i % words.size()))
                                                            .arg(10 + i));
    }
    openData();
    buildFullTextIndex();
    const auto reference = [&](const QString& expression) {
        QStringList out;
        const QString match = QString(expression).replace(u'\'', QStringLiteral("''"));
        for (const QVariantList& r :
             rows(QStringLiteral("select d.number, f.rowid from fdata_fts f join fdata d on d.number1 = f.rowid "
                                 "join fmain m on m.number = d.number where fdata_fts match '%1' order by f.rowid desc")
                      .arg(match)))
            out << hit(r.at(0).toLongLong(), r.at(1).toLongLong());
        for (const QVariantList& r :
             rows(QStringLiteral("select rowid from fmain_fts where fmain_fts match '%1' order by rowid desc").arg(match)))
            out << hit(r.at(0).toLongLong(), 0);
        return out;
    };
    for (const char* typed : {"гипертроф", "лев", "левого желуд", "фибрилляция апиксабан", "\"левого предсердия\"",
                              "ёмкость", "емкост", "креатинин 5", "л", "нетакогослова", "гипертрофия левого",
                              "\"гипер трофия\"", "cafe", "ГИПЕРТРОФ café", "ёмкостн", "\"тест гипертрофия\"",
                              "трофия", "гипот", "левого предсердия креатинин", "гипотония гипертрофия гипо",
                              "гипотония гипертрофия нетакогослова"}) {
        const QString text = QString::fromUtf8(typed);
        data::FullTextSearch search(dm->myFDConnection1.handle(), text);
        QStringList paged, records, cards;
        while (!search.atEnd()) {
            for (const data::FullTextHit& h : search.next(7))
                paged << hit(h.patient, h.record);
        }
        EXPECT_EQ(paged, this->search(text)) << typed;
        for (const QString& h : paged)
            (h.endsWith(QStringLiteral(":0")) ? cards : records) << h;
        EXPECT_EQ(records + cards, reference(core::fullTextExpression(text))) << typed;
        EXPECT_EQ(search.count(), paged.size()) << typed;
    }
    EXPECT_EQ(this->search(QStringLiteral("фибрилляция апиксабан")), QStringList{});
    EXPECT_EQ(this->search(QStringLiteral("ёмкость")), this->search(QStringLiteral("емкость")));
    EXPECT_FALSE(this->search(QStringLiteral("ёмкость")).isEmpty());
}

// A count still running when the text changes never shows: not for the text typed since, nor
// for the next search.
TEST_F(FullTextSeekTest, AChangedTextDropsTheCountOfTheOldOne)
{
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                        "insert into fdata (number, dateinvest, type1, text1) "
                        "select %1, '2020-01-01', 'inform', 'контроль ' || i || case when i <= 250 then ' обход' else '' end "
                        "from n").arg(petrov));
    openData();
    buildFullTextIndex();
    TfmFullTextSeek window(context);
    window.show();
    // Every text the label shows, looked at between events.
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (shown.isEmpty() || shown.last() != window.lblCount->text())
            shown << window.lblCount->text();
    });
    watch.start(1);

    window.edSeek->setText(QStringLiteral("контр"));
    window.runSearch();
    typeInto(window.edSeek, QStringLiteral(" обх"));  // the count of "контр" is dropped here
    QTRY_COMPARE(window.lblCount->text(), QStringLiteral("Найдено: 250"));
    QTest::qWait(100);
    EXPECT_FALSE(shown.contains(QStringLiteral("Найдено: 300"))) << shown.join(u'|').toStdString();

    // Straight from one search to the next, without typing in between.
    window.edSeek->setText(QStringLiteral("контр"));
    window.runSearch();
    window.edSeek->setText(QStringLiteral("обход"));
    window.runSearch();
    QTRY_COMPARE(window.lblCount->text(), QStringLiteral("Найдено: 250"));
    QTest::qWait(100);
    EXPECT_EQ(window.lblCount->text(), QStringLiteral("Найдено: 250"));
    EXPECT_FALSE(shown.contains(QStringLiteral("Найдено: 300"))) << shown.join(u'|').toStdString();
}

// The counter on its own: only the latest count arrives, and a file it cannot read says so.
TEST_F(FullTextSeekTest, TheCounterDeliversOnlyTheLatestCount)
{
    openData();
    buildFullTextIndex();
    data::FullTextCounter counter;
    QList<qint64> counts;
    QStringList failures;
    QObject::connect(&counter, &data::FullTextCounter::counted, [&](qint64 n) { counts << n; });
    QObject::connect(&counter, &data::FullTextCounter::failed, [&](const QString& text) { failures << text; });
    counter.start(dbPath, QStringLiteral("гипертроф"));
    counter.start(dbPath, QStringLiteral("левого"));
    QTRY_COMPARE(counts, QList<qint64>{2});
    EXPECT_FALSE(counter.isCounting());

    counter.start(dbPath, QStringLiteral("гипертроф"));
    counter.cancel();
    QTest::qWait(100);
    EXPECT_EQ(counts, QList<qint64>{2});

    counter.start(dir.filePath(QStringLiteral("нет такого файла.sqlite")), QStringLiteral("левого"));
    QTRY_COMPARE(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("Поиск по тексту"))) << failures.first().toStdString();
    EXPECT_EQ(counts, QList<qint64>{2});
}

}  // namespace
