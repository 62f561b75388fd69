#pragma once
#include <QDialog>

#include <functional>

struct AppContext;
class QLabel;
class QPlainTextEdit;
class QTableView;
class QToolButton;

// The ICD-11 browser: chapters, blocks of a chapter and entities of a block. Read only; codes
// and titles leave it through the clipboard.
class TfmICD11 : public QDialog {
    Q_OBJECT
public:
    explicit TfmICD11(AppContext& context, QWidget* parent = nullptr);

    // Shows the search window; the button stays disabled while unset.
    void setSearchWindow(std::function<void()> show);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void tbtnCodeClick();
    void tbtnCopyDiseaseClick();
    void tbtnICD11seekClick();
    void tbtnAboutICDClick();

private:
    AppContext& context_;
    std::function<void()> showSearch_;

    QToolButton* tbtnCode = nullptr;
    QToolButton* tbtnCopyDisease = nullptr;
    QToolButton* tbtnICD11seek = nullptr;
    QToolButton* tbtnAboutICD = nullptr;
    QToolButton* tbtnExit = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QTableView* DBGridEh2 = nullptr;
    QTableView* DBGridEh3 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    QLabel* StatusBar1 = nullptr;
};
