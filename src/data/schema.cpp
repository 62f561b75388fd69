/*
 * Builds, once, the program's list of tables with the column names each is expected to have, and
 * tells which column names hold dates.
 */
#include "data/schema.h"

namespace data {

namespace {

// Splits a space-separated Latin-1 list and skips empty parts, so extra spaces between names are
// harmless: "a  b" gives two names.
QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

const Connection::Schema& programSchema()
{
    // A lambda run on the first call initialises the static; C++ makes that initialisation happen
    // once even with concurrent callers, and later calls return the same object.
    static const Connection::Schema schema = [] {
        // fdata and fbuffer share one column list, so the two tables are described identically.
        const char* const diaryColumns =
            "number number1 dateinvest type1 test value p1 p2 p3 p4 p5 p6 p7 p8 p9 p10 text1 file_pic";
        Connection::Schema s;
        s.append({QStringLiteral("fmain"),
                  words("number fam name1 name2 ptnmb sex age birthday data_input data_last phone adress "
                        "city send policlinic money work mark height weight bmi ds_main icd10 icd10s "
                        "p1_ p2_ p3_ p4_ p5_ p6_ p7_ p8_ p9_ p10_ cure ar_hyst morbi_hyst conclusion")});
        s.append({QStringLiteral("fdata"), words(diaryColumns)});
        s.append({QStringLiteral("fbuffer"), words(diaryColumns)});
        s.append({QStringLiteral("recept"), words("number check drug generic doses nmb")});
        s.append({QStringLiteral("fcenter"),
                  words("hospital flag phone fax email adress www indication text doctor consult")});
        s.append({QStringLiteral("links"), words("full_name_ adress")});
        s.append({QStringLiteral("icd"), words("dstext icdcode select1")});
        s.append({QStringLiteral("fcure"), words("txtname txt")});
        s.append({QStringLiteral("fpharm1"), words("number sbgr_name")});
        s.append({QStringLiteral("fpharm2"),
                  words("number drug_name dose indication contraind bad_effect interact")});
        s.append({QStringLiteral("cl1"), words("nmb1 a1 a2 a3")});
        s.append({QStringLiteral("cl2"), words("nmb1 nmb2 b1 b2")});
        s.append({QStringLiteral("cl3"), words("nmb2 c1 c2 comment")});
        s.append({QStringLiteral("icd110"), words("chapterno title")});
        s.append({QStringLiteral("icd111"), words("chapterno blockid title")});
        s.append({QStringLiteral("icd112"), words("grouping1 code title")});
        s.append({QStringLiteral("icd113"), words("code title")});
        return s;
    }();
    return schema;
}

bool isDateColumn(const QString& field)
{
    static const QStringList dates{QStringLiteral("birthday"), QStringLiteral("data_input"),
                                   QStringLiteral("data_last"), QStringLiteral("dateinvest")};
    // Any letter case matches, so DATA_INPUT counts. A column of any table with one of these names
    // counts too, since the table is not asked.
    return dates.contains(field, Qt::CaseInsensitive);
}

}  // namespace data
