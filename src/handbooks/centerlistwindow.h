#pragma once
#include "record/windowtransaction.h"

#include <QDialog>

class QTableView;
class DatasetNavigator;
struct AppContext;

// The medical centres the physician refers patients to, each with its card. Leaving the list
// by "Выход", the window frame or Esc stores the changes; when storing fails it stays open.
class TfmCenter1 : public QDialog {
    Q_OBJECT
public:
    explicit TfmCenter1(AppContext& context, QWidget* parent = nullptr);
    ~TfmCenter1() override;

    void done(int result) override;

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
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool FormClose();
    void sortBy(const QString& column, bool& descending);
    void showCard();

    AppContext& context_;
    WindowTransaction transaction_;
};
