/*
 * Checks the history logic that needs no file. diffWords splits two texts into word pieces and
 * marks those that differ. versionsOf walks change events newest first and rebuilds the record as
 * it stood before each one. The display helpers turn stored values, stamps and field names into
 * the text a physician sees. marked renders a piece list with its changed pieces in brackets, so
 * each expectation is a single string.
 */
#include "core/historyfields.h"
#include "core/recordkinds.h"
#include "core/versionhistory.h"
#include "core/worddiff.h"

#include <gtest/gtest.h>

namespace {

// The pieces as text, changed ones in brackets.
QString marked(const QList<core::DiffPiece>& pieces)
{
    QString out;
    for (const core::DiffPiece& p : pieces)
        out += p.changed ? QLatin1Char('[') + p.text + QLatin1Char(']') : p.text;
    return out;
}

struct DiffCase {
    const char* before;
    const char* after;
    const char* markedBefore;
    const char* markedAfter;
};

// Each case gives both texts and both expected markings; a changed word carries its trailing space
// into the bracket, as in "[II ]" and "[III ]".
const DiffCase kDiffCases[] = {
    {"ИБС стенокардия напряжения", "ИБС стенокардия напряжения", "ИБС стенокардия напряжения", "ИБС стенокардия напряжения"},
    {"гипертоническая болезнь II стадии", "гипертоническая болезнь III стадии", "гипертоническая болезнь [II ]стадии",
     "гипертоническая болезнь [III ]стадии"},
    {"", "новый текст", "", "[новый текст]"},
    {"старый текст", "", "[старый текст]", ""},
    {"а б в г", "а в г д", "а [б ]в г", "а в г [д]"},
    // a new line after a word is no change of the word
    {"жалобы на одышку", "жалобы\nна одышку", "жалобы на одышку", "жалобы\nна одышку"},
};

}  // namespace

TEST(WordDiff, MarksOnlyTheWordsThatDiffer)
{
    for (const DiffCase& c : kDiffCases) {
        SCOPED_TRACE(c.before);
        const core::WordDiff diff = core::diffWords(QString::fromUtf8(c.before), QString::fromUtf8(c.after));
        EXPECT_EQ(marked(diff.before), QString::fromUtf8(c.markedBefore));
        EXPECT_EQ(marked(diff.after), QString::fromUtf8(c.markedAfter));
    }
}

TEST(WordDiff, AMiddleTooLongToCompareIsMarkedWholeAndTextsStayIntact)
{
    QString before, after;
    // 3000 words on each side, all different, between a shared start and end make a middle too
    // long to compare word by word. It becomes one changed piece between the two kept ones, so
    // there are three pieces, and they still join back to the exact text.
    for (int i = 0; i < 3000; ++i) {
        before += QStringLiteral("a%1 ").arg(i);
        after += QStringLiteral("b%1 ").arg(i);
    }
    before = QStringLiteral("начало ") + before + QStringLiteral("конец");
    after = QStringLiteral("начало ") + after + QStringLiteral("конец");
    const core::WordDiff diff = core::diffWords(before, after);
    ASSERT_EQ(diff.before.size(), 3);
    EXPECT_TRUE(diff.before[1].changed);
    QString joined;
    for (const auto& p : diff.after)
        joined += p.text;
    EXPECT_EQ(joined, after);
}

TEST(VersionHistory, EachEventsEarlierValuesAreLaidOverTheVersionAfterIt)
{
    using core::ChangeKind;
    const QVariantMap now = {{QStringLiteral("ds_main"), QStringLiteral("В")}, {QStringLiteral("fam"), QStringLiteral("Иванова")}};
    // Events are listed newest first, each with the fields it touched and the values it replaced.
    const QList<core::ChangeEvent> events = {
        {4, QString(), ChangeKind::Restored, {QStringLiteral("ds_main")}, {{QStringLiteral("ds_main"), QStringLiteral("Б")}}},
        {3, QString(), ChangeKind::Restored, {}, {}},  // brought back from the deleted
        {2, QString(), ChangeKind::Deleted, {}, {{QStringLiteral("ds_main"), QStringLiteral("Б")}, {QStringLiteral("fam"), QStringLiteral("Петрова")}}},
        {1, QString(), ChangeKind::Changed, {QStringLiteral("ds_main")}, {{QStringLiteral("ds_main"), QStringLiteral("А")}}},
    };
    // Version 0 lays ds_main Б over now and keeps fam Иванова. Version 1, a restore with no
    // values, has no earlier state. Version 2, the deletion, holds the whole row with fam Петрова.
    // Version 3 lays ds_main А over version 2, so fam stays Петрова.
    const QList<core::Version> versions = core::versionsOf(now, events);
    ASSERT_EQ(versions.size(), 4);
    EXPECT_EQ(versions[0].before->value(QStringLiteral("ds_main")), QStringLiteral("Б"));
    EXPECT_EQ(versions[0].before->value(QStringLiteral("fam")), QStringLiteral("Иванова"));
    EXPECT_FALSE(versions[1].before.has_value());
    EXPECT_EQ(versions[2].before->value(QStringLiteral("fam")), QStringLiteral("Петрова"));
    EXPECT_EQ(versions[3].before->value(QStringLiteral("ds_main")), QStringLiteral("А"));
    EXPECT_EQ(versions[3].before->value(QStringLiteral("fam")), QStringLiteral("Петрова"));
    // Each deletion here is followed by a restore, so no version belongs to an earlier occupant.
    for (const core::Version& v : versions)
        EXPECT_FALSE(v.earlierOccupant);

    // A deletion under a row that exists: another row took the number without the history seeing it.
    const QList<core::Version> reused = core::versionsOf(now, events.mid(2));
    // Without the two restores, the deletion sits directly under a row that exists.
    EXPECT_TRUE(reused[0].earlierOccupant);
    EXPECT_TRUE(reused[1].earlierOccupant);
}

TEST(VersionHistory, ValuesAreShownAsThePhysicianReadsThem)
{
    // An empty variant and an empty string show the same, as do an integer and an equal double; a
    // value and nothing do not.
    EXPECT_TRUE(core::sameShownValue(QVariant(), QStringLiteral("")));
    EXPECT_TRUE(core::sameShownValue(qlonglong(5), 5.0));
    EXPECT_FALSE(core::sameShownValue(QStringLiteral("5"), QVariant()));
    // Stored ISO dates are shown day first with points, and record kinds by their caption.
    EXPECT_EQ(core::shownFieldValue(QStringLiteral("birthday"), QStringLiteral("1960-04-21")), QStringLiteral("21.04.1960"));
    EXPECT_EQ(core::shownFieldValue(QStringLiteral("type1"), QStringLiteral("ecg")), core::recordKindCaption(QStringLiteral("ecg")));
    EXPECT_EQ(core::shownStamp(QStringLiteral("2026-12-13 08:05:09")), QStringLiteral("13.12.2026 08:05:09"));
    EXPECT_EQ(core::patientFieldCaption(QStringLiteral("p3_")), QStringLiteral("Название параметра 3"));
    EXPECT_EQ(core::recordFieldCaption(QStringLiteral("text1")), QStringLiteral("Текст"));
}
