#pragma once
#include <QDialog>

struct AppContext;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The card of one ICD-10 disease: its code, name and the physician's comment, with the group
// it belongs to for orientation. Works on the current row of the disease list.
class TfmShowICD : public QDialog {
    Q_OBJECT
public:
    explicit TfmShowICD(AppContext& context, QWidget* parent = nullptr);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();

private:
    AppContext& context_;
    QLineEdit* dbedCode = nullptr;
    QLineEdit* dbedName = nullptr;
    QPlainTextEdit* dbmComment = nullptr;
    QLineEdit* edGroup = nullptr;
    QLineEdit* edGroupCode = nullptr;
    QPushButton* btnExit = nullptr;
};
