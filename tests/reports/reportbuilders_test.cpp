// What the builders put into the documents under each condition of the report window.
#include "reports/reportbuilders.h"
#include "reports/worddocument.h"
#include "widgets/messageservice.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;

namespace {

ReportData patient()
{
    ReportData d;
    d.fam = "Соколова";
    d.name1 = "Анна";
    d.name2 = "Петровна";
    d.birthday = "1960-03-07";
    d.age = "66";
    d.icd10 = " I11.9 ";
    d.dsMain = "  Гипертоническая болезнь";
    d.cure = "Лизиноприл";
    d.conclusion = "Контроль АД";
    d.weight = "80";
    d.height = "180";
    d.p1 = "150";
    d.p2 = "90";
    d.p3 = "78";
    d.title10 = "Кабинет";
    d.title20 = "Адрес";
    d.title30 = "Телефон";
    d.foot10 = "Низ 1";
    d.foot20 = "Низ 2";
    d.drName = "Петров П. С.";
    d.drTitle = "Врач";
    d.date = "12.12.2026";
    d.dateTime = "12.12.2026  10:15";
    return d;
}

// Builds the Word report into a fresh document and returns its body text. Messages go to a
// throwaway service unless the caller passes one to read back. A failed build is flagged without
// stopping the test.
QString wordReport(const ReportData& d, widgets::ScriptedMessageService* shown = nullptr)
{
    widgets::ScriptedMessageService messages;
    WordDocument doc;
    EXPECT_TRUE(BuildWordReport(d, doc, shown ? *shown : messages));
    return doc.bodyText();
}

// Collects the text of each text object in one band, in band order, skipping pictures, so the
// returned indices count texts only. The band must exist for the kind asked, as its pointer is
// used directly.
QStringList fastTexts(const ReportLayout& layout, BandKind kind)
{
    QStringList out;
    for (const ReportObject& o : layout.band(kind)->objects)
        if (const auto* t = std::get_if<ReportText>(&o))
            out.append(t->text);
    return out;
}

}  // namespace

// Each case changes one copy of the patient, then names strings that must and must not appear in
// the body text. Whole section labels are listed as absent, so any leftover heading of a dropped
// section fails.
TEST(ReportBuilders, WordReportSectionsFollowTheirBoxesAndData)
{
    // In the first case the ICD code comes out trimmed and bracketed, the diagnosis loses its
    // leading blanks and the index is computed. A weight that is not a number, or a zero height,
    // drops the anthropometry line instead of printing inf or nan. A blank pulse drops the whole
    // reception line even though pressure is present.
    struct Case {
        const char* what;
        std::function<void(ReportData&)> change;
        QStringList present, absent;
    } cases[] = {
        {"everything", [](ReportData&) {},
         {"Пациент: Соколова Анна Петровна", "Дата рождения: 07.03.1960 (66)", "Код МКБ:   [I11.9]",
          "Диагноз: Гипертоническая болезнь", "Заключение: ", "Лечение предыдущее: Лизиноприл",
          "ИМТ=24,69 кг/м2", "На приеме: АД=150/90 мм рт. ст., ЧСС=78/мин"},
         {"Диагноз:   "}},
        {"all boxes cleared",
         [](ReportData& d) { d.cbxICD = d.cbxDsMain = d.cbxCure = d.cbxBP = d.cbxWeight = d.cbxRecomend = false; },
         {"Пациент: ", "Врач:" + QString(34, ' ') + "Петров П. С.", "12.12.2026  10:15"},
         {"Код МКБ", "Диагноз", "Заключение", "Лечение", "Антропометрия", "На приеме"}},
        {"stored index", [](ReportData& d) { d.bmi = "31"; }, {"ИМТ=31 кг/м2"}, {}},
        {"weight no number", [](ReportData& d) { d.weight = "около 80"; }, {"На приеме"}, {"Антропометрия", "inf", "nan"}},
        {"height zero", [](ReportData& d) { d.height = "0"; }, {}, {"Антропометрия", "inf", "nan"}},
        {"no pulse", [](ReportData& d) { d.p3 = " "; }, {"Антропометрия"}, {"На приеме"}},
        {"treatment off keeps pressure", [](ReportData& d) { d.cbxCure = false; }, {"На приеме"}, {"Лечение"}},
        {"blank treatment", [](ReportData& d) { d.cure = "  "; }, {}, {"Лечение"}},
        {"no code", [](ReportData& d) { d.icd10 = ""; }, {"Диагноз"}, {"Код МКБ"}},
    };
    // Every case starts again from a fresh patient, so no change leaks into the next one. A
    // missing string prints the case name and the whole body.
    for (const Case& c : cases) {
        ReportData d = patient();
        c.change(d);
        const QString text = wordReport(d);
        for (const QString& p : c.present)
            EXPECT_TRUE(text.contains(p)) << c.what << ": " << p.toStdString() << "\n" << text.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(text.contains(a)) << c.what << ": " << a.toStdString();
    }
}

// A signature picture missing from the folder gives exactly one message naming the file. The build
// still succeeds, typing the doctor's name instead, with the date and time on the next line.
TEST(ReportBuilders, MissingSignaturePictureIsSaidAndTheSignatureStillTyped)
{
    // The new temporary folder is empty, so the named picture cannot be there.
    QTemporaryDir dir;
    ReportData d = patient();
    d.dir = dir.path() + '/';
    d.cbxSign = true;
    d.edGraphPic = "нет.png";
    widgets::ScriptedMessageService messages;
    const QString text = wordReport(d, &messages);
    EXPECT_EQ(messages.texts(), QStringList{"Ошибка открытия файла: нет.png"});
    EXPECT_TRUE(text.contains("Врач:     Петров П. С.\n12.12.2026  10:15")) << text.toStdString();
}

