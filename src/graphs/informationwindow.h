#pragma once
#include "core/statistics.h"

#include <QDialog>

struct AppContext;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolBar;
class QToolButton;
class TfmCombGraph;

// Practice statistics for a range of calendar years: patients, sex and age structure, diary
// records and consultations, database and documents sizes; "Визиты" draws the yearly new
// patients and consultations. Reads only.
class TfmInformation : public QDialog {
    Q_OBJECT
public:
    explicit TfmInformation(AppContext& context, QWidget* parent = nullptr);

    // Computes the tables for the years in the fields; false (the warning shown and the window
    // closing) when that failed.
    bool computeTables();

    // The visits chart: new patients and consultations per year as bars, with the yearly mean.
    static void fillVisitsChart(TfmCombGraph& graph, const QList<core::stats::YearVisits>& visits);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void FormShow();
    void tbtnMinYearDateClick();
    void tbtnMaxYearDateClick();
    void tbtnRefreshClick();
    void tbtnYearPlusClick();
    void tbtnYearMinusClick();
    void bbtnSortClick();
    void tbtnVisitsClick();

private:
    QToolButton* addTool(const char* name, const QString& hint, const QIcon& icon, void (TfmInformation::*slot)());
    QTableWidget* addTable(const char* name);
    static void fillTable(QTableWidget* table, const core::stats::Rows& rows);
    std::optional<core::stats::StorageUsage> storageUsage() const;
    void fail();

    AppContext& context_;
    QToolBar* ToolBar1 = nullptr;
    QSpinBox* seYearMin = nullptr;
    QSpinBox* seYearMax = nullptr;
    QPushButton* bbtnSort = nullptr;
    QTableWidget* ValueListEditor1 = nullptr;
    QTableWidget* ValueListEditor2 = nullptr;
    QTableWidget* ValueListEditor3 = nullptr;
    int fst = 0;  // computations since the window was shown
    bool failed_ = false;  // the warning was shown and the window is closing
};
