#pragma once
#include "reports/reportbuilders.h"
#include "reports/reportlayout.h"

#include <QDialog>
#include <functional>

struct AppContext;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QToolButton;
class TfmReportPreview;
class TfmSpellReview;

// "Отчеты ": builds the title page, the patient report or the blank form of the current patient,
// as a .docx shown in the word processor or as a report in the preview. Made once at start-up;
// `cnt` numbers the builds of the whole run.
class TfmReportCfg : public QDialog {
    Q_OBJECT
public:
    enum Kind { Title = 0, Report = 1, Blank = 2 };
    enum Output { Word = 0, Fast = 1 };

    explicit TfmReportCfg(AppContext& context, QWidget* parent = nullptr);
    ~TfmReportCfg() override;

    int cnt = 0;
    QString age;
    int FntSize = 12;
    QString FntName = QStringLiteral("Times New Roman");

    // The layout of the last preview build (the data module's report in the original design).
    reports::ReportLayout frxReport1;
    // Shows the preview modally; a test may look at it instead.
    std::function<void(TfmReportPreview&)> runPreview;
    // Shows the spelling review modally; true when the physician goes on to the build.
    std::function<bool(TfmSpellReview&)> runSpellReview;

    bool IsWordRegistered() const;
    // What the builders read, gathered from the current rows, the settings and this window.
    reports::ReportData reportData() const;
    // The file a Word build saves and the names the preview exports propose, for a base name.
    static QString wordFileName(int kind, const QString& base);
    static QString exportName(int kind, const QString& base, const QString& extension);

public slots:
    void FormShow();
    void rgrPatientClick();
    void cbxSignClick();
    void sbtnSignClick();
    void tbtnMakeRepClick();
    void tbtnFolderClick();
    void tbtnFormReportClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Builds on the Word path; false when the window stays open.
    bool buildWord(int kind, const QString& base);
    void buildFast(int kind, const QString& base);
    void setKind(int kind);
    // The spelling review of the texts going into the document; false when the build stops.
    bool spellingReviewed(int kind);

    AppContext& context_;
    QGroupBox* rgrPatient = nullptr;
    QGroupBox* rgrRepType = nullptr;
    QButtonGroup* kinds_ = nullptr;
    QButtonGroup* outputs_ = nullptr;
    QGroupBox* gbxPatient = nullptr;
    QCheckBox* cbxICD = nullptr;
    QCheckBox* cbxDsMain = nullptr;
    QCheckBox* cbxCure = nullptr;
    QCheckBox* cbxBP = nullptr;
    QCheckBox* cbxWeight = nullptr;
    QCheckBox* cbxRecomend = nullptr;
    QCheckBox* cbxSign = nullptr;
    QCheckBox* cbxSpell = nullptr;
    QLineEdit* edGraphPic = nullptr;
    QToolButton* sbtnSign = nullptr;
    QToolButton* tbtnMakeRep = nullptr;
    QToolButton* tbtnFolder = nullptr;
    QToolButton* tbtnFormReport = nullptr;
    QToolButton* tbtnExit = nullptr;
};
