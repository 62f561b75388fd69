#pragma once
#include <QDialog>

#include "data/databasebackup.h"

struct AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// "Сохранение базы данных": backs the database in use up into the backup folder, packed by the
// built-in zip writer or an external archiver, or as a plain copy; records the date and the
// interval in the settings file once the backup is verified.
class TfmSaveDB : public QDialog {
    Q_OBJECT
public:
    TfmSaveDB(AppContext& context, QWidget* parent = nullptr);
    ~TfmSaveDB() override;

    // The mode of cbxArcSel.
    using Mode = data::BackupJob::Mode;

    QLabel* lbLastArc = nullptr;
    QLineEdit* edArcCatalog = nullptr;
    QToolButton* sbtnCatArc = nullptr;
    QLineEdit* edFlName = nullptr;
    QComboBox* cbxArcSel = nullptr;
    QLineEdit* edArc = nullptr;
    QLineEdit* edFullArc = nullptr;
    QSpinBox* seSaveInterval = nullptr;
    QLabel* lbTarget = nullptr;  // the file the backup will write, exactly
    QPushButton* bbtnOK1 = nullptr;
    QPushButton* bbtnCancel = nullptr;

    // The archive of the last successful backup (empty before one).
    QString lastResult() const { return lastResult_; }

public slots:
    void bbtnOK1Click();
    void cbxArcSelChange();
    void sbtnCatArcClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FormShow();
    void edArcCatalogChange();
    void updateCommandLine();
    void updateTarget();
    // The file (or, for an external archiver, the name it is given) the backup will write.
    QString targetPath() const;
    QString plainCopyName() const;
    QString databasePath() const;
    QString defaultName(Mode mode) const;
    bool confirmReplacing(const QString& path);
    // The whole backup; true when it was made and verified.
    bool SaveDB1();
    bool storePendingChanges();
    bool runJob(data::BackupJob& job);
    // Encrypted backups: the built-in zip and a password; false when there is none.
    bool askEncryption(data::BackupJob& job);

    AppContext& ctx_;
    QString Flarcdate;  // the built-in zip's base name
    QString sArc1;      // the archiver command from the settings
    QString arc;        // file part of the external command line
    QString lastResult_;
    bool working_ = false;
    bool nameTyped_ = false;  // the physician typed an archive name: a mode change keeps it
};

// Closing the program: offers the backup when its interval has run out.
void offerBackupIfDue(AppContext& context, QWidget* parent);
