#pragma once
#include "record/windowtransaction.h"

#include <QDialog>
#include <QList>

class QPlainTextEdit;
class QTabWidget;
class QTableView;
class DatasetNavigator;
struct AppContext;

// The pharmacological handbook: drug groups, the drugs of the current group and five texts of
// the current drug. The window has no button of its own: leaving it by the frame or Esc stores
// the groups, then the drugs; when that fails it stays open with the work kept.
class TfmDrugs : public QDialog {
    Q_OBJECT
public:
    explicit TfmDrugs(AppContext& context, QWidget* parent = nullptr);
    ~TfmDrugs() override;

    void done(int result) override;

    QTableView* DBGridEh1 = nullptr;  // groups
    QTableView* DBGridEh2 = nullptr;  // drugs of the current group
    DatasetNavigator* DBNavigator1 = nullptr;
    DatasetNavigator* DBNavigator2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QList<QPlainTextEdit*> memos;  // Дозы, Показания, Противопоказания, Осложнения, Взаимодействие

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool FormClose();
    QString groupDeleteQuestion() const;

    AppContext& context_;
    WindowTransaction groups_;
    WindowTransaction drugs_;
};
