#pragma once
#include "handbooks/handbookdialog.h"

class QPlainTextEdit;
class QTableView;
class QToolButton;
struct AppContext;

// Treatment recommendations: titled texts, one per syndrome or situation, with clipboard helpers
// to take text out into a diary record and to put text in.
class TfmCureSyndrom : public HandbookDialog {
    Q_OBJECT
public:
    explicit TfmCureSyndrom(AppContext& context, QWidget* parent = nullptr);

    QTableView* DBGridEh1 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;

public slots:
    void tbtnAddClick();
    void tbtnDelClick();
    void tbtnCopyAllClick();
    void tbtnCopyToBufferClick();
    void tbtnCopyFromBufferClick();

protected:
    void FormShow() override;
};
