#pragma once
#include "record/windowtransaction.h"

#include <QDialog>

#include <functional>

class QTableView;
class QToolButton;
namespace data {
class DatasetModel;
}

// The transfer buffer: copies of diary records waiting to be added to a diary, shown and
// edited here, and cleared. Made once at start-up; each showing is one transaction.
class TfmBuffer : public QDialog {
    Q_OBJECT
public:
    explicit TfmBuffer(AppContext& context, QWidget* parent = nullptr);
    ~TfmBuffer() override;

    void done(int result) override;

    QTableView* DBGridEh1 = nullptr;
    QToolButton* tbtnClear = nullptr;
    QToolButton* ToolButton2 = nullptr;

public slots:
    void tbtnClearClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool FormClose();
    void run(const std::function<void()>& command);

    AppContext& ctx_;
    WindowTransaction transaction_;
    data::DatasetModel* model_ = nullptr;
};
