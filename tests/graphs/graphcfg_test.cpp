/*
 * Tests the parameter window TfmGraphCfg over a seeded program database: how it lists parameters,
 * when it refuses with messages, and what the combined graph it opens contains (labels, values,
 * means, picture name). Other tests cover saving the font on a failing disk, drawing from an
 * unfiltered diary and resetting the filter, keeping the selection through a restore, gaps and
 * interpolation for each graph kind, and whether the diary grid is frozen while the window is
 * open. ParameterGraph seeds two patients and opens patient 1. Its helpers read the list, select
 * entries by text prefix, and read the font back from Nimbrel.ini.
 */
#include "graphsfixture.h"

#include "core/inifile.h"
#include "core/recordkinds.h"
#include "graphs/combgraphsettings.h"
#include "graphs/combgraphwindow.h"
#include "graphs/graphcfgwindow.h"

#include "support/smalldisk.h"
#include "support/tempappdir.h"

#include <QAreaSeries>
#include <QBarSeries>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <optional>

using graphstest::child;
using graphstest::kGap;

namespace {

class ParameterGraph : public graphstest::GraphsTest {
protected:
    // Вес in p1, no name in p2 (yet values there), Пульс in p3, Рост named but never measured.
    void SetUp() override
    {
        exec(QStringLiteral(
            "insert into fmain (number, fam, p1_, p2_, p3_, p4_, p5_, p6_, p7_, p8_, p9_, p10_) values"
            " (1, 'Иванов', 'Вес', '  ', 'Пульс', 'Рост', '', '', '', '', '', ''),"
            " (2, 'Петров', 'Вес', '', '', '', '', '', '', '', '', '');"
            "insert into fdata (number, dateinvest, p1, p2, p3) values"
            " (1, '2023-05-17', 70, null, 0), (1, '2023-05-18', 0, 999, 80), (1, '2023-05-19', 0, 5, 0),"
            " (1, '2023-05-20', 72, null, 82), (1, '2023-05-20', 74, null, null),"
            " (2, '2023-06-01', 90, null, null);"));
        // Leaves patient 1 as the current record, for the tests that don't call openData again.
        openData(1);
    }

    QStringList entries(const TfmGraphCfg& w) const
    {
        QStringList texts;
        // The parameter list is the ListBox1 child; each item's text is the name plus an optional
        // count.
        const auto* list = child<QListWidget>(w, "ListBox1");
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Selects the entries whose text starts with one of `texts`.
    void select(TfmGraphCfg& w, const QStringList& texts) const
    {
        auto* list = child<QListWidget>(w, "ListBox1");
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->item(i)->text();
            // A prefix is enough, so "Вес" matches "Вес [3]"; every entry without a match is
            // deselected, which clears the previous choice.
            list->item(i)->setSelected(std::any_of(texts.begin(), texts.end(),
                                                   [&](const QString& t) { return text.startsWith(t); }));
        }
    }
    QString storedFont() const
    {
        // Reads Nimbrel.ini from disk, so only what was actually written counts.
        core::IniFile ini;
        ini.load(settings.Dir + QStringLiteral("Nimbrel.ini"));
        return ini.value(QStringLiteral("Graph"), QStringLiteral("GraphFontName"));
    }
};

}  // namespace

TEST_F(ParameterGraph, ListsNamedParametersWithTheirValueCounts)
{
    TfmGraphCfg w(context);
    w.show();
    // Only values above zero are counted: Вес has 70, 72 and 74 out of five records, and Пульс has
    // 80 and 82. The blank-named p2 is left out despite its values, and Рост shows no count.
    EXPECT_EQ(entries(w), (QStringList{"Вес [3]", "Пульс [2]", "Рост"}));
    const auto selected = child<QListWidget>(w, "ListBox1")->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(), "Вес [3]");
    // The diary stays on its first row while the list is built.
    EXPECT_EQ(dm->fdqData->currentRow(), 0);
}

