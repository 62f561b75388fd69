// The report window's spelling review: the unknown words of the texts going into the document.
#include "reports/reportcfgwindow.h"
#include "reports/spellreviewwindow.h"
#include "reportsfixture.h"
#include "widgets/spellservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

using namespace reportstest;
using recordtest::child;
using core::spelling::FieldWord;

namespace {

// Knows every word but the two misspelt in the fixture's patient.
class FixtureSpeller : public core::spelling::Speller {
public:
    // Returns false only for these two words, so every other word of the patient's texts passes
    // and the review must list exactly these two.
    bool knows(const QString& word) override
    {
        return word != QStringLiteral("Гипертоническя") && word != QStringLiteral("Лизиноприл");
    }
    // Gives the same single suggestion for any word; the second test expects it as the offered
    // correction for the first row.
    QStringList suggest(const QString&) override { return {QStringLiteral("Гипертоническая")}; }
};

class SpellReviewTest : public ReportsTest {
protected:
    void SetUp() override
    {
        patient = addFullPatient();
        // Puts the misspelt word into the stored diagnosis so the DS_MAIN field has one unknown
        // word, and the test can check later whether a correction reached the record.
        exec(QStringLiteral("update fmain set ds_main = 'Гипертоническя болезнь II стадии' where number = %1").arg(patient));
        openData(patient);
        // Words the fixture speller does not know are what the review lists; the other two
        // dictionary arguments stay empty.
        spell.setDictionaries(std::make_unique<FixtureSpeller>(), nullptr, QStringLiteral("проверка"));
        // Words the physician adds to the dictionary are collected in `added` rather than stored,
        // so a test can check which words were accepted.
        spell.storeWord = [this](const QString& word) { added << word; };
        context.spell = &spell;
    }
    // Builds the patient report with the check box as given; the review is answered by `answer`.
    void buildReport(TfmReportCfg& window, bool check, const std::function<bool(TfmSpellReview&)>& answer)
    {
        // The hook records the listed words in `shown` and returns the test's answer, which
        // decides whether the report build goes on (true) or stops (false).
        window.runSpellReview = [&](TfmSpellReview& review) {
            shown = review.words();
            return answer(review);
        };
        window.show();
        child<QRadioButton>(window, "rgrPatient1")->click();
        child<QCheckBox>(window, "cbxSpell")->setChecked(check);
        // The click builds the report; with the check box on, the hook runs during it.
        child<QToolButton>(window, "tbtnMakeRep")->click();
    }

    widgets::SpellService spell{messages};
    qint64 patient = 0;
    QList<FieldWord> shown;
    QStringList added;
};

}  // namespace

TEST_F(SpellReviewTest, ListsExactlyTheUnknownWordsAndCancellingBuildsNothing)
{
    TfmReportCfg window(context);
    buildReport(window, true, [](TfmSpellReview&) { return false; });
    // The words come in field order with the field's column and caption: the diagnosis first, then
    // the earlier treatment.
    EXPECT_EQ(shown, (QList<FieldWord>{{"DS_MAIN", "Диагноз", "Гипертоническя"}, {"CURE", "Лечение предыдущее", "Лизиноприл"}}));
    EXPECT_TRUE(reportFiles().isEmpty()) << "no document without the physician going on";
    // Cancelling leaves the misspelt diagnosis in the record unchanged.
    EXPECT_EQ(stored(patient, QStringLiteral("ds_main")).toString(), QStringLiteral("Гипертоническя болезнь II стадии"));

    shown.clear();
    // The same window is reused; with the check box off the hook is never called, `shown` stays
    // empty and one document is written.
    buildReport(window, false, [](TfmSpellReview&) { return false; });
    EXPECT_TRUE(shown.isEmpty()) << "unchecked, no review";
    EXPECT_EQ(reportFiles().size(), 1);
}

TEST_F(SpellReviewTest, ACorrectionIsStoredInTheRecordAndAnAcceptedWordInTheDictionary)
{
    TfmReportCfg window(context);
    buildReport(window, true, [](TfmSpellReview& review) {
        review.show();
        if (const QString folder = qEnvironmentVariable("QUORVALE_KEEP_DOCS"); !folder.isEmpty())
            review.grab().save(folder + QStringLiteral("/spell-review.png"));
        // Selecting the first row (the diagnosis word) fills the correction box with the speller's
        // suggestion.
        review.lvWords->setCurrentCell(0, 0);
        EXPECT_EQ(review.cbxCorrection->currentText(), QStringLiteral("Гипертоническая"));
        // Fixing removes the row, leaving one; adding the other word removes the last row and
        // sends it to `storeWord`.
        review.bbtnFix->click();
        EXPECT_EQ(review.lvWords->rowCount(), 1);
        review.bbtnAdd->click();
        EXPECT_EQ(review.lvWords->rowCount(), 0);
        review.bbtnContinue->click();
        return review.result() == QDialog::Accepted;
    });
    EXPECT_EQ(stored(patient, QStringLiteral("ds_main")).toString(), QStringLiteral("Гипертоническая болезнь II стадии"));
    EXPECT_EQ(added, QStringList{QStringLiteral("Лизиноприл")});
    ASSERT_EQ(reportFiles().size(), 1);
    EXPECT_FALSE(window.isVisible()) << "the build went on";
}
