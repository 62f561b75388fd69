#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Программа заблокирована": stands over every window of the program until the start password
// is typed. It cannot be closed or escaped; a wrong password is refused for a second.
class TfmLock : public QDialog {
    Q_OBJECT
public:
    explicit TfmLock(QString storedPassword, QWidget* parent = nullptr);

    QLineEdit* edPassword = nullptr;
    QPushButton* btnContinue = nullptr;
    QLabel* lblWrong = nullptr;

public slots:
    void btnContinueClick();
    void reject() override;  // Esc does not unlock

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString psw;
};