TEST_F(ParameterGraph, RefusesWhatCannotBeDrawnButKeepsTheFont)
{
    // One case per message: patient 1 with nothing selected; patient 2, whose only Вес value is
    // 90; and Рост, which has no values.
    const struct {
        qint64 patient;
        QStringList selection;
        QStringList messages;
    } cases[] = {
        {1, {}, {"Параметры для представления не выбраны!"}},
        {2, {"Вес [1]"}, {"Недостаточно наблюдений для графика!"}},
        {1, {"Вес [3]", "Рост"}, {"Выбирайте поля с данными!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.messages.first().toStdString());
        openData(c.patient);
        messages.clear();
        // A distinct font name per case proves the font is written each time, even when drawing is
        // refused.
        settings.grFontName = QStringLiteral("Шрифт %1").arg(c.patient) + c.selection.join(u',');
        TfmGraphCfg w(context);
        w.show();
        select(w, c.selection);
        const bool opened = graphstest::whileModal<TfmCombGraph>(
            [&] { child<QPushButton>(w, "btnOK")->click(); }, [](TfmCombGraph&) {});
        EXPECT_FALSE(opened);
        EXPECT_EQ(messages.texts(), c.messages);
        // After a refusal the window stays open for another choice.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(storedFont(), settings.grFontName);
    }
}

TEST_F(ParameterGraph, DrawsKeptRecordsOverTheirDatesWithMeans)
{
    TfmGraphCfg w(context);
    w.show();
    select(w, {"Вес [3]", "Пульс [2]"});
    QStringList labels;
    QList<QVector<double>> values;
    QString stat;
    QString picture;
    QSize size;
    const bool opened = graphstest::whileModal<TfmCombGraph>(
        [&] { child<QPushButton>(w, "btnOK")->click(); },
        [&](TfmCombGraph& g) {
            for (int i = 0; i < 4; ++i)
                labels << g.axisX()->categoriesLabels().value(i).remove(QChar(0x200B));
            for (const PlottedSeries& s : g.plotted())
                values << graphstest::gapsShown(s.values);
            stat = g.lblStat->text();
            picture = g.st;
            size = g.size();
            EXPECT_EQ(g.plotted().first().series->name(), "Вес ");
            EXPECT_TRUE(qobject_cast<QLineSeries*>(g.plotted().first().series));
        });
    ASSERT_TRUE(opened);
    // Records kept are 17.05 (Вес 70), 18.05 (Пульс 80) and both from 20.05; 19.05 is dropped
    // because both selected values there are 0.
    EXPECT_EQ(labels, (QStringList{"17.05.23", "18.05.23", "20.05.23", "20.05.23"}));
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0], (QVector<double>{70, kGap, 72, 74}));
    EXPECT_EQ(values[1], (QVector<double>{kGap, 80, 82, kGap}));
    // Means of positive values only, written with a decimal comma: (70+72+74)/3 = 72,0 and
    // (80+82)/2 = 81,0.
    EXPECT_EQ(stat, "Среднее:  Вес =72,0  Пульс =81,0");
    EXPECT_EQ(settings.nmb1, 1);
    // The proposed picture name is the surname and patient number, in DocCatalog.
    EXPECT_EQ(picture, QDir(settings.DocCatalog).filePath("Иванов 1.jpg"));
    EXPECT_EQ(size, QSize(900, 600));
    // The parameter window hides once the graph has opened.
    EXPECT_FALSE(w.isVisible());
    // The diary is back on its newest record.
    EXPECT_EQ(dm->fdqData->currentRow(), 0);
    EXPECT_EQ(dm->fdqData->asString("dateinvest"), "2023-05-20");
}

