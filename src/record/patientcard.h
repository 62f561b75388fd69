#pragma once
#include <QDialog>
#include <QList>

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

// One editing cycle of a shared dataset in a transaction of the window's own (a savepoint when
// another window's transaction is open): begin() when the window is shown, commit() or leave()
// when it closes. Nothing outlives the window, so what it stored is in the file once it closed.
class WindowTransaction {
public:
    WindowTransaction(AppContext& context, data::Dataset& dataset);

    bool active() const { return active_; }
    // Starts the transaction and puts the current row into editing (opening the dataset first
    // when it is closed). False, with the data layer's message shown, when that failed.
    // `deferred`: no transaction is held while the window is open; the edits wait in the change
    // log and commit() stores them in one short transaction of its own.
    bool begin(bool deferred = false);
    // Posts the row, stores the dataset's pending changes and commits. On failure the
    // transaction is rolled back, the data layer's message shown and false returned; the edits
    // stay pending in the dataset, so nothing typed is lost.
    bool commit();
    // Ends the transaction storing nothing: the edits stay pending in the dataset.
    void leave();

private:
    data::Connection& connection() const;
    void failed(const QString& message);

    AppContext& context_;
    data::Dataset& dataset_;
    bool active_ = false;
    bool deferred_ = false;
};

// A tool-bar command of the record windows: its icon with the caption beside it.
QToolButton* addToolCommand(QToolBar* bar, const char* name, const QString& text, const QString& icon);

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
    void FormClose();
    void sbtnCurrDateClick();
    void sbtnBMIClick();
    void btnAgeCalcClick();
    void sbtnICodesClick();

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

    QPushButton* bbtnOK = nullptr;
};
