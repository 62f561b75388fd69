#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// Start password: accepted only for the exact text (case-sensitive, blanks count), checked
// against the stored hash. Any other
// way out, the wrong text or the window manager's close, rejects and start-up ends silently.
class TfmPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfmPassword(QString expectedPassword, QWidget* parent = nullptr);

    QLineEdit* Password = nullptr;
    QPushButton* BitBtn1 = nullptr;

private slots:
    void BitBtn1Click();

private:
    QString psw;
};
