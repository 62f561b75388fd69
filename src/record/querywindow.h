#pragma once
#include "data/queryconnection.h"

#include <QDialog>

#include <memory>

struct AppContext;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTableView;
class QToolButton;
class QueryWait;
namespace data {
class QueryRowsModel;
}

// Free SQL query over the database in use, on a read-only connection of its own: browse the
// patients found, write them to a text file or make one of them the main list. Rows are read as
// the grid shows them, so any size of result keeps the window quick and the memory bounded; a
// long statement shows "Отмена". Made for one use.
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
    QToolButton* tbtnCount = nullptr;
    QToolButton* tbtnExit = nullptr;
    QLabel* lblRows = nullptr;
    data::QueryRowsModel* fdqSQL = nullptr;

public slots:
    void tbtnSQLClick();
    void tbtnShowRecClick();
    void tbtnSendToFileClick();
    void tbtnCountClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    bool runStatement(const QString& sql);
    // Writes the three lines of every patient found, first to last, reading the result anew.
    bool writeExport(const QString& path, QString* error);
    void showRowCount();
    void showFailure(const std::exception& e);

    AppContext& ctx_;
    data::QueryConnection FDConnection1;
    std::unique_ptr<QueryWait> wait_;
};
