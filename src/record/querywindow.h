#pragma once
#include "data/queryconnection.h"

#include <QDialog>

#include <memory>

struct AppContext;
class QListWidget;
class QPlainTextEdit;
class QTableView;
class QToolButton;
namespace data {
class Dataset;
class DatasetModel;
class DatasetViewLink;
}

// Free SQL query over the database in use, on a read-only connection of its own: browse the
// patients found, write them to a text file or make one of them the main list. Made for one use.
class TfmSetQuery : public QDialog {
    Q_OBJECT
public:
    explicit TfmSetQuery(AppContext& context, QWidget* parent = nullptr);
    ~TfmSetQuery() override;

    static QString sampleStatement();

    QPlainTextEdit* Memo1 = nullptr;
    QListWidget* lboxFieldNames = nullptr;
    QTableView* DBGrid1 = nullptr;
    QToolButton* tbtnSQL = nullptr;
    QToolButton* tbtnShowRec = nullptr;
    QToolButton* tbtnSendToFile = nullptr;
    QToolButton* tbtnExit = nullptr;
    data::Dataset* fdqSQL = nullptr;

public slots:
    void tbtnSQLClick();
    void tbtnShowRecClick();
    void tbtnSendToFileClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    bool runStatement(const QString& sql);
    // The three lines of every patient found, first to last.
    QStringList exportLines();

    AppContext& ctx_;
    data::QueryConnection FDConnection1;
    data::DatasetModel* model_ = nullptr;
    data::DatasetViewLink* link_ = nullptr;
};
