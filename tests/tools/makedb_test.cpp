/*
 * Tests the database schema and the make-db tool. Schema tests load schema.sql into an in-memory
 * database and inspect column order, keys and defaults. Tool tests build a database in-process
 * with buildDatabase, or run the executable through makeDb with the subcommands create, icd10,
 * icd11 and reindex, then read the file back or compare its bytes. Across the failure cases, a run
 * exits with 1, prints a Russian message, and leaves the target's bytes as they were.
 */
#include "dbtestutil.h"

#include "core/textexport.h"
#include "data/fulltextindex.h"
#include "data/fulltextsearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace toolstest;

namespace {

QString schemaText()
{
    return QString::fromUtf8(dbtools::readFileOrThrow(resourcesDb() + QStringLiteral("/schema.sql")));
}

// Column names come in declaration order (cid), so list offsets equal column positions. The table
// name is pasted into the SQL, so it must be a plain name.
QStringList columnsOf(dbtools::SqliteFile& db, const QString& table)
{
    return column(db, QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table));
}

// Fills %1 in stem with 1 to 10: "p%1_" gives p1_ through p10_.
QStringList numbered(const QString& stem)
{
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names << stem.arg(i);
    return names;
}

TEST(Schema, GraphColumnsSitAtTheirFixedPositions)
{
    dbtools::SqliteFile db(QStringLiteral(":memory:"), true);
    db.exec(schemaText());

    const QStringList fmain = columnsOf(db, QStringLiteral("fmain"));
    ASSERT_EQ(fmain.size(), 38);
    // fmain must have 38 columns, with number first and p1_ to p10_ at positions 24 to 33; the
    // test pins these places.
    EXPECT_EQ(fmain.mid(24, 10), numbered(QStringLiteral("p%1_")));
    EXPECT_EQ(fmain.first(), "number");

    const QStringList fdata = columnsOf(db, QStringLiteral("fdata"));
    EXPECT_EQ(fdata.at(2), "dateinvest");
    // In fdata, dateinvest sits at position 2, and p1 to p10 at positions 6 to 15.
    EXPECT_EQ(fdata.mid(6, 10), numbered(QStringLiteral("p%1")));
    // The buffer holds diary rows column for column.
    EXPECT_EQ(columnsOf(db, QStringLiteral("fbuffer")), fdata);
}

TEST(Schema, KeysAreOnlyWhereTheDatabaseAssignsThem)
{
    dbtools::SqliteFile db(QStringLiteral(":memory:"), true);
    db.exec(schemaText());
    // Tables are listed in name order, so the expected list is alphabetical.
    const QStringList tables = column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    EXPECT_EQ(tables, QStringList({"cl1", "cl2", "cl3", "fbuffer", "fcenter", "fcure", "fdata", "fmain", "fpharm1",
                                   "fpharm2", "icd", "icd110", "icd111", "icd112", "icd113", "links", "recept",
                                   "spellword"}));
    QStringList keys;
    for (const QString& t : tables) {
        // pk = 1 picks the first primary-key column. A table without one gives an empty string and
        // is left out.
        const QString key = scalar(db, QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk = 1").arg(t));
        if (!key.isEmpty())
            keys << t + u'.' + key;
    }
    EXPECT_EQ(keys, QStringList({"cl3.id", "fdata.number1", "fmain.number", "fpharm1.number", "icd.id",
                                 "recept.number"}));
}

TEST(Schema, NewPatientAndDiaryRowsGetTheirDefaults)
{
    dbtools::SqliteFile db(QStringLiteral(":memory:"), true);
    db.exec(schemaText());
    // The patient row names no column, and the diary row only its number, so every other value
    // comes from the schema's defaults.
    db.exec(QStringLiteral("INSERT INTO fmain DEFAULT VALUES; INSERT INTO fdata (number) VALUES (1)"));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT money || '|' || mark || '|' || p1_ || '|' || p10_ FROM fmain")),
              "платно|10|АДс|PSS");
    // Both dates default to today's local date as text, and data_last starts equal to data_input.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT data_input = date('now', 'localtime') AND data_last = data_input FROM fmain")), "1");
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT type1 || '|' || (dateinvest = date('now', 'localtime')) FROM fdata")), "advice|1");
}

