#pragma once
#include "core/prescription.h"
#include "record/windowtransaction.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class DateFieldBinding;
struct AppContext;

// The prescription: up to six drugs ticked in the drug base become the lines of an official
// form, filled into the form's template and saved in the reports folder. Made and owned by the
// drug base window, which sets the drug lines before showing it.
class TfmRecept : public QDialog {
    Q_OBJECT
public:
    explicit TfmRecept(AppContext& context, QWidget* parent = nullptr);
    ~TfmRecept() override;

    // Drug (N1..N6) and name (N1s..N6s) of each line; set by the drug base.
    std::array<QString, core::kReceptLines> N;
    std::array<QString, core::kReceptLines> Ns;
    // The drug base's dosing text and quantity of each line ("" when the row has none).
    std::array<QString, core::kReceptLines> Nd;
    std::array<QString, core::kReceptLines> Nq;
    // The dosage phrases S1..S8, each with its leading blank.
    std::array<QString, 8> S;
    // Prescriptions saved by this window object.
    int cnt = 0;

    void clearLines();

    QLineEdit* edPatient = nullptr;
    QLineEdit* edNmb = nullptr;
    QLineEdit* dbedBirthday = nullptr;
    QLineEdit* edDoctor = nullptr;
    QComboBox* cbxFormRecept = nullptr;
    std::array<QLineEdit*, core::kReceptLines> cbxDrug{};
    std::array<QComboBox*, core::kReceptLines> cbxN{};
    std::array<QComboBox*, core::kReceptLines> cbxForm{};
    std::array<QComboBox*, core::kReceptLines> Ed{};
    QPushButton* btnOK = nullptr;
    QPushButton* BitBtn2 = nullptr;

    void done(int result) override;

public slots:
    void btnOKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    QWidget* buildLine(int line);
    void FormShow();
    bool FormClose();
    void showLine(int line);
    core::ReceptFields collectFields() const;
    // With more drugs than the form takes: asks whether the rest go on further forms.
    bool agreeToFurtherForms(const QList<core::ReceptFields>& files, int formKind);
    // Fills the template and saves one prescription file; false, with the message shown, on failure.
    bool createPrescription(const core::ReceptFields& fields, const QString& form);

    AppContext& ctx_;
    WindowTransaction patient_;
    DateFieldBinding* birthdayBinding_ = nullptr;
    bool showing_ = false;
    // Quantities the drug base put in for this showing, and what the boxes held before.
    std::array<bool, core::kReceptLines> quantityFromBase_{};
    std::array<QString, core::kReceptLines> quantityBefore_;
};
