#pragma once
#include <QDialog>

#include <functional>

struct AppContext;
class QLabel;
class QPlainTextEdit;
class QTableView;
class QToolButton;
class TfmShowICD;

// The ICD-10 browser: classes, groups of a class and diseases of a group. From the main window
// it is a handbook in which diseases are added, annotated and deleted; from the patient card it
// picks a code into the patient being edited.
class TfmICD : public QDialog {
    Q_OBJECT
public:
    explicit TfmICD(AppContext& context, QWidget* parent = nullptr);
    ~TfmICD() override;

    // Handbook: shown without waiting, codes are copied but never written into the patient.
    void showAsHandbook();
    // Picker: shown modally; a code taken over goes into the patient row being edited. A
    // handbook already on screen is switched into a picker rather than refused.
    void showAsPicker();
    bool pickerMode() const { return pickerMode_; }

    // Shows the ICD-11 browser; the button stays disabled while unset.
    void setIcd11Browser(std::function<void()> show);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void tbtnCodeClick();
    void tbtbAllICDClick();
    void tbtnMakeRepClick();
    void tbtnAddClick();
    void tbtnDeleteClick();
    void tbtnICD11Click();
    void tbtnIcdaboutClick();

private:
    void setMode(bool picker);
    bool guarded(const std::function<void()>& operation);

    AppContext& context_;
    bool pickerMode_ = false;
    std::function<void()> showIcd11_;
    TfmShowICD* card_ = nullptr;

    QToolButton* tbtnCode = nullptr;
    QToolButton* tbtbAllICD = nullptr;
    QToolButton* tbtnMakeRep = nullptr;
    QToolButton* tbtnAdd = nullptr;
    QToolButton* tbtnDelete = nullptr;
    QToolButton* tbtnICD11 = nullptr;
    QToolButton* tbtnIcdabout = nullptr;
    QToolButton* tbtnExit = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QTableView* DBGridEh2 = nullptr;
    QTableView* DBGridEh3 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    QLabel* StatusBar1 = nullptr;
};
