#include "testdb.h"

#include "data/fulltextindex.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Texts the words are split from on another thread during a build: "ё", Latin accents,
// punctuation, numbers, repeats, empty and missing texts.
const char* const kTexts[] = {
    "Гипертрофия ЛЖ; ЁМКОСТЬ ёлки и Ёж",
    "Café naïve Ångström, Ærø",
    "",
    nullptr,
    "ЭКГ: ЧСС 72/мин, QRS 0.08 с; АД 130/80 мм рт.ст.",
    "a*b NEAR(x) AND: \"кавычки\" - ( * :",
    "повтор повтор ПОВТОР повтор",
    "слово-через-дефис x_y 3D-ЭхоКГ",
    // "ё" at both sides of the 64-byte blocks the fold looks through, and as the last letter.
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaёbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbЁ",
};

// Diary keys in batches far apart, with empty key ranges between them.
const int kRecordKeys[] = {1, 2, 7001, 12000, 30000};
static_assert(2 * std::size(kRecordKeys) >= std::size(kTexts), "every text must reach a record");

void addRows(const TestDb& db)
{
    db.exec(QStringLiteral("insert into fmain (number, fam, ds_main, conclusion) values "
                           "(1, 'Иванова', 'Ёмкостная гипертензия', null), (9000, 'Петрова', '', 'Café')"));
    // Every text once at least, in one column or the other.
    int text = 0;
    const int count = int(std::size(kTexts));
    for (int key : kRecordKeys) {
        const auto quoted = [](const char* t) {
            return t ? QStringLiteral("'%1'").arg(QString::fromUtf8(t).replace(QLatin1Char('\''), QStringLiteral("''")))
                     : QStringLiteral("null");
        };
        db.exec(QStringLiteral("insert into fdata (number, number1, text1, test) values (1, %1, %2, %3)")
                    .arg(key)
                    .arg(quoted(kTexts[text % count]), quoted(kTexts[(text + 1) % count])));
        text += 2;
    }
}

void buildIndex(const TestDb& db)
{
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.path().toUtf8().constData(), &handle), SQLITE_OK);
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    EXPECT_NO_THROW(data::fulltext::buildIndex(handle));
    EXPECT_EQ(sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
}

// Every word the index holds with its row, column and position.
QList<QVariantList> indexedWords(const TestDb& db)
{
    QList<QVariantList> words;
    for (const QString fts : {QStringLiteral("fdata_fts"), QStringLiteral("fmain_fts")}) {
        db.exec(QStringLiteral("create virtual table if not exists %1_words using fts5vocab(%1, instance)").arg(fts));
        words += db.rows(QStringLiteral("select '%1', term, doc, col, offset from %1_words order by 2, 3, 4, 5").arg(fts));
    }
    return words;
}

TEST(FullTextIndexTest, TheBuildIndexesExactlyTheWordsTheTriggersDo)
{
    TestDb built;
    TestDb followed;
    buildIndex(followed);  // empty: its rows come through the triggers
    addRows(followed);
    addRows(built);
    buildIndex(built);
    const QList<QVariantList> words = indexedWords(built);
    EXPECT_EQ(words, indexedWords(followed));
    const auto term = [&](const QString& t) {
        return std::count_if(words.begin(), words.end(), [&](const QVariantList& w) { return w.at(1).toString() == t; });
    };
    EXPECT_EQ(term(QStringLiteral("елки")), 2);  // folded "ё", in the first and the last record
    EXPECT_EQ(term(QStringLiteral("ёлки")), 0);
    // The building connection's tokenizer took the words as unicode61 makes them, and nothing
    // else: changes and deletes through the triggers leave a sound index.
    built.exec(QStringLiteral("update fdata set text1 = 'иное' where number1 = 7001"));
    built.exec(QStringLiteral("delete from fdata where number1 = 12000"));
    built.exec(QStringLiteral("insert into fdata_fts(fdata_fts) values('integrity-check')"));
    built.exec(QStringLiteral("insert into fmain_fts(fmain_fts) values('integrity-check')"));
}

}  // namespace