TEST_F(ParameterGraph, FontOnAFullDiskKeepsTheSettingsFileAndSays)
{
    // Bytes of the settings file before the attempt, compared at the end.
    const QByteArray old = testsupport::readAll(settings.Dir + QStringLiteral("Nimbrel.ini"));
    testsupport::SmallDisk disk;
    std::optional<testsupport::FileSizeLimit> limit;
    if (disk.mounted()) {  // the program folder on a full disk
        QFile::copy(settings.Dir + QStringLiteral("Nimbrel.ini"), disk.file(QStringLiteral("Nimbrel.ini")));
        settings.Dir = disk.path() + u'/';
        disk.fill();
    }
    settings.grFontName = QStringLiteral("Liberation Serif");
    TfmGraphCfg w(context);
    w.show();
    select(w, {"Вес [3]"});
    if (!disk.mounted())
        limit.emplace(16);  // without root: a file may not grow, which fails the write alike
    const bool opened = graphstest::whileModal<TfmCombGraph>([&] { child<QPushButton>(w, "btnOK")->click(); },
                                                             [](TfmCombGraph&) {});
    limit.reset();
    EXPECT_TRUE(opened);  // the graph itself is still drawn
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].kind, widgets::ScriptedMessageService::Kind::Warning);
    // Only the beginning of the message is fixed: the file path; the failure reason follows it.
    EXPECT_TRUE(messages.shown[0].text.startsWith("Настройки не сохранены в файл " + settings.Dir + "Nimbrel.ini: "))
        << messages.shown[0].text.toStdString();
    // The failed write leaves the settings file byte for byte as before.
    EXPECT_EQ(testsupport::readAll(settings.Dir + QStringLiteral("Nimbrel.ini")), old);
}

TEST_F(ParameterGraph, DrawsTheWholeDiaryWhateverKindTheDiaryIsNarrowedTo)
{
    exec(QStringLiteral("update fdata set type1 = 'ecg' where dateinvest in ('2023-05-17', '2023-05-18')"));
    dm->fdqData->open(core::diaryFilterSql(core::recordKindIndex("ecg")));
    // Narrowed to the two ECG records; the graph must still use all five.
    ASSERT_EQ(dm->fdqData->recordCount(), 2);
    int filterBoxesReset = 0;
    // Counts each call that asks the filter boxes to show all records.
    context.showAllDiaryRecords = [&] { ++filterBoxesReset; };

    TfmGraphCfg w(context);
    w.show();
    select(w, {"Вес", "Пульс"});
    QList<QVector<double>> values;
    ASSERT_TRUE(graphstest::whileModal<TfmCombGraph>([&] { child<QPushButton>(w, "btnOK")->click(); },
                                                     [&](TfmCombGraph& g) {
                                                         for (const PlottedSeries& s : g.plotted())
                                                             values << graphstest::gapsShown(s.values);
                                                     }));
    // The same values as with the full diary, so the narrowing had no effect on the graph.
    EXPECT_EQ(values, (QList<QVector<double>>{{70, kGap, 72, 74}, {kGap, 80, 82, kGap}}));

    // The diary ends unfiltered, newest first, and the filter boxes were told.
    QStringList dates;
    for (dm->fdqData->first(); !dm->fdqData->eof(); dm->fdqData->next())
        dates << dm->fdqData->asString("dateinvest");
    // All five records again, 19.05 included, newest first.
    EXPECT_EQ(dates, (QStringList{"2023-05-20", "2023-05-20", "2023-05-19", "2023-05-18", "2023-05-17"}));
    EXPECT_EQ(filterBoxesReset, 1);
}

TEST_F(ParameterGraph, RestoringTheWindowKeepsTheChoice)
{
    TfmGraphCfg w(context);
    w.show();
    select(w, {"Пульс"});
    // A spontaneous show event, like a restore from minimized, must not reset the selection.
    graphstest::showRestored(w);
    const auto selected = child<QListWidget>(w, "ListBox1")->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(), "Пульс [2]");
}

