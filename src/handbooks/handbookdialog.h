#pragma once
#include "record/windowtransaction.h"

#include <QDialog>

struct AppContext;

namespace data {
class Dataset;
}

// A modal handbook window over one shared dataset. Nothing is held open while the physician
// reads: the changes wait in the dataset and are stored in one short transaction when the
// window is left, by its exit command, the frame or Esc alike; when that fails the message is
// shown and the window stays open with the work kept, so a second try stores it.
class HandbookDialog : public QDialog {
    Q_OBJECT
public:
    void done(int result) override;

protected:
    HandbookDialog(AppContext& context, data::Dataset& dataset, QWidget* parent);
    ~HandbookDialog() override;

    void showEvent(QShowEvent* event) override;
    // Opens the editing cycle; a window that re-reads its list first does so before.
    virtual void FormShow();

    AppContext& context_;
    WindowTransaction transaction_;
};
