#pragma once
#include <QDialog>

#include <memory>

struct AppContext;
namespace data {
class Icd11Search;
}
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QToolButton;

// Finds ICD-11 entities by a part of the title and a part of the code; letter case is ignored
// in Russian as in Latin. Shown without waiting; each showing repeats the search.
class TfmICD11seek : public QDialog {
    Q_OBJECT
public:
    explicit TfmICD11seek(AppContext& context, QWidget* parent = nullptr);
    ~TfmICD11seek() override;

    // Re-reads the results for the current inputs; false (the message shown) on a failure.
    bool search();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void sbtnTitlePageClick();
    void tbtnCodeClick();
    void tbtnCopyDiseaseClick();

private:
    AppContext& context_;
    std::unique_ptr<data::Icd11Search> search_;
    QLineEdit* edQuery = nullptr;
    QLineEdit* edCode = nullptr;
    QToolButton* sbtnTitlePage = nullptr;
    QToolButton* tbtnCode = nullptr;
    QToolButton* tbtnCopyDisease = nullptr;
    QToolButton* tbtnExit = nullptr;
    QTableView* DBGridEh3 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
};