// With every section box off, the fast report still emits each section as an empty text, so the
// positions below stay fixed. A real 120 by 40 picture is written first so the signature has a
// file to load.
TEST(ReportBuilders, FastReportKeepsEmptySectionsSpacedAndPlacesTheSignature)
{
    QTemporaryDir dir;
    QImage sign(120, 40, QImage::Format_ARGB32);
    sign.fill(Qt::blue);
    sign.save(dir.filePath("sign.png"));
    ReportData d = patient();
    d.dir = dir.path() + '/';
    d.cbxICD = d.cbxDsMain = d.cbxCure = d.cbxBP = d.cbxWeight = d.cbxRecomend = false;
    d.cbxSign = true;
    d.edGraphPic = "sign.png";
    ReportLayout layout;
    BuildFastReport(d, layout);
    const ReportBand* summary = layout.band(BandKind::ReportSummary);
    ASSERT_NE(summary, nullptr);
    ASSERT_EQ(summary->objects.size(), 13);  // S1..S11, the picture, S13
    const QStringList texts = fastTexts(layout, BandKind::ReportSummary);
    // Pictures are not texts, so the list holds twelve entries and indices 2 to 9 are S3 to S10.
    EXPECT_EQ(texts.mid(2, 8), QStringList(8, QString())) << "the sections are there, empty";
    EXPECT_EQ(texts[0], "Пациент: Соколова Анна Петровна");
    EXPECT_EQ(texts[1], "День рождения: 07.03.1960 (66)");
    // Tops follow the gaps: S1 60+20, S2 +5, S3..S10 default heights and their gaps.
    const auto top = [&](int i) { return std::visit([](const auto& o) { return o.top; }, summary->objects[i]); };
    // S1 starts at 60 and is 20 high, and S2 follows after a gap of 5: 60 + 20 + 5 = 85.
    EXPECT_DOUBLE_EQ(top(0), 60);
    EXPECT_DOUBLE_EQ(top(1), 85);
    const double s11 = top(10);
    // Eight empty sections of default height plus their fixed gaps. The tolerance only absorbs
    // rounding in the summed doubles.
    EXPECT_NEAR(s11, 85 + 8 * kDefaultTextHeight + 5 + 10 + 3 + 20 + 3 + 20 + 5 + 5 + kDefaultTextHeight + 40, 1e-9);
    const auto& picture = std::get<ReportPicture>(summary->objects[11]);
    // The picture sits 20 below S11 and 120 in from the left. The date S13 follows 30 below S11,
    // that is 10 below the picture's top.
    EXPECT_DOUBLE_EQ(picture.top, s11 + 20);
    EXPECT_DOUBLE_EQ(picture.left, 120);
    EXPECT_DOUBLE_EQ(top(12), s11 + 30) << "the date 10 units below the picture's top";
    // The footer is a rule of 98 underscores above the two footer lines.
    EXPECT_EQ(fastTexts(layout, BandKind::PageFooter), (QStringList{QString(98, '_'), "Низ 1", "Низ 2"}));
    // The diagnosis keeps its leading blanks on this path.
    d.cbxDsMain = true;
    // The same layout is built again. Index 4 changing from empty to the diagnosis shows the
    // rebuild replaces the summary rather than adding to it.
    BuildFastReport(d, layout);
    EXPECT_EQ(fastTexts(layout, BandKind::ReportSummary)[4], "  Гипертоническая болезнь");
}

// Without a signature picture, the blank types 16 underscores between the title and the name. With
// one chosen, only the title is typed on that line.
TEST(ReportBuilders, FastBlankSignatureLineDependsOnTheSignatureChoice)
{
    ReportData d = patient();
    ReportLayout layout;
    BuildFastBlank(d, layout);
    EXPECT_EQ(fastTexts(layout, BandKind::ReportSummary),
              (QStringList{"Врач: " + QString(16, '_') + " Петров П. С.", "12.12.2026"}));
    d.cbxSign = true;
    d.edGraphPic = "signblue.png";
    BuildFastBlank(d, layout);
    EXPECT_EQ(fastTexts(layout, BandKind::ReportSummary), (QStringList{"Врач", "12.12.2026"}));
    EXPECT_EQ(fastTexts(layout, BandKind::PageHeader), (QStringList{"Кабинет", "Телефон"})) << "no second line";
}

// The title page has 18 texts. The checked lengths pin the underscore runs that fill out each form
// line, so any change in padding shows here.
TEST(ReportBuilders, FastTitleLinesKeepTheirUnderscoreRuns)
{
    ReportLayout layout;
    BuildFastTitle(patient(), layout);
    const QStringList texts = fastTexts(layout, BandKind::ReportSummary);
    ASSERT_EQ(texts.size(), 18);
    EXPECT_EQ(texts[1], "амбулаторного больного №");
    EXPECT_EQ(texts[5], "3. Дата рождения: 07.03.1960");
    EXPECT_EQ(texts[7], "5. Адрес: ") << "no address: no lone comma";
    const std::pair<int, int> lengths[] = {{10, 71}, {11, 68}, {12, 66}, {13, 78}, {14, 35}, {17, 35}};
    for (const auto& [index, length] : lengths)
        EXPECT_EQ(texts[index].size(), length) << texts[index].toStdString();
    EXPECT_EQ(fastTexts(layout, BandKind::PageHeader), (QStringList{"Форма № 025/у", "Адрес", "Кабинет"}));
    // The title page has no footer band at all, unlike the report and the blank.
    EXPECT_EQ(layout.band(BandKind::PageFooter), nullptr);
}