// Checks that hold for every database the tool builds, with or without the registry.
void expectConsistentDatabase(dbtools::SqliteFile& db)
{
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM cl1")), "22");
    // Each cl2 row must name an existing cl1 row, and each cl3 row an existing cl2 row.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM cl2 WHERE nmb1 NOT IN (SELECT nmb1 FROM cl1)")), "0");
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM cl3 WHERE nmb2 NOT IN (SELECT nmb2 FROM cl2)")), "0");
    // A code's first three characters must lie between the first and last three of its block's
    // range. I48.0 in I30-I52 gives I48, which lies between I30 and I52 as text.
    EXPECT_EQ(scalar(db, QStringLiteral(
                  "SELECT count(*) FROM cl3 JOIN cl2 USING (nmb2) WHERE substr(c1, 1, 3) NOT BETWEEN "
                  "substr(b1, 1, 3) AND substr(b1, -3)")), "0") << "a code outside its block's range";
    // A built database carries no patient data: fmain, fdata and fbuffer stay empty.
    for (const char* patientTable : {"fmain", "fdata", "fbuffer"})
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(patientTable))), "0");
    EXPECT_GE(scalar(db, QStringLiteral("SELECT count(*) FROM icd")).toInt(), 100);
    for (const char* handbook : {"recept", "fcenter", "links", "fcure", "fpharm1", "fpharm2"})
        EXPECT_GT(scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(handbook))).toInt(), 0) << handbook;
    // Every fpharm2 row must belong to an fpharm1 row and fill each text column; coalesce makes
    // NULL count as empty.
    EXPECT_EQ(scalar(db, QStringLiteral(
                  "SELECT count(*) FROM fpharm2 WHERE number NOT IN (SELECT number FROM fpharm1) OR "
                  "coalesce(DOSE, '') = '' OR coalesce(INDICATION, '') = '' OR coalesce(CONTRAIND, '') = '' OR "
                  "coalesce(BAD_EFFECT, '') = '' OR coalesce(INTERACT, '') = ''")), "0");
    // Each fcure text must keep at least one line feed (char 10), so the count of rows with one
    // equals the count of all rows.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM fcure WHERE txt LIKE '%' || char(10) || '%'")),
              scalar(db, QStringLiteral("SELECT count(*) FROM fcure"))) << "line breaks of the seed lost";
    EXPECT_GE(scalar(db, QStringLiteral("SELECT count(*) FROM icd110")).toInt(), 28);
    // More than 50 two-level entries of chapter 11 must reach their block through grouping1.
    EXPECT_GT(scalar(db, QStringLiteral(
                  "SELECT count(*) FROM icd112 JOIN icd111 ON blockid = grouping1 WHERE chapterno = '11' "
                  "AND icd112.title LIKE '- - %'")).toInt(), 50);
}

TEST(MakeDb, BuildsFromTheOfficialRegistry)
{
    QTemporaryDir dir;
    // buildDatabase builds in-process from the source tree, with its registry.
    dbtools::SqliteFile db(buildDatabase(dir), false);
    expectConsistentDatabase(db);
    EXPECT_GT(scalar(db, QStringLiteral("SELECT count(*) FROM cl2")).toInt(), 211);
    EXPECT_GT(scalar(db, QStringLiteral("SELECT count(*) FROM cl3")).toInt(), 14000);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM cl3 WHERE c1 IN ('A90', 'A91', 'B59')")), "0");
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT c2 FROM cl3 WHERE c1 = 'I48.0'")),
              "Пароксизмальная форма фибрилляции предсердий");
    // Every disease of the dictionary codes to a code the browser has.
    EXPECT_EQ(column(db, QStringLiteral("SELECT icdcode FROM icd WHERE icdcode NOT IN (SELECT c1 FROM cl3)")),
              QStringList());
    // A finished build leaves no .part file beside it.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.part")}).isEmpty());
}

