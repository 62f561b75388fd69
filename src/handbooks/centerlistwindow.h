#pragma once
#include "handbooks/handbookdialog.h"

class QTableView;
class DatasetNavigator;
struct AppContext;

// The medical centres the physician refers patients to, each with its card.
class TfmCenter1 : public HandbookDialog {
    Q_OBJECT
public:
    explicit TfmCenter1(AppContext& context, QWidget* parent = nullptr);

    QTableView* DBGridEh1 = nullptr;
    DatasetNavigator* DBNavigator1 = nullptr;
    // Direction of the next sort by name / by mark: false ascending, true descending.
    bool IsASCSort1 = false;
    bool IsASCSort = false;

public slots:
    void tbtnInfoClick();
    void tbtnAddClick();
    void tbtnDeleteClick();
    void tbtnSortHospClick();
    void tbtnFlagClick();
    void tbtnCenterClick();

protected:
    void FormShow() override;

private:
    void sortBy(const QString& column, bool& descending);
    void showCard();
};
