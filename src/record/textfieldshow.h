#pragma once
#include "record/patientcard.h"

#include <QDialog>

class QPlainTextEdit;
class QToolButton;

// The patient's two history texts in a large view with clipboard helpers. Leaving with "Выход"
// stores them; closing the window any other way leaves the edits pending in the patient dataset.
class TfmTextFieldShow : public QDialog {
    Q_OBJECT
public:
    explicit TfmTextFieldShow(AppContext& context, QWidget* parent = nullptr);
    ~TfmTextFieldShow() override;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void tbtnCopyAllClick();
    void tbtnCopyToBufferClick();
    void tbtnCopyFromBufferClick();
    void tbtnExitClick();

private:
    AppContext& context_;
    WindowTransaction transaction_;

    QToolButton* tbtnCopyAll = nullptr;
    QToolButton* tbtnCopyToBuffer = nullptr;
    QToolButton* tbtnCopyFromBuffer = nullptr;
    QToolButton* tbtnExit = nullptr;
    QPlainTextEdit* dbmHyst1 = nullptr;
    QPlainTextEdit* dbmLife1 = nullptr;
};
