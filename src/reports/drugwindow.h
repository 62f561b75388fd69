#pragma once
#include "record/windowtransaction.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class TfmRecept;
struct AppContext;
namespace data {
class Dataset;
class DatasetModel;
class SortedViewLink;
}  // namespace data

// The physician's own list of drugs he prescribes (table recept), and the way to a
// prescription: up to six ticked drugs are handed to the prescription window. Everything
// edited while it is open is stored in one transaction when it closes; ticks never are.
class TfmDrug : public QDialog {
    Q_OBJECT
public:
    explicit TfmDrug(AppContext& context, QWidget* parent = nullptr);
    ~TfmDrug() override;

    // Clears every tick and empties the prescription window's lines.
    void ClearCheck();
    // The prescription window; it exists only while this window is shown.
    TfmRecept* receptWindow() const { return fmRecept_.get(); }

    void done(int result) override;

    QTableView* DBGridEh1 = nullptr;
    QToolButton* tbtnFirst = nullptr;
    QToolButton* tbtnLast = nullptr;
    QToolButton* tbtnAdd = nullptr;
    QToolButton* tbtnDelete = nullptr;
    QToolButton* tbtnDouble = nullptr;
    QToolButton* tbtnClearCheck = nullptr;
    QToolButton* tbtnMakeRep = nullptr;
    QToolButton* tbtnExit = nullptr;
    QLineEdit* edFind = nullptr;
    QToolButton* tbtnFindNext = nullptr;
    QLabel* lblFind = nullptr;

public slots:
    void tbtnAddClick();
    void tbtnDeleteClick();
    void tbtnDoubleClick();
    void tbtnClearCheckClick();
    void tbtnMakeRepClick();
    // The grid's own delete command (Ctrl+Delete): the selected rows, after a question.
    void DBGridEh1DeleteSelected();
    // Finds the text in the grid from the current row (`next`: from the row after it).
    void findInGrid(bool next);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void FormShow();
    bool FormClose();
    // Runs a data operation; a data-layer failure is shown with its own message.
    bool run(const std::function<void()>& operation);
    void postEdits();
    void moveToShownRow(int shownIndex);
    void focusCell(int datasetRow, int column);

    AppContext& ctx_;
    data::Dataset& fdqDrug_;
    WindowTransaction transaction_;
    data::DatasetModel* model_ = nullptr;
    data::SortedViewLink* link_ = nullptr;
    std::unique_ptr<TfmRecept> fmRecept_;
    bool showing_ = false;
};
