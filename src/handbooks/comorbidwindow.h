#pragma once
#include "core/comorbidity.h"
#include "data/patientdiagnoses.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

struct AppContext;
class QElapsedTimer;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;

// Comorbidity of the practice: the patients' free-text diagnoses against the disease list.
// Results are plain text in the memo; "Ввод кодов в базу" writes each patient's codes, stored
// when the window is left.
class TfmComorbid : public QDialog {
    Q_OBJECT
public:
    explicit TfmComorbid(AppContext& context, QWidget* parent = nullptr);

    QString memoText() const;
    // Leaving by "Выход" or by the frame stores the patients' codes; a failure keeps the window.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void tbtnCodesClick();
    void tbtnAdCodesClick();
    void tbtnAnalysisClick();
    void tbtnEditDBClick();
    void tbtSelectClick();
    void tbtnCopyBufferClick();
    void tbtnClearClick();

private:
    // Walks every patient from the first with the list's controls off, handing `visit` the row
    // and the diagnosis; shows progress on a large practice and ends on the first patient.
    // False (the message shown) when the data layer failed.
    bool walkPatients(const std::function<void(int row, const QString& diagnosis)>& visit);
    // The same for analyses that only count: every diagnosis once, in no particular order.
    bool countPatients(const std::function<void(const QString& diagnosis)>& visit);
    std::optional<core::ComorbidityMatcher> readDiseaseList();
    // "Ввод кодов в базу" when the list holds nothing unstored: the stored diagnoses and codes
    // are read in one pass and only the lists that change wait for "Выход", so no patient's
    // whole row is read. NeedsWalk when the list has to be walked instead.
    enum class Collected { Done, Failed, NeedsWalk };
    Collected collectCodeChanges(const core::ComorbidityMatcher& matcher, QString& memo);
    // The lists collected above, stored on leaving; false (message shown) on a failure.
    bool storeCodeChanges();
    // Every patient's code list (ending in ","), one line per patient with matches.
    std::optional<QString> allCodeLists();
    void showText(const QString& text);
    // Every 1,024 rows of a walk that has taken over 0.3 s: the bar moves, the window repaints.
    void showProgress(int done, int total, const QElapsedTimer& clock);
    void setBusy(bool busy);

    AppContext& context_;
    QHash<qint64, data::CodeListChange> codeChanges_;  // by patient, waiting for "Выход"

    QToolButton* tbtnCodes = nullptr;
    QToolButton* tbtnAdCodes = nullptr;
    QToolButton* tbtnAnalysis = nullptr;
    QLineEdit* edCode = nullptr;
    QToolButton* tbtnEditDB = nullptr;
    QToolButton* tbtSelect = nullptr;
    QToolButton* tbtnCopyBuffer = nullptr;
    QToolButton* tbtnClear = nullptr;
    QToolButton* tbtnExit = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};