// Without a registry no database is made: a classification of a few codes is never shipped.
TEST(MakeDb, RefusesToBuildWithoutTheRegistry)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("main.sqlite"));
    // --icd10-dir points at the empty temporary folder, so no registry file is found.
    const ToolRun run = makeDb({QStringLiteral("create"), path, QStringLiteral("--icd10-dir"), dir.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("нет файла реестра МКБ-10"))) << run.output.toStdString();
    // Neither the target nor its .part file may exist after the refusal.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

TEST(MakeDb, NeverTouchesAPresentDatabase)
{
    QTemporaryDir dir;
    const QString path = buildDatabase(dir);
    {
        dbtools::SqliteFile db(path, false);
        db.exec(QStringLiteral("INSERT INTO fmain (fam) VALUES ('Пациентова')"));
    }
    const QString junk = dir.filePath(QStringLiteral("junk.sqlite"));
    { QFile f(junk); f.open(QIODevice::WriteOnly); f.write("not a database"); }
    // One target is a real database holding a patient, the other a file that is not a database.
    // create must exit 0 with the "left unchanged" message, and leave both byte for byte as they
    // were.
    for (const QString& target : {path, junk}) {
        const QByteArray before = dbtools::readFileOrThrow(target);
        const ToolRun run = makeDb({QStringLiteral("create"), target, QStringLiteral("--resources"), resourcesDb()});
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("оставлен без изменений"))) << run.output.toStdString();
        EXPECT_EQ(dbtools::readFileOrThrow(target), before);
    }
}

