/*
 * Tests the parsers that turn classification files into trees: the ICD-10 registry CSV, the ICD-11
 * tabulation text, and the decoding of imported bytes into text. Each parser is fed either a small
 * handmade file, whose every row is known, or a file from the source tree. Bad input must throw
 * std::runtime_error. So each refusal case pairs a text with a fragment that the thrown message
 * must contain, often naming the line at fault.
 */
#include "core/icd10registry.h"
#include "core/icd11tabulation.h"
#include "core/importtext.h"
#include "core/textexport.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// A registry in miniature: a chapter with a grouping block over two sub-blocks, a plain block,
// a withdrawn code, a code under a withdrawn code, quotes in a title and rows out of code order.
const char* const kRegistry =
    "ID;REC_CODE;MKB_CODE;MKB_NAME;ID_PARENT;ADDL_CODE;ACTUAL;DATE\n"
    "1;01;\"II\";\"НОВООБРАЗОВАНИЯ\";;;1;\n"
    "2;0101;\"C00-C97\";\"ЗЛОКАЧЕСТВЕННЫЕ\";1;;1;\n"
    "3;010101;\"C00-C14\";\"ГУБЫ И ГЛОТКИ\";2;;1;\n"
    "4;\"010101C00\";\"C00\";\"Губа\";3;;1;\n"
    "5;010102;\"C15-C26\";\"ОРГАНЫ ПИЩЕВАРЕНИЯ\";2;;1;\n"
    "6;\"010102C15\";\"C15\";\"Пищевод\";5;;1;\n"
    "7;0102;\"D10-D36\";\"ДОБРОКАЧЕСТВЕННЫЕ\";1;;1;\n"
    "8;\"0102D10\";\"D10\";\"Рот \"\"и\"\" глотка\";7;1;1;\n"
    "9;\"0102D11\";\"D11\";\"Слюнные железы\";7;;0;\"07.10.2020\"\n"
    "10;\"0102D111\";\"D11.1\";\"Под исключённым кодом\";9;;1;\n"
    "11;02;\"IX\";\"БОЛЕЗНИ СИСТЕМЫ КРОВООБРАЩЕНИЯ\";;;1;\n"
    "12;0201;\"I30-I52\";\"ДРУГИЕ БОЛЕЗНИ СЕРДЦА\";11;;1;\n"
    "13;\"0201I48\";\"I48\";\"Фибрилляция и трепетание предсердий\";12;;1;\n"
    "15;\"0201I489\";\"I48.9\";\"Неуточненное\";13;;1;\n"
    "14;\"0201I480\";\"I48.0\";\"Пароксизмальная\";13;;1;\r\n";

TEST(Icd10Registry, FoldsNestedBlocksOntoTwoLevelsAndSkipsWithdrawnRows)
{
    // A chapter's range spans its blocks: chapter II gets blocks C00-C14, C15-C26 and D10-D36, so
    // its range runs from C00 to D36.
    const core::Icd10Tree tree = core::ParseIcd10Registry(kRegistry);
    ASSERT_EQ(tree.chapters.size(), 2);
    EXPECT_EQ(tree.chapters[0].roman, "II");
    EXPECT_EQ(tree.chapters[0].range, "C00-D36");
    // number is the chapter's place in the file, 2 for IX here, not the value of its numeral.
    EXPECT_EQ(tree.chapters[1].number, 2);
    EXPECT_EQ(tree.chapters[1].range, "I30-I52");

    // The grouping block C00-C97 goes; its sub-blocks hang under the chapter.
    QStringList ranges;
    // Blocks are numbered across the whole tree, not per chapter: D10-D36 is block 3 under chapter
    // 1, and I30-I52 is block 4 under chapter 2.
    for (const core::Icd10Block& b : tree.blocks)
        ranges << QStringLiteral("%1:%2:%3").arg(b.chapter).arg(b.number).arg(b.range);
    EXPECT_EQ(ranges.join(u' '), "1:1:C00-C14 1:2:C15-C26 1:3:D10-D36 2:4:I30-I52");

    QStringList codes;
    // I48.0 comes before I48.9 in the result, though the file lists I48.9 first.
    for (const core::Icd10Code& c : tree.codes)
        codes << QStringLiteral("%1:%2").arg(c.block).arg(c.code);
    EXPECT_EQ(codes.join(u' '), "1:C00 2:C15 3:D10 4:I48 4:I48.0 4:I48.9");
    EXPECT_EQ(tree.withdrawn, 2);  // D11 and D11.1 beneath it
    // codes[2] is D10; the doubled quotes inside the CSV field collapse into single ones.
    EXPECT_EQ(tree.codes[2].title, "Рот \"и\" глотка");
}

