#pragma once
#include <QDialog>
#include <QList>

#include "record/windowtransaction.h"
#include "widgets/toolcommand.h"

struct AppContext;
class DateFieldBinding;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace data {
class Connection;
class Dataset;
}

// The patient card: every field of the current patient row of fdqMain on four pages. The main
// window creates it once and shows it for each patient (modally, or without waiting for a newly
// added patient); each showing is one editing cycle stored when the card closes.
class TfmDataEdit : public QDialog {
    Q_OBJECT
public:
    enum Page { DataPage = 0, DiagnosisPage = 1, HistoryPage = 2, ConclusionPage = 3 };

    explicit TfmDataEdit(AppContext& context, QWidget* parent = nullptr);
    ~TfmDataEdit() override;

    // 0 "Данные", 1 "Диагноз", 2 "История", 3 "Заключение"; set before showing the card.
    void selectPage(int index);

    // Every way of closing the card ends here: the row is stored before the card hides.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void FormShow();
    bool FormClose();
    void sbtnCurrDateClick();
    void sbtnBMIClick();
    void btnAgeCalcClick();
    void sbtnICodesClick();
    void sbtnHistoryClick();

private:
    void buildControls();
    QWidget* buildDataPage();
    QWidget* buildDiagnosisPage();
    QWidget* buildHistoryPage();
    QWidget* buildConclusionPage();
    void fillPickLists();
    void bindControls();
    void bindAge();
    void bindMark();
    void focusPage();
    bool showCaption();  // true when the birthday is no date
    void commitTypedDates();
    bool setField(const QString& field, const QVariant& value);
    void reportDateError(const QString& birthday);

    AppContext& context_;
    data::Dataset& fdqMain_;
    WindowTransaction transaction_;
    QList<DateFieldBinding*> dateBindings_;
    DateFieldBinding* birthdayBinding_ = nullptr;
    bool loadingControls_ = false;

    QTabWidget* PageControl1 = nullptr;
    // "Данные"
    QLineEdit* dbedFAM1 = nullptr;
    QLineEdit* dbedNAME1 = nullptr;
    QLineEdit* dbedNAME2 = nullptr;
    QLineEdit* dbedPTNMB1 = nullptr;
    QComboBox* dbcbxSex1 = nullptr;
    QComboBox* dbcbxOutpatients = nullptr;
    QLineEdit* dbedDataInput = nullptr;
    QLineEdit* dbedDataUpdate = nullptr;
    QToolButton* sbtnCurrDate = nullptr;
    QSpinBox* ehdbedAGE1 = nullptr;
    QLineEdit* dbedDataBirthday = nullptr;
    QPushButton* btnAgeCalc = nullptr;
    QLineEdit* dbedWeight = nullptr;
    QLineEdit* dbedHeght = nullptr;
    QLineEdit* dbedBMI = nullptr;
    QToolButton* sbtnBMI = nullptr;
    QComboBox* DBComboBox1 = nullptr;
    QLineEdit* dbedContact1 = nullptr;
    QComboBox* dbcbxWho1 = nullptr;
    QComboBox* DBComboBoxEh1 = nullptr;
    QComboBox* dbcbxType1 = nullptr;
    QComboBox* dbcbxCity1 = nullptr;
    QLineEdit* dbedADRESS1 = nullptr;
    // "Диагноз"
    QPlainTextEdit* dbmDs1 = nullptr;
    QLineEdit* dbedICD1 = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    QToolButton* sbtnICD = nullptr;
    QToolButton* sbtnICodes = nullptr;
    QPlainTextEdit* dbmDs12 = nullptr;
    // "История"
    QPlainTextEdit* dbmHyst1 = nullptr;
    QPlainTextEdit* dbmLife1 = nullptr;
    // "Заключение"
    QPlainTextEdit* dbmRecommend1 = nullptr;

    QToolButton* sbtnHistory = nullptr;
    QPushButton* bbtnOK = nullptr;
};
