#pragma once
#include "handbooks/handbookdialog.h"

class QTableView;
class DatasetNavigator;
struct AppContext;

// Named web addresses of medical resources, each opened in the browser.
class TfmInternetAdress1 : public HandbookDialog {
    Q_OBJECT
public:
    explicit TfmInternetAdress1(AppContext& context, QWidget* parent = nullptr);

    QTableView* DBGridEh1 = nullptr;
    DatasetNavigator* DBNavigator1 = nullptr;

public slots:
    void tbtnAddClick();
    void tbtnDelClick();
    void btnInternetClick();

protected:
    void FormShow() override;
};
