#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Пароль резервной копии": the password an encrypted backup is packed with, or an encrypted
// archive is opened with. A password new to this run is typed twice, so a slip of the finger
// never makes an archive nobody can open.
class TfmBackupPassword : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Pack, Open };
    // `known`: the password of this run's earlier encrypted backup, empty before one.
    TfmBackupPassword(Purpose purpose, QString known, QWidget* parent = nullptr);

    QString password() const;

    QLineEdit* edPassword = nullptr;
    QLineEdit* edRepeat = nullptr;
    QLabel* lblNote = nullptr;
    QPushButton* bbtnOK = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnOKClick();

private:
    void askToRepeat(const QString& note);

    Purpose purpose_;
    QString known_;
    QLabel* lblRepeat_ = nullptr;
};

// The backup password of the running program: asked at each encrypted backup and kept in
// memory only, never written anywhere.
class BackupPasswords {
public:
    // Empty when the physician gave up.
    QString askForPacking(QWidget* parent);
    static QString askForOpening(QWidget* parent);

private:
    QString known_;
};