TEST(Icd10Registry, RejectsMalformedFilesWithTheLine)
{
    // Each case is a whole file and a fragment the thrown message must contain.
    const QByteArray header = "ID;REC_CODE;MKB_CODE;MKB_NAME;ID_PARENT;ADDL_CODE;ACTUAL;DATE\n";
    const struct {
        QByteArray text;
        const char* message;
    } cases[] = {
        {"ID;MKB_CODE;MKB_NAME;ACTUAL\n1;\"I\";\"X\";1\n", "нет столбца ID_PARENT"},
        {header, "нет ни одной записи"},
        {header + "1;01;\"I\";\"X\";;;1;\n2;0101;\"A00-A09\"\n", "строка 3: полей 3, а нужно 8"},
        {header + "1;01;\"I\";\"X\";;;1;\n2;0101;\"A00\";\"Y\";7;;1;\n", "нет родительской записи 7"},
        {header + "1;01;\"I\";\"X\";;;1;\n1;01;\"II\";\"Y\";;;1;\n", "ID 1 повторяется"},
        {header + "1;01;\"I\";\"X\";2;;1;\n2;01;\"A00\";\"Y\";1;;1;\n", "цикл"},
    };
    for (const auto& c : cases) {
        try {
            core::ParseIcd10Registry(c.text);
            ADD_FAILURE() << "accepted: " << c.text.constData();
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}

TEST(Icd10Registry, OfficialFileGivesAllChaptersAndEveryCodeInForce)
{
    // The expected counts belong to the registry file kept in the source tree and change if that
    // file is replaced.
    QFile file(QStringLiteral(QUORVALE_SOURCE_DIR "/resources/db/icd10/1.2.643.5.1.13.13.11.1005_2.27.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the registry is part of the source tree";
    const core::Icd10Tree tree = core::ParseIcd10Registry(file.readAll());
    EXPECT_EQ(tree.chapters.size(), 22);
    EXPECT_EQ(tree.withdrawn, 101);
    EXPECT_GT(tree.blocks.size(), 211);
    EXPECT_GT(tree.codes.size(), 14000);
    // Every block must hold at least one code: the set of block numbers used by codes must be as
    // large as the block list.
    QSet<int> used;
    for (const core::Icd10Code& c : tree.codes) {
        used.insert(c.block);
        EXPECT_NE(c.code, "A90") << "withdrawn code imported";
    }
    EXPECT_EQ(used.size(), tree.blocks.size()) << "a block without codes";
    // chapters[8] is the ninth chapter and chapters[1] the second; each range spans the blocks of
    // that chapter.
    EXPECT_EQ(tree.chapters[8].range, "I00-I99");
    EXPECT_EQ(tree.chapters[1].range, "C00-D48");
}

TEST(Icd11Tabulation, SampleFileFoldsOntoChaptersBlocksAndEntries)
{
    QFile file(QStringLiteral(QUORVALE_SOURCE_DIR "/resources/db/icd11-sample.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The sample in the source tree holds three chapters.
    const core::Icd11Tabulation t = core::ParseIcd11Tabulation(file.readAll());

    ASSERT_EQ(t.chapters.size(), 3);
    EXPECT_EQ(t.chapters[0].chapterNo, "01");  // the byte-order mark does not stick to the header
    EXPECT_EQ(t.chapters[1].title, "Diseases of the circulatory system");
    QStringList blocks;
    // Block titles come out without depth dashes, while the entry titles checked below keep them.
    for (const core::Icd11Block& b : t.blocks)
        blocks << b.chapterNo + u':' + b.blockId + u':' + b.title;
    EXPECT_EQ(blocks, QStringList({"01:BlockL1-1A0:Gastroenteritis or colitis of infectious origin",
                                   "11:BlockL1-BA0:Hypertensive diseases",
                                   "25:Chapter25:Codes for special purposes"}));
    QStringList entries;
    for (const core::Icd11Entry& e : t.entries)
        entries << e.grouping1 + u'|' + e.code + u'|' + e.title;
    // An uncoded sub-block line is kept as an entry with an empty code, under its block.
    EXPECT_EQ(entries, QStringList({"BlockL1-1A0||- - Bacterial intestinal infections",
                                    "BlockL1-1A0|1A00|- - - Cholera",
                                    "BlockL1-BA0|BA00|- - Essential hypertension",
                                    "BlockL1-BA0|BA00.Z|- - - Essential hypertension, unspecified",
                                    "BlockL1-BA0|BA01|- - Hypertensive heart disease",
                                    "Chapter25|RA01|- COVID-19",
                                    "Chapter25|RA01.0|- - COVID-19, virus identified"}));
    EXPECT_EQ(t.categories.size(), 6);  // every coded entry, the sub-block excluded
}

TEST(Icd11Tabulation, TitleDepthMarks)
{
    // Depth is the number of leading dash marks. Icd11PlainTitle strips them and trailing spaces,
    // so "- - Non-ST elevation " gives "Non-ST elevation".
    EXPECT_EQ(core::Icd11TitleDepth("- - - Cholera"), 3);
    EXPECT_EQ(core::Icd11TitleDepth("Chapter title"), 0);
    EXPECT_EQ(core::Icd11TitleDepth("- - Non-ST elevation"), 2);  // a hyphen inside a word is no mark
    EXPECT_EQ(core::Icd11PlainTitle("- - Non-ST elevation "), "Non-ST elevation");
}

// Also a hand-written file: its complete last line may lack the line end.
TEST(Icd11Tabulation, WithoutGroupingColumnEntriesJoinTheBlockAbove)
{
    // There is no Grouping1 column, and the last line has no line end. The category BA00 takes the
    // block on the line above as its grouping.
    const QByteArray text = "Code\tBlockId\tTitle\tClassKind\tChapterNo\n"
                            "\t\tЦиркуляторные\tchapter\t11\n"
                            "\tBlockL1-BA0\t- Гипертензия\tblock\t11\n"
                            "BA00\t\t- - Эссенциальная\tcategory\t11";
    const core::Icd11Tabulation t = core::ParseIcd11Tabulation(text);
    ASSERT_EQ(t.entries.size(), 1);
    EXPECT_EQ(t.entries[0].grouping1, "BlockL1-BA0");
}

TEST(Icd11Tabulation, RejectsMalformedFilesWithTheLine)
{
    // The cases build on a six-column header and one chapter row for chapter 11.
    const QByteArray header = "Code\tBlockId\tTitle\tClassKind\tChapterNo\tGrouping1\n";
    const QByteArray chapter = "\t\tГлава\tchapter\t11\t\n";
    const struct {
        QByteArray text;
        const char* message;
    } cases[] = {
        {"Code\tTitle\tClassKind\tChapterNo\n", "нет столбца BlockId"},
        {header, "нет ни одной главы"},
        {header + "BA00\t\t- X\tcategory\t11\t\n", "строка 2: запись до строки своей главы 11"},
        {header + chapter + "\t\t- X\tcategory\t11\t\n", "строка 3: рубрика без кода"},
        {header + chapter + "\t\t- X\tblock\t11\t\n", "блок без BlockId"},
        {header + chapter + "X1\t\t- X\twindow\t11\t\n", "неизвестный вид записи «window»"},
        {header + chapter + "BA00\t\t- X\tcategory\t11\tBlockL1-ZZZ\n", "неизвестный блок BlockL1-ZZZ"},
        {header + chapter + chapter, "глава 11 повторяется"},
        {header + chapter + "BA00\t\t- Эссенциальная гипер", "строка 3: строка оборвана (полей 3, а нужно 6)"},
    };
    // A last line short of fields is refused as cut off. The earlier test shows that a complete
    // last line without a line end is accepted.
    for (const auto& c : cases) {
        try {
            core::ParseIcd11Tabulation(c.text);
            ADD_FAILURE() << "accepted: " << c.text.constData();
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}

// Classification files in UTF-8 or clearly Russian Windows-1251 are read; whatever else would
// turn letters into U+FFFD is refused before anything is stored.
TEST(ImportText, ReadsUtf8OrRussianWindows1251AndRefusesTheRest)
{
    // The text mixes Cyrillic, typographic quotes, a dash, ё and the numero sign, so both
    // encodings are exercised beyond ASCII.
    const QString russian = QStringLiteral("Стенокардия напряжения, ФК II — «стабильная», ёЁ №1");
    // The first case puts three prefix bytes before the UTF-8 text, and the decoded text must come
    // back without them. Pure ASCII is reported as UTF-8.
    const struct {
        QByteArray bytes;
        core::TextEncoding encoding;
        QString text;
    } read[] = {
        {"\xEF\xBB\xBF" + russian.toUtf8(), core::TextEncoding::Utf8, russian},
        {core::toWindows1251(russian), core::TextEncoding::Windows1251, russian},
        {"Code\tTitle\r\n", core::TextEncoding::Utf8, QStringLiteral("Code\tTitle\r\n")},
    };
    for (const auto& c : read) {
        // The name passed in starts every error message, as the refused cases show with "Файл".
        const core::ImportedText decoded = core::decodeImportText(c.bytes, QStringLiteral("Файл"));
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.encoding, c.encoding) << c.text.toStdString();
    }

    const struct {
        QByteArray bytes;
        const char* message;
    } refused[] = {
        // "Стенокардия" in KOI8-R: letters in Windows-1251 too, but hardly a vowel among them.
        {"\xF3\xD4\xC5\xCE\xCF\xCB\xC1\xD2\xC4\xC9\xD1", "Файл: текст не в кодировке UTF-8 и не в Windows-1251"},
        {QByteArray("\xFF\xFE\x1A\x04\x3E\x04", 6), "не в кодировке UTF-8"},  // UTF-16
        {QByteArray("PK\x03\x04\x00\x00", 6), "не в кодировке UTF-8"},
        {"Код\nГипертензия \xEF\xBF\xBD\xEF\xBF\xBD\n", "Файл, строка 2: знак «\uFFFD» на месте букв"},
    };
    for (const auto& c : refused) {
        try {
            core::decodeImportText(c.bytes, QStringLiteral("Файл"));
            ADD_FAILURE() << "accepted: " << c.bytes.toHex().constData();
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}

}  // namespace
