#pragma once
#include "record/windowtransaction.h"

#include <QDialog>

class QTableView;
class DatasetNavigator;
struct AppContext;

// Named web addresses of medical resources, each opened in the browser. However the window is
// left, its changes are stored; when storing fails it stays open with the work kept.
class TfmInternetAdress1 : public QDialog {
    Q_OBJECT
public:
    explicit TfmInternetAdress1(AppContext& context, QWidget* parent = nullptr);
    ~TfmInternetAdress1() override;

    void done(int result) override;

    QTableView* DBGridEh1 = nullptr;
    DatasetNavigator* DBNavigator1 = nullptr;

public slots:
    void tbtnAddClick();
    void tbtnDelClick();
    void btnInternetClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool FormClose();

    AppContext& context_;
    WindowTransaction transaction_;
};