TEST_F(ParameterGraph, MissingValuesAreGapsThatInterpolationJoins)
{
    // Вес: 70, -, 72, 74, 76 over the kept dates; Пульс only on the second and third.
    exec(QStringLiteral("insert into fdata (number, dateinvest, p1) values (1, '2023-05-25', 76)"));
    // Refreshed so the dataset picks up the row inserted directly into the file.
    dm->fdqData->refresh();
    using Runs = QList<QList<QPointF>>;
    const struct {
        int kind;
        bool join;
        Runs weight;  // the points of each piece drawn for Вес
    } cases[] = {
        {0, false, {{{0, 70}}, {{2, 72}, {3, 74}, {4, 76}}}},
        {0, true, {{{0, 70}, {2, 72}, {3, 74}, {4, 76}}}},
        {2, false, {{{0, 70}}, {{2, 72}, {3, 74}, {4, 76}}}},
        {2, true, {{{0, 70}, {2, 72}, {3, 74}, {4, 76}}}},
        {1, true, {}},  // bars: one bar per present value, nothing where the value is missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " join " << c.join);
        TfmGraphCfg w(context);
        w.show();
        select(w, {"Вес [4]", "Пульс [2]"});
        // The radio button is named rgrGraphType followed by the kind number.
        child<QRadioButton>(w, QStringLiteral("rgrGraphType%1").arg(c.kind).toLatin1().constData())->setChecked(true);
        child<QCheckBox>(w, "cbxInterpol")->setChecked(c.join);
        PlottedSeries::Kind kind{};
        QVector<double> pulse;
        Runs weight;
        QString stat;
        core::graph::AxisRange y;
        ASSERT_TRUE(graphstest::whileModal<TfmCombGraph>(
            [&] { child<QPushButton>(w, "btnOK")->click(); },
            [&](TfmCombGraph& g) {
                kind = g.plotted().last().kind;
                pulse = graphstest::gapsShown(g.plotted().last().values);
                // Only line pieces, and the upper edge of area pieces, are collected; bar pieces
                // add nothing, which is why that case expects empty runs.
                for (QAbstractSeries* piece : g.plotted().first().pieces) {
                    if (auto* line = qobject_cast<QLineSeries*>(piece))
                        weight << line->points();
                    else if (auto* area = qobject_cast<QAreaSeries*>(piece))
                        weight << area->upperSeries()->points();
                }
                stat = g.lblStat->text();
                // Without a 0 from the missing values the axis may start near the smallest value.
                child<QCheckBox>(*g.settingsDialog(), "cbxAxYzero")->setChecked(false);
                y = {g.axisY()->min(), g.axisY()->max()};
            }));
        EXPECT_EQ(int(kind), c.kind);
        EXPECT_EQ(pulse, (QVector<double>{kGap, 80, 82, kGap, kGap}));
        EXPECT_EQ(weight, c.weight);
        // The new 76 changes the Вес mean: (70+72+74+76)/4 = 73,0.
        EXPECT_EQ(stat, "Среднее:  Вес =73,0  Пульс =81,0");
        // The axis starts exactly at the smallest present value; a missing value gives no 0.
        EXPECT_EQ(y.min, 70);
    }
}

// The tool-button callers freeze the diary grid only while the window walks the records: while
// the window is open the record list under it stays shown.
TEST_F(ParameterGraph, TheDiaryGridIsShownWhileTheWindowIsOpen)
{
    for (bool freeze : {true, false}) {
        // Starts as true, so the check inside the window has to clear it.
        bool frozen = true;
        EXPECT_TRUE(graphstest::whileModal<TfmGraphCfg>([&] { TfmGraphCfg::showModal(context, nullptr, freeze); },
                                                        [&](TfmGraphCfg&) { frozen = dm->fdqData->controlsDisabled(); }));
        EXPECT_FALSE(frozen) << freeze;
        // Not frozen after the window closes either, whatever the freeze flag was.
        EXPECT_FALSE(dm->fdqData->controlsDisabled());
    }
}
