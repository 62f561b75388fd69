#pragma once
#include "record/windowtransaction.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace data {
class Dataset;
}

// Attaches a file of the documents folder to the current diary record and gives it a
// systematic name. Made once at start-up; each showing is one transaction of its own.
class TfmInputFile : public QDialog {
    Q_OBJECT
public:
    explicit TfmInputFile(AppContext& context, QWidget* parent = nullptr);
    ~TfmInputFile() override;

    void done(int result) override;

    // The name the window proposes for the current entries.
    // The typed date in its stored form (as typed when it is no date).
    QString storedDate() const;
    QString generatedName();

    QLineEdit* edOldFile = nullptr;
    QToolButton* sbtnFile = nullptr;
    QToolButton* sbtnDocShow = nullptr;
    QLineEdit* edOutFile = nullptr;
    QToolButton* sbtnRename = nullptr;
    QLineEdit* edDocCatalog = nullptr;
    QLineEdit* edFam = nullptr;
    QLineEdit* medDate = nullptr;
    QToolButton* sbtnCurrDate = nullptr;
    QToolButton* sbtnCalend = nullptr;
    QComboBox* dbcbxTypeEh = nullptr;
    QLineEdit* edComment = nullptr;
    QPushButton* btnDocAdd = nullptr;
    QPushButton* btnOK = nullptr;

    QString OldFileName;
    QString NewFileName;
    QString FileExt;

public slots:
    void sbtnFileClick();
    void sbtnDocShowClick();
    void sbtnCurrDateClick();
    void sbtnCalendClick();
    void sbtnRenameClick();
    void btnDocAddClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool FormClose();
    QString folder() const;
    bool attach();
    // Stores the new link in the record, committing the window's transaction; on failure the
    // record's fields are as before and the transaction starts anew.
    bool storeLink(data::Dataset& diary);
    static void restoreFields(data::Dataset& diary, const QStringList& fields, const QVariantList& values);

    AppContext& ctx_;
    WindowTransaction transaction_;
};
