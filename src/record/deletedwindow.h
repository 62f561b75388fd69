#pragma once
#include "data/historystore.h"

#include <QDialog>

struct AppContext;
class QLabel;
class QTableWidget;
class QToolButton;

// "Удалённые пациенты": the patients deleted and not brought back, newest deletion first, with
// their diary records; "Восстановить" brings one back under the same number with every record
// deleted with them.
class TfmDeleted : public QDialog {
    Q_OBJECT
public:
    explicit TfmDeleted(AppContext& context, QWidget* parent = nullptr);

    // The patient brought back (0: none), for the main window to make current.
    qint64 restoredPatient() const { return restoredPatient_; }

    QTableWidget* grdDeleted = nullptr;
    QLabel* lblEmpty = nullptr;
    QToolButton* tbtnRestore = nullptr;

public slots:
    void tbtnRestoreClick();

private:
    void buildLayout();
    void load();

    AppContext& ctx_;
    data::ChangeHistory history_;
    QList<data::DeletedRow> rows_;
    qint64 restoredPatient_ = 0;
};
