/*
 * Tests the data module on a fresh test file: the unicode_like SQL function, dataset parameters
 * bound on open and on refresh, and clearing of the transfer buffer. Module builds the file, then
 * optionally runs the rows SQL on it, then connects the module and opens every dataset.
 */
#include "testdb.h"

#include "data/datamodule.h"
#include "data/unicodelike.h"
#include "widgets/messageservice.h"

#include <gtest/gtest.h>

namespace {

// Members are built in the order they are declared, so db and messages exist before dm takes
// messages and connects to db.path().
struct Module {
    TestDb db;
    widgets::ScriptedMessageService messages;
    TdmDoctor dm{messages};

    explicit Module(const QString& rows = {})
    {
        // The rows are stored before connectTo, so the datasets that openAll opens already see
        // them.
        if (!rows.isEmpty())
            db.exec(rows);
        dm.connectTo(db.path());
        dm.openAll();
    }
};

}  // namespace

// LIKE's wildcards and NULL rule, with letter case ignored in every alphabet.
TEST(UnicodeLike, MatchesAsLikeIgnoringCaseInEveryAlphabet)
{
    Module m;
    struct Case {
        const char* pattern;
        const char* value;
        int expected;
    };
    // For example, "п_тров" matches "Петров" because _ takes exactly the one letter "е", and
    // "Птров" has no letter there, so it gives 0.
    const Case cases[] = {
        {"%петров%", "Иванова-ПЕТРОВА", 1}, {"Петров", "петров", 1},   {"Петров", "Петрова", 0},
        {"%ёж%", "ЁЖИК", 1},                {"п_тров", "Петров", 1},   {"п_тров", "Птров", 0},
        {"%", "", 1},                        {"", "", 1},               {"a%b%c", "AxxBxxC", 1},
        {"a%b%c", "AxxCxxB", 0},             {"%\"н%", "О\"Нил", 1},   {"%ab", "aab", 1},
    };
    for (const Case& c : cases) {
        data::Statement st(m.dm.myFDConnection1, QStringLiteral("select unicode_like(?, ?)"));
        st.bind(1, QString::fromUtf8(c.pattern));
        st.bind(2, QString::fromUtf8(c.value));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.column(0).toInt(), c.expected) << c.pattern << " / " << c.value;
    }
    // A NULL value gives NULL, as LIKE does.
    data::Statement st(m.dm.myFDConnection1, QStringLiteral("select unicode_like('%', null) is null"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.column(0).toInt(), 1);
}

// A dataset re-opened with values for its parameters binds them on every read, refresh included,
// and forgets them with the next plain SQL text.
TEST(DatasetParameters, BoundOnEveryReadAndDroppedWithTheNextText)
{
    // The third surname holds quotes and SQL text; bound as a parameter, it is matched only as
    // text, and the table still has three rows at the end.
    Module m(QStringLiteral("insert into fmain (fam) values ('О''Нил'), ('Петров'), ('x\"; drop table fmain; --')"));
    data::Dataset& patients = *m.dm.fdqMain;
    const QString sql = QStringLiteral("select * from fmain where fam like :pattern");
    // "%'%" finds only О'Нил, "%" finds all three rows, and "Нет" finds none.
    for (const auto& [pattern, count] : {std::pair{QStringLiteral("%'%"), 1}, std::pair{QStringLiteral("%\"; drop%"), 1},
                                        std::pair{QStringLiteral("%"), 3}, std::pair{QStringLiteral("Нет"), 0}}) {
        patients.open(sql, {{QStringLiteral("pattern"), pattern}});
        EXPECT_EQ(patients.recordCount(), count) << pattern.toStdString();
        // Refresh reads again with the same binding, so the count stays the same.
        patients.refresh();
        EXPECT_EQ(patients.recordCount(), count) << pattern.toStdString();
    }
    // A new SQL text without parameters drops the pattern, so all three rows come back.
    patients.open(QStringLiteral("select * from fmain"));
    EXPECT_EQ(patients.recordCount(), 3);
    EXPECT_EQ(m.db.scalar(QStringLiteral("select count(*) from fmain")).toInt(), 3);
}

TEST(TransferBuffer, ClearingEmptiesTheFileAndRowsNotYetStored)
{
    Module m(QStringLiteral("insert into fbuffer (number, dateinvest) values (1, '2024-01-01')"));
    data::Dataset& buffer = *m.dm.fdqBuffer;
    buffer.append();
    buffer.setFieldValue(QStringLiteral("dateinvest"), QStringLiteral("2024-02-02"));
    buffer.post();
    // The posted row is counted with the row already in the file, which makes 2.
    ASSERT_EQ(buffer.recordCount(), 2);
    m.dm.clearBuffer();
    EXPECT_EQ(buffer.recordCount(), 0);
    EXPECT_FALSE(buffer.hasPendingChanges());
    // Counting in the file after closeAll shows that clearBuffer emptied the table itself, not
    // only the dataset.
    m.dm.closeAll();
    EXPECT_EQ(m.db.scalar(QStringLiteral("select count(*) from fbuffer")).toInt(), 0);
}
