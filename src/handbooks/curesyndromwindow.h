#pragma once
#include "record/windowtransaction.h"

#include <QDialog>

class QPlainTextEdit;
class QTableView;
class QToolButton;
struct AppContext;

// Treatment recommendations: titled texts, one per syndrome or situation, with clipboard helpers
// to take text out into a diary record and to put text in. Leaving it by "Выход", the window
// frame or Esc stores the changes; when storing fails the window stays open with its work.
class TfmCureSyndrom : public QDialog {
    Q_OBJECT
public:
    explicit TfmCureSyndrom(AppContext& context, QWidget* parent = nullptr);
    ~TfmCureSyndrom() override;

    void done(int result) override;

    QTableView* DBGridEh1 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;

public slots:
    void tbtnAddClick();
    void tbtnDelClick();
    void tbtnCopyAllClick();
    void tbtnCopyToBufferClick();
    void tbtnCopyFromBufferClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool FormClose();

    AppContext& context_;
    WindowTransaction transaction_;
};
