#pragma once
#include "record/patientcard.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;

// Names of the ten numeric values the patient's diary records carry (P1_ .. P10_), edited in
// one transaction of the window's own; the diary shows new names the next time it opens.
class TfmPrmNameEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfmPrmNameEdit(AppContext& context, QWidget* parent = nullptr);
    ~TfmPrmNameEdit() override;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void FormClose();

private:
    WindowTransaction transaction_;
    QList<QLineEdit*> EditP_;  // EditP_1 .. EditP_10, top to bottom
    QPushButton* BitBtn1 = nullptr;
};
