/*
 * Declares the settings dialog: its tab widgets are public pointers, so other code can reach each
 * control directly, and the private page builders each return one tab's page. The dialog holds a
 * reference to the shared AppContext and a pointer to the DatabaseDownload that the download slot
 * drives and downloadFinished answers. The showEvent and done overrides, together with closing_
 * and cnt, hook the dialog's showing and closing.
 */
#pragma once
#include <QDialog>

struct AppContext;
class DatabaseDownload;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

// "Настройка программы": every setting of Nimbrel.ini on six tabs, and the download of a
// database from the server. "Сохранить" writes the record and the file; "Отмена" neither.
class TfmConfig : public QDialog {
    Q_OBJECT
public:
    TfmConfig(AppContext& context, QWidget* parent = nullptr);
    ~TfmConfig() override;

    // Tab container for the pages that generalPage through downloadPage build.
    QTabWidget* pcConfig = nullptr;
    // "Общий"
    QLineEdit* mePassword = nullptr;
    QToolButton* sbtnViewPass = nullptr;
    QCheckBox* cbxPass = nullptr;
    QCheckBox* cbxSpellCheck = nullptr;
    QSpinBox* seLockMinutes = nullptr;
    QLineEdit* edSender = nullptr;
    QLineEdit* edCity = nullptr;
    QLineEdit* edOutpatients = nullptr;
    QLineEdit* edTitlePage = nullptr;
    QToolButton* sbtnTitlePage = nullptr;
    QCheckBox* cbxIsExternalGrView = nullptr;
    QLineEdit* edGraphView = nullptr;
    QToolButton* sbtnGraphView = nullptr;
    // "Каталоги"
    QLineEdit* edReportCat = nullptr;
    QToolButton* sbtnReportCat1 = nullptr;
    QLineEdit* edDocCat = nullptr;
    QToolButton* sbtnDocCat = nullptr;
    QLineEdit* edDataBase = nullptr;
    QToolButton* sbtnDataBase = nullptr;
    QLineEdit* edDBCat = nullptr;
    QToolButton* sbtnProgramCat1 = nullptr;
    // "Заголовок отчета"
    QCheckBox* cbxGraphTitle = nullptr;
    QLineEdit* edGraphTitle = nullptr;
    QToolButton* sbtnPicTitle = nullptr;
    QLineEdit *edTitle1 = nullptr, *edTitle1a = nullptr, *edTitle2 = nullptr, *edTitle2a = nullptr;
    QLineEdit *edTitle3 = nullptr, *edTitle3a = nullptr;
    // "Подпись в отчете"
    QLineEdit* edDocTitle = nullptr;
    QLineEdit* edDocName = nullptr;
    QLineEdit *edFoot1 = nullptr, *edFoot1a = nullptr, *edFoot1b = nullptr;
    QLineEdit *edFoot2 = nullptr, *edFoot2a = nullptr, *edFoot2b = nullptr;
    // "Архивация "
    QLineEdit* edArcCatalog = nullptr;
    QToolButton* sbtnCatArc1 = nullptr;
    QSpinBox* seSaveInterval = nullptr;
    QLineEdit* edArc1 = nullptr;
    QDateEdit* edSaveDate = nullptr;
    QCheckBox* cbxInternalZip = nullptr;
    QCheckBox* cbxEncryptBackup = nullptr;
    // "Скачать"
    QLineEdit* edFolder = nullptr;
    QToolButton* sbtnDBcatalog = nullptr;
    QLineEdit* edFTP = nullptr;
    QLineEdit* meDatabase = nullptr;
    QToolButton* sbtnPass1 = nullptr;
    QPushButton* bbtnDownloadFTP = nullptr;
    QPushButton* bbtnStopDownload = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    QPushButton* bbtnOK1 = nullptr;
    QPushButton* bbtnCancel = nullptr;

    // Hands out the downloader without transferring it; the pointer is null until the dialog
    // assigns one.
    DatabaseDownload* download() const { return download_; }

public slots:
    void bbtnOK1Click();
    void bbtnDownloadFTPClick();
    void cbxIsExternalGrViewClick();
    void cbxPassClick();

protected:
    void showEvent(QShowEvent* event) override;
    // Overridden so closing the dialog, by either button or otherwise, passes through this class
    // before QDialog finishes.
    void done(int result) override;

private:
    void FormShow();
    QWidget* generalPage();
    QWidget* foldersPage();
    QWidget* headerPage();
    QWidget* signaturePage();
    QWidget* backupPage();
    QWidget* downloadPage();
    void chooseFolder(QLineEdit* field);
    // Takes the same arguments as DatabaseDownload::finished, an ok flag and a message that is
    // empty on success, so it can receive that signal.
    void downloadFinished(bool ok, const QString& message);

    // Held by reference, so the context must outlive the dialog.
    AppContext& ctx_;
    // Starts as null; download() returns exactly this pointer.
    DatabaseDownload* download_ = nullptr;
    // Per-instance flag, initially false, consulted around the dialog's close.
    bool closing_ = false;
    int cnt = 0;  // numbers repeated downloads of one showing
};
