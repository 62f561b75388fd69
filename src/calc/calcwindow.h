#pragma once
#include <QDialog>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;

namespace core::calc {
struct Verdict;
}
namespace widgets {
class MessageService;
}

// Nine clinical calculators on the pages of one page control. Each page computes when its
// button is pressed and writes its result labels; nothing is read from or written to the
// database, and every opening starts from the same defaults.
class TfmCalc : public QDialog {
    Q_OBJECT
public:
    explicit TfmCalc(widgets::MessageService& messages, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void PageControl1Change(int index);
    void tbtnIMTClick();
    void tbtnGFRClick();
    void tbtnCreatClick();
    void tbtnGlucoseClick();
    void tbtnCholestClick();
    void tbtnQTClick();
    void tbtnHRClick();
    void bbtnPEFcalcClick();
    void btnSmokeClick();

private:
    class PageBuilder;

    void FormCreate();
    void buildBodyMassPage();
    void buildGfrPage();
    void buildCreatininePage();
    void buildGlucosePage();
    void buildCholesterolPage();
    void buildQtPage();
    void buildHeartRatePage();
    void buildPeakFlowPage();
    void buildSmokingPage();

    // The field's text read as a decimal; a text that is no number, or a negative value, is
    // reported and gives nothing.
    std::optional<double> decimalOf(QLineEdit* edit);
    static void showVerdict(QLabel* label, const core::calc::Verdict& verdict);

    widgets::MessageService& messages_;
    QTabWidget* PageControl1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QStringList references_;  // status bar text of each page, in page order

    // Body mass index
    QSpinBox* sedHeight = nullptr;
    QSpinBox* sedWeight = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label55 = nullptr;
    QLabel* Label13 = nullptr;
    // Glomerular filtration
    QComboBox* cbxGFR = nullptr;
    QSpinBox* sedAge1 = nullptr;
    QSpinBox* sedCreat = nullptr;
    QRadioButton* rbMen1 = nullptr;
    QRadioButton* rbWomen1 = nullptr;
    QSpinBox* sedWeight1 = nullptr;
    QSpinBox* sedHeight1 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label26 = nullptr;
    // Creatinine
    QLineEdit* edCreat = nullptr;
    QRadioButton* rbMg = nullptr;
    QRadioButton* rbMcm = nullptr;
    QLabel* Label36 = nullptr;
    // Glucose
    QLineEdit* edGlucose = nullptr;
    QRadioButton* rbMgGlucose = nullptr;
    QRadioButton* rbMmolGlucose = nullptr;
    QLabel* Label31 = nullptr;
    QLabel* Label34 = nullptr;
    // Cholesterol
    QLineEdit* edChol = nullptr;
    QRadioButton* rbMgChol = nullptr;
    QRadioButton* rbMmolChol = nullptr;
    QLabel* Label38 = nullptr;
    // Corrected QT
    QSpinBox* sedRR1 = nullptr;
    QSpinBox* sedQT = nullptr;
    QRadioButton* rbMen = nullptr;
    QRadioButton* rbWomen = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label35 = nullptr;
    // Heart rate
    QSpinBox* sedRR = nullptr;
    QSpinBox* sedAge = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    // Peak expiratory flow
    QSpinBox* sedPEF6 = nullptr;
    QSpinBox* sedAge6 = nullptr;
    QSpinBox* sedHeight6 = nullptr;
    QRadioButton* rbMan = nullptr;
    QRadioButton* rbWoman = nullptr;
    QLabel* Label30 = nullptr;
    QLabel* Label60 = nullptr;
    QLabel* Label6080 = nullptr;
    QLabel* Label80 = nullptr;
    // Smoking
    QSpinBox* sedSigarettes = nullptr;
    QSpinBox* sedAdeSmoke = nullptr;
    QSpinBox* sedSigarettes1 = nullptr;
    QSpinBox* sedAdeSmoke1 = nullptr;
    QSpinBox* sedYears = nullptr;
    QLabel* Label47 = nullptr;
    QLabel* Label48 = nullptr;
    QLabel* Label52 = nullptr;
};