TEST(MakeDb, FailedBuildLeavesNoFile)
{
    QTemporaryDir dir;
    // The resource folder gets the real schema but a links.tsv whose second line has one field of
    // two, so the build fails while loading seeds.
    QDir(dir.path()).mkpath(QStringLiteral("res/seed"));
    QFile::copy(resourcesDb() + QStringLiteral("/schema.sql"), dir.filePath(QStringLiteral("res/schema.sql")));
    QFile seed(dir.filePath(QStringLiteral("res/seed/links.tsv")));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("full_name_\tadress\nодно поле\n");
    seed.close();
    const QString path = dir.filePath(QStringLiteral("main.sqlite"));
    const ToolRun run = makeDb({QStringLiteral("create"), path, QStringLiteral("--resources"), dir.filePath(QStringLiteral("res"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("links.tsv, строка 2: полей 1, а нужно 2"))) << run.output.toStdString();
    // The failed build may leave neither the database nor its .part file behind.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

// A registry in miniature, as first loaded: I48, I48.0, I10 and I20 in force.
const char* const kOlderRegistry =
    "ID;REC_CODE;MKB_CODE;MKB_NAME;ID_PARENT;ADDL_CODE;ACTUAL;DATE\n"
    "1;09;\"IX\";\"БОЛЕЗНИ СИСТЕМЫ КРОВООБРАЩЕНИЯ\";;;1;\n"
    "2;0901;\"I30-I52\";\"ДРУГИЕ БОЛЕЗНИ СЕРДЦА\";1;;1;\n"
    "3;\"0901I48\";\"I48\";\"Фибрилляция и трепетание предсердий\";2;;1;\n"
    "4;\"0901I480\";\"I48.0\";\"Пароксизмальная форма\";3;;1;\n"
    "5;0902;\"I20-I25\";\"ИШЕМИЧЕСКАЯ БОЛЕЗНЬ СЕРДЦА\";1;;1;\n"
    "6;\"0902I20\";\"I20\";\"Стенокардия\";5;;1;\n"
    "7;0903;\"I10-I15\";\"БОЛЕЗНИ, ХАРАКТЕРИЗУЮЩИЕСЯ ПОВЫШЕННЫМ КРОВЯНЫМ ДАВЛЕНИЕМ\";1;;1;\n"
    "8;\"0903I10\";\"I10\";\"Эссенциальная гипертензия\";7;;1;\n";

// Its next version: I48.0 renamed, I10 withdrawn.
const char* const kNewerRegistry =
    "ID;REC_CODE;MKB_CODE;MKB_NAME;ID_PARENT;ADDL_CODE;ACTUAL;DATE\n"
    "1;09;\"IX\";\"БОЛЕЗНИ СИСТЕМЫ КРОВООБРАЩЕНИЯ\";;;1;\n"
    "2;0901;\"I30-I52\";\"ДРУГИЕ БОЛЕЗНИ СЕРДЦА\";1;;1;\n"
    "3;\"0901I48\";\"I48\";\"Фибрилляция и трепетание предсердий\";2;;1;\n"
    "4;\"0901I480\";\"I48.0\";\"Пароксизмальная форма (новая редакция)\";3;;1;\n"
    "5;0902;\"I20-I25\";\"ИШЕМИЧЕСКАЯ БОЛЕЗНЬ СЕРДЦА\";1;;1;\n"
    "6;\"0902I20\";\"I20\";\"Стенокардия\";5;;1;\n"
    "7;0903;\"I10-I15\";\"БОЛЕЗНИ, ХАРАКТЕРИЗУЮЩИЕСЯ ПОВЫШЕННЫМ КРОВЯНЫМ ДАВЛЕНИЕМ\";1;;1;\n"
    "8;\"0903I10\";\"I10\";\"Эссенциальная гипертензия\";7;;0;2024-01-01\n";

// Creates any missing parent folders first, so names like older/registry.csv work, and returns the
// full path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const char* bytes)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A newer registry replaces the registry's own rows and nothing of the physician's: comments,
// also on a code that left the registry, codes the physician added, and diseases the physician
// added under a registry code with a name of their own ("Добавить заболевание" copies the code).
TEST(MakeDb, RegistryReloadKeepsThePhysiciansCommentsAndCodes)
{
    QTemporaryDir dir;
    writeFile(dir, QStringLiteral("older/registry.csv"), kOlderRegistry);
    const QString path = dir.filePath(QStringLiteral("main.sqlite"));
    // The first database is built from the older registry alone, found through --icd10-dir.
    const ToolRun created = makeDb({QStringLiteral("create"), path, QStringLiteral("--icd10-dir"), dir.filePath(QStringLiteral("older"))});
    ASSERT_EQ(created.exitCode, 0) << created.output.toStdString();
    {
        dbtools::SqliteFile db(path, false);
        // The physician's changes are comments on I48.0 and I20, the new codes I48.91 and I48.92,
        // and extra names under I48.0, I20 and I10. A patient is added too.
        db.exec(QStringLiteral(
            "UPDATE cl3 SET comment = 'контроль МНО' WHERE c1 = 'I48.0';"
            "UPDATE cl3 SET comment = 'старый шифр' WHERE c1 = 'I20';"
            "INSERT INTO cl3 (nmb2, c1, c2, comment) SELECT nmb2, 'I48.91', 'Своя рубрика', 'для статистики' "
            "FROM cl3 WHERE c1 = 'I48.0';"
            "INSERT INTO cl3 (nmb2, c1, c2) SELECT nmb2, 'I48.92', 'Ещё своя рубрика' FROM cl3 WHERE c1 = 'I48.0';"
            "INSERT INTO cl3 (nmb2, c1, c2, comment) SELECT nmb2, c1, 'ФП, частые пароксизмы', 'контроль МНО' "
            "FROM cl3 WHERE c1 = 'I48.0';"
            "INSERT INTO cl3 (nmb2, c1, c2) SELECT nmb2, c1, 'Стенокардия напряжения' FROM cl3 WHERE c1 = 'I20';"
            "INSERT INTO cl3 (nmb2, c1, c2) SELECT nmb2, c1, 'Гипертоническая болезнь' FROM cl3 WHERE c1 = 'I10';"
            "INSERT INTO fmain (fam, icd10) VALUES ('Пациентов', 'I48.0')"));
    }
    const QString registry = writeFile(dir, QStringLiteral("registry.csv"), kNewerRegistry);

    // Loading the same registry again changes nothing more.
    for (int load = 1; load <= 2; ++load) {
        const ToolRun run = makeDb({QStringLiteral("icd10"), path, registry});
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        // Four comments are kept: I48.0, I20, I48.91 and the extra I48.0 row. One of them is on
        // I48.91, which is outside the registry. Five physician rows are kept: I48.91, I48.92 and
        // the three extra names.
        EXPECT_TRUE(run.output.contains(QStringLiteral("сохранено комментариев 4 (из них к кодам, которых нет в реестре, 1); "
                                                       "сохранено записей, добавленных врачом, 5")))
            << load << run.output.toStdString();

        // The registry's I10 is withdrawn and goes; the physician's row of that code stays.
        dbtools::SqliteFile db(path, false);
        // Rows are sorted by block range, code and id. The registry's I10 row is gone while the
        // physician's I10 row stays in I10-I15. The registry's I48.0 takes the newer title and
        // keeps its comment.
        EXPECT_EQ(column(db, QStringLiteral("SELECT c1 || '|' || c2 || '|' || coalesce(comment, '') || '|' || b1 "
                                            "FROM cl3 JOIN cl2 USING (nmb2) ORDER BY b1, c1, id")),
                  QStringList({"I10|Гипертоническая болезнь||I10-I15", "I20|Стенокардия|старый шифр|I20-I25",
                               "I20|Стенокардия напряжения||I20-I25",
                               "I48|Фибрилляция и трепетание предсердий||I30-I52",
                               "I48.0|Пароксизмальная форма (новая редакция)|контроль МНО|I30-I52",
                               "I48.0|ФП, частые пароксизмы|контроль МНО|I30-I52",
                               "I48.91|Своя рубрика|для статистики|I30-I52", "I48.92|Ещё своя рубрика||I30-I52"}))
            << load;
        // cl1 holds only the registry's single chapter, and the patient row is untouched.
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM cl1")), "1");
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT fam FROM fmain")), "Пациентов");
    }
}

TEST(MakeDb, BadInputChangesNothing)
{
    QTemporaryDir dir;
    const QString path = buildDatabase(dir);
    const QString notDb = dir.filePath(QStringLiteral("notes.txt"));
    { QFile f(notDb); f.open(QIODevice::WriteOnly); f.write("просто текст, не база данных"); }
    const QString otherDb = dir.filePath(QStringLiteral("other.sqlite"));
    { dbtools::SqliteFile other(otherDb, true); other.exec(QStringLiteral("CREATE TABLE t (x)")); }
    const QString brokenRegistry = dir.filePath(QStringLiteral("broken.csv"));
    { QFile f(brokenRegistry); f.open(QIODevice::WriteOnly); f.write("ID;MKB_CODE\n1;I10\n"); }
    const QString sample = resourcesDb() + QStringLiteral("/icd11-sample.txt");
    const QString validRegistry = dir.filePath(QStringLiteral("registry.csv"));
    { QFile f(validRegistry); f.open(QIODevice::WriteOnly); f.write(kNewerRegistry); }
    const QString folderWithoutRegistry = resourcesDb() + QStringLiteral("/seed");
    // The sample cut in the middle of its last line, as an interrupted download leaves it.
    const QByteArray sampleText = dbtools::readFileOrThrow(sample);
    const QString cutTabulation = writeFile(dir, QStringLiteral("cut.txt"), sampleText.left(sampleText.size() - 30));
    // UTF-8 read as Windows-1251 and saved back as UTF-8 long ago: its letters are lost already.
    const QString replaced = writeFile(dir, QStringLiteral("replaced.csv"),
                                       QByteArray(kNewerRegistry).replace("Стенокардия", "\xEF\xBF\xBD\xEF\xBF\xBD"));
    const QString utf16 = dir.filePath(QStringLiteral("utf16.txt"));
    {
        QFile f(utf16);
        f.open(QIODevice::WriteOnly);
        const QString text = QString::fromUtf8(sampleText);
        f.write("\xFF\xFE");
        // The UTF-16 code units are written raw, two bytes each, after the two prefix bytes.
        f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }

    // Each case gives the tool's arguments, the file whose bytes must not change (empty when there
    // is none), and a fragment of the expected message.
    const struct {
        QStringList args;
        QString target;
        const char* message;
    } cases[] = {
        {{"icd10", notDb, validRegistry}, notDb, "не является базой данных"},
        {{"icd10", path, brokenRegistry}, path, "нет столбца MKB_NAME"},
        {{"icd10", path, folderWithoutRegistry}, path, "нет файла реестра"},
        {{"icd10", path, replaced}, path, "строка 7: знак «\uFFFD» на месте букв"},
        {{"icd10", path, dir.filePath("absent.csv")}, path, "absent.csv: файла нет"},
        {{"icd11", otherDb, sample}, otherDb, "нет таблицы icd110"},
        {{"icd11", path, brokenRegistry}, path, "нет столбца Code"},
        {{"icd11", path, cutTabulation}, path, "строка 13: строка оборвана"},
        {{"icd11", path, utf16}, path, "не в кодировке UTF-8 и не в Windows-1251"},
        {{"icd11", dir.filePath("absent.sqlite"), sample}, {}, "Не удалось открыть базу"},
    };
    for (const auto& c : cases) {
        // With no target, the before-bytes stay empty and the comparison below is skipped.
        const QByteArray before = c.target.isEmpty() ? QByteArray() : dbtools::readFileOrThrow(c.target);
        const ToolRun run = makeDb(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(c.message))) << run.output.toStdString();
        // No English error text may reach the user, so the word "database" must not appear in the
        // output.
        EXPECT_FALSE(run.output.contains(QStringLiteral("database"))) << run.output.toStdString();
        if (!c.target.isEmpty())
            EXPECT_EQ(dbtools::readFileOrThrow(c.target), before) << c.args.join(u' ').toStdString();
    }
    // Opening a missing database must fail without creating it.
    EXPECT_FALSE(QFile::exists(dir.filePath("absent.sqlite")));
}

// Files saved by a Russian Windows program come in Windows-1251: read as such, every letter kept.
TEST(MakeDb, ReadsClassificationsSavedInWindows1251)
{
    QTemporaryDir dir;
    const QString path = buildDatabase(dir);
    // The newer registry and the shipped ICD-11 seed are converted to Windows-1251 before writing.
    const QString registry = writeFile(dir, QStringLiteral("registry.csv"),
                                       core::toWindows1251(QString::fromUtf8(kNewerRegistry)).constData());
    const QByteArray seed = dbtools::readFileOrThrow(resourcesDb() + QStringLiteral("/seed/icd11.txt"));
    const QString tabulation = writeFile(dir, QStringLiteral("icd11.txt"),
                                         core::toWindows1251(QString::fromUtf8(seed)).constData());
    // The icd113 content before the import; reloading the same seed in Windows-1251 must give
    // identical codes and titles.
    const QStringList icd11Before = [&] {
        dbtools::SqliteFile db(path, false);
        return column(db, QStringLiteral("SELECT code || title FROM icd113 ORDER BY rowid"));
    }();

    for (const QStringList& args : {QStringList{QStringLiteral("icd10"), path, registry},
                                    QStringList{QStringLiteral("icd11"), path, tabulation}}) {
        const ToolRun run = makeDb(args);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        // The tool names the detected encoding in its output.
        EXPECT_TRUE(run.output.contains(QStringLiteral("(Windows-1251)"))) << run.output.toStdString();
    }
    dbtools::SqliteFile db(path, false);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT c2 FROM cl3 WHERE c1 = 'I48.0'")), "Пароксизмальная форма (новая редакция)");
    EXPECT_EQ(column(db, QStringLiteral("SELECT code || title FROM icd113 ORDER BY rowid")), icd11Before);
    // char(65533) is the replacement character; none may appear in cl3 names or icd113 titles.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM cl3, icd113 WHERE instr(c2 || title, char(65533))")), "0");
}

// Another program holding the file: a Russian message after the wait, the file unchanged.
TEST(MakeDb, ALockedDatabaseIsReportedInRussian)
{
    QTemporaryDir dir;
    const QString path = buildDatabase(dir);
    dbtools::SqliteFile holder(path, false);
    // BEGIN EXCLUSIVE on a second connection holds the lock for the whole tool run; the rollback
    // afterwards frees it.
    holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    const ToolRun run = makeDb({QStringLiteral("icd11"), path, resourcesDb() + QStringLiteral("/seed/icd11.txt")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("занята другой программой"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("locked"))) << run.output.toStdString();
    holder.exec(QStringLiteral("ROLLBACK"));
}

// The sample holds 3 of the 28 chapters the shipped database has: taken for a damaged file
// until --force says it is meant.
TEST(MakeDb, ImportsAWhoSimpleTabulation)
{
    QTemporaryDir dir;
    const QString path = buildDatabase(dir);
    const QString sample = resourcesDb() + QStringLiteral("/icd11-sample.txt");
    const QByteArray before = dbtools::readFileOrThrow(path);
    // Without --force the import is refused: 3 chapters in the file against 28 in the database, 25
    // of them missing from the file. The file's bytes stay unchanged.
    const ToolRun refused = makeDb({QStringLiteral("icd11"), path, sample});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.contains(QStringLiteral("В файле глав МКБ-11 3, а в базе 28, и 25 из них в файле нет")))
        << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("--force"))) << refused.output.toStdString();
    EXPECT_EQ(dbtools::readFileOrThrow(path), before);

    const ToolRun run = makeDb({QStringLiteral("icd11"), path, sample, QStringLiteral("--force")});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    dbtools::SqliteFile db(path, false);
    // After the forced import only the sample's chapters, blocks and codes remain.
    EXPECT_EQ(column(db, QStringLiteral("SELECT chapterno FROM icd110")), QStringList({"01", "11", "25"}));
    EXPECT_EQ(column(db, QStringLiteral("SELECT blockid FROM icd111 WHERE icd111.chapterno = '11'")),
              QStringList({"BlockL1-BA0"}));
    EXPECT_EQ(column(db, QStringLiteral("SELECT code FROM icd112 WHERE icd112.grouping1 = 'BlockL1-BA0'")),
              QStringList({"BA00", "BA00.Z", "BA01"}));
    // The browser's search pattern with an empty code part must still match every row.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM icd112 WHERE code LIKE '%%'")), "7");
    // The same empty code pattern combined with a title search on icd113 must still find the
    // cholera entry.
    EXPECT_EQ(column(db, QStringLiteral("SELECT code FROM icd113 WHERE title LIKE '%cholera%' AND code LIKE '%%'")),
              QStringList({"1A00"}));
    // icd113 holds the 6 coded categories of the sample, the uncoded sub-block excluded.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM icd113")), "6");
}

}  // namespace

