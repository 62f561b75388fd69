/*
 * Checks the practice generator on a freshly built database. Each generator gets fixed arguments
 * and a fixed date, so runs are repeatable. SQL over fmain and fdata then tests record counts,
 * dates, codes, values derived from other values, and the variety of the generated texts.
 */
#include "dbtestutil.h"
#include "practicegenerator.h"

using namespace toolstest;

namespace {

TEST(GenPractice, SmallPracticeIsCompleteAndConsistent)
{
    QTemporaryDir dir;
    dbtools::SqliteFile db(buildDatabase(dir), false);
    const QDate today(2026, 6, 15);
    dbtools::PracticeGenerator(db, 7, today).generate(40, 400);

    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM fmain")), "40");
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM fdata")), "400");
    // Counts the rows of a FROM clause with its WHERE condition; each rule below is phrased so
    // that rows breaking it are counted and zero is expected.
    const auto none = [&](const char* condition) {
        return scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromUtf8(condition)));
    };
    // Every patient starts with a visit on the day of entry and is dated by the last record.
    EXPECT_EQ(none("fmain m WHERE NOT EXISTS (SELECT 1 FROM fdata d WHERE d.number = m.number "
                   "AND d.dateinvest = m.data_input AND d.type1 = 'advice')"), "0");
    EXPECT_EQ(none("fmain m WHERE data_last <> (SELECT max(dateinvest) FROM fdata d WHERE d.number = m.number)"), "0");
    // Every record type must come from this closed list, so a new type in the generator must be
    // added here.
    EXPECT_EQ(none("fdata WHERE type1 NOT IN ('advice', 'adviceonline', 'ecg', 'holter', 'event', 'abpm', 'doc', "
                   "'test', 'tee', 'us', 'chemistry', 'lipid', 'blood', 'stress', 'rh', 'case', 'consult', "
                   "'surgery', 'spiro', 'endo', 'thyr', 'diabetes', 'urine', 'diary', 'inform', 'psy', 'inr', "
                   "'drug')"), "0");
    EXPECT_EQ(none("fdata WHERE length(text1) NOT BETWEEN 200 AND 2000"), "0");
    // Dates must be ISO text, so string comparison with the fixed day orders them correctly, and
    // no record may lie after that day.
    EXPECT_EQ(none("fdata WHERE dateinvest NOT GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' "
                   "OR dateinvest > '2026-06-15'"), "0");
    // The main code must exist in icd and lead the code list without a trailing comma; ptnmb
    // equals number, and sex and p1_ hold only the allowed values.
    EXPECT_EQ(none("fmain WHERE icd10 NOT IN (SELECT icdcode FROM icd) OR icd10s NOT LIKE icd10 || '%' "
                   "OR icd10s LIKE '%,' OR ptnmb <> number OR sex NOT IN ('м', 'ж') OR p1_ <> 'АДс'"), "0");
    // BMI must equal weight over height squared, with height in centimetres: 80 and 180 give 80 /
    // 3.24 = 24.69, compared within 0.001.
    EXPECT_EQ(none("fmain WHERE abs(bmi - round(weight / (height * height / 10000), 2)) > 0.001"), "0");
    // More than 40 such advice records over 40 patients means more than one per patient on
    // average.
    EXPECT_GT(none("fdata WHERE type1 = 'advice' AND p1 > p2 AND p3 > 0").toInt(), 40);
}

TEST(GenPractice, EveryPatientGetsARecordEvenWhenFewerAreAsked)
{
    QTemporaryDir dir;
    dbtools::SqliteFile db(buildDatabase(dir), false);
    // Only 3 records are asked for 25 patients, yet each patient still gets one, so there are 25
    // distinct numbers over 25 rows.
    dbtools::PracticeGenerator(db, 1, QDate(2026, 1, 1)).generate(25, 3);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(DISTINCT number) || '/' || count(*) FROM fdata")), "25/25");
}

}  // namespace

namespace {

// The texts come in the many forms of real notes, so the search is measured on honest data.
TEST(GenPractice, TextsUseAVariedMedicalVocabularyInItsForms)
{
    QTemporaryDir dir;
    dbtools::SqliteFile db(buildDatabase(dir), false);
    dbtools::PracticeGenerator(db, 3, QDate(2026, 1, 1)).generate(50, 1000);
    // Each of the 1000 texts must differ from every other.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(DISTINCT text1) FROM fdata")), "1000");
    // fts5vocab in row mode lists each distinct term of the fdata_fts index once, so its row count
    // is the size of the vocabulary.
    db.exec(QStringLiteral("CREATE VIRTUAL TABLE temp.words USING fts5vocab(main, fdata_fts, 'row')"));
    EXPECT_GT(scalar(db, QStringLiteral("SELECT count(*) FROM temp.words")).toInt(), 700);
    // At least three different words starting with the same stem show that word forms vary, not
    // just one spelling.
    EXPECT_GE(scalar(db, QStringLiteral("SELECT count(*) FROM temp.words WHERE term GLOB 'гипертрофи*'")).toInt(), 3);
    // No sentence may carry the texts: the most common one is in few records.
    EXPECT_LT(scalar(db, QStringLiteral("SELECT max(n) FROM (SELECT count(*) n FROM temp.words GROUP BY term "
                                        "HAVING length(term) > 12)")).toInt(), 1000);
}

}  // namespace
