#pragma once
#include "record/patientcard.h"

#include <QDialog>

class QPlainTextEdit;
class QToolButton;

// The text of the current diary record in a plain window: tidy it, copy it, store it back.
// Whatever was changed here is stored when the window closes, in a transaction of its own.
class TfmShow : public QDialog {
    Q_OBJECT
public:
    explicit TfmShow(AppContext& context, QWidget* parent = nullptr);
    ~TfmShow() override;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void FormClose();
    void tbtnDelHyphClick();
    void tbtnCopyAllClick();
    void tbtnSaveToDBClick();
    void tbtnSaveToWordClick();

private:
    bool writeText(const QString& text);
    // Whose record and of which day, for the exported document.
    QString exportHeading() const;

    AppContext& context_;
    WindowTransaction transaction_;
    int cnt = 0;  // exports made from this window

    QToolButton* tbtnDelHyph = nullptr;
    QToolButton* tbtnCopyAll = nullptr;
    QToolButton* tbtnSaveToDB = nullptr;
    QToolButton* tbtnSaveToWord = nullptr;
    QToolButton* tbtnExit = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
};