namespace {

// A file without the search index (an older one) gets it from make-db reindex; the triggers
// then keep it in step with every later change.
TEST(MakeDb, ReindexBuildsTheSearchIndexOfAnOlderFile)
{
    QTemporaryDir dir;
    const QString path = buildDatabase(dir);
    {
        dbtools::SqliteFile db(path, false);
        EXPECT_TRUE(data::fulltext::hasIndex(db.handle()));  // a new file has it from the start
        // The rows below are added after the index is dropped, so only reindex can bring them into
        // it.
        data::fulltext::dropIndex(db.handle());
        db.exec(QStringLiteral("INSERT INTO fmain (number, fam, ds_main) VALUES (7, 'Орлова', 'Гипертоническая болезнь'); "
                               "INSERT INTO fdata (number, text1) VALUES (7, 'Ёмкость: гипертрофия ЛЖ')"));
    }
    const ToolRun run = makeDb({QStringLiteral("reindex"), path});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("100%"))) << run.output.toStdString();
    dbtools::SqliteFile db(path, false);
    ASSERT_TRUE(data::fulltext::hasIndex(db.handle()));
    const auto found = [&](const char* typed) {
        data::FullTextSearch search(db.handle(), QString::fromUtf8(typed));
        return search.count();
    };
    // "гиперт" matches the patient's diagnosis and the diary text, giving 2. "емкость", typed with
    // е, still finds "Ёмкость".
    EXPECT_EQ(found("гиперт"), 2);
    EXPECT_EQ(found("емкость"), 1);
    // The update goes through the triggers, which drop the old diary text from the index, so 1
    // match is left.
    db.exec(QStringLiteral("UPDATE fdata SET text1 = 'норма' WHERE number = 7"));
    EXPECT_EQ(found("гиперт"), 1);

    // reindex on a missing file must fail and must not create it.
    const ToolRun missing = makeDb({QStringLiteral("reindex"), dir.filePath(QStringLiteral("none.sqlite"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none.sqlite"))));
}

}  // namespace
