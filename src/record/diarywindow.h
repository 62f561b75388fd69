#pragma once
#include <QDialog>
#include <QString>

#include <functional>

struct AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTableView;
class QToolBar;
class QToolButton;
class QAction;

namespace data {
class Dataset;
class DatasetModel;
}

namespace diary {
class ParameterRowsModel;
}

// The diary of one patient: the dated records of the current row of fdqMain, their text,
// comment, document link and the ten parameter values. The window, its layout and its shared
// steps are in diarywindow.cpp; the record commands in diaryrecords.cpp, the text tools and the
// transfer buffer in diarytexttools.cpp.
class TfmPntData1 : public QDialog {
    Q_OBJECT
public:
    explicit TfmPntData1(AppContext& context, QWidget* parent = nullptr);
    ~TfmPntData1() override;

    static QString statusText();
    // Shows the diary modally on the record with this key (the full-text search opens it so).
    int execOnRecord(qint64 key);

    // Shared by both sort buttons and kept for the life of the window.
    bool IsASCSort2 = false;

    QTableView* pDBGridEh1 = nullptr;
    QComboBox* DBComboBoxEh2 = nullptr;
    QPlainTextEdit* dbmDiary2 = nullptr;
    QLineEdit* dbedFile2 = nullptr;
    QLineEdit* dbedComment2 = nullptr;
    QTableView* DBVertGridEh2 = nullptr;
    QTableView* DBVertGridEh1 = nullptr;
    QLabel* lblRecordCount = nullptr;

public slots:
    void tbtnAddRec21Click();
    void tbtnDeleteRec21Click();
    void tbtnDouble1Click();
    void tbtnSendToConcl2Click();
    void tbtnPasteHistoryClick();
    void tbtnAddPharmClick();
    void tbtnCancel2Click();
    void tbtnClear2Click();
    void tbtnDelHyphenClick();
    void tbtnDocShowClick();
    void tbtnGraphCatalogClick();
    void tbtnMoveToBufClick();
    void tbtnAddFromBufferClick();
    void tbtnSortDateClick();
    void tbtnSortTypeClick();
    void sbtnFileClick();
    void sbtnRenameClick();
    void sbtnAddRenameClick();
    void tbtnPicsShowClick();
    void tbtnBufferClick();
    void DBComboBoxEh2Change(int index);
    void pDBGridEh1DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kDateColumn = 0;
    static constexpr int kKindColumn = 1;

    void buildLayout();
    QToolBar* buildCommandBar();
    QWidget* buildRecordColumn();
    QWidget* buildRecordColumnBar();
    QWidget* buildTextColumn();
    QWidget* buildDocumentPanel();
    void buildMemoMenu();
    QToolButton* addButton(QToolBar* bar, const char* name, const QString& hint, const char* icon,
                           void (TfmPntData1::*handler)());
    QToolButton* makeButton(QWidget* parent, const char* name, const QString& hint, const char* icon,
                            void (TfmPntData1::*handler)());
    void bindRecordList();

    // Windows opened from the diary (the calculator only where it is part of the build).
    void tbtnHystClick();
    void tbtnHistoryClick();
    void tbtnParamEdit2Click();
    void tbtnCalcClick();
    void tbtnGraphClick();

    void FormShow();
    void readForShowing();
    // A diary left unread (the file was locked when it was shown) is read before a command.
    void readIfNotRead();
    bool FormClose();  // false: storing failed and the physician keeps the window open
    // Stores the posted records, the patient's stamp and the buffer in one short transaction;
    // false, with the message shown, when that failed (the work stays pending).
    bool storeDiary();
    void storeWork();  // while the diary is shown
    bool handleHotKey(int key, Qt::KeyboardModifiers modifiers);

    // Runs a command; a failure of the data layer reaches the user as a message.
    void run(const std::function<void()>& command);
    void requirePatient() const;
    void stampPatient();
    qint64 appendDiaryRow();
    void reread(const QString& sql);
    void rereadNewestFirst();
    void goToRecord(qint64 key);
    qint64 recordOnShow_ = 0;
    void setFilterSilently(int index);
    void sortBy(const QString& field, int column);
    void labelValueRows();
    void updateRecordCount();
    void openDocument(const QString& path);
    bool hasCurrentRecord() const;
    void requireCurrentRecord() const;  // throws the "no record" message
    void addInformRecord();
    data::Dataset& openBuffer();  // the transfer buffer, read when first needed
    QString documentsFolder() const;
    QString recordText() const;
    void setText1(const QString& text);
    void refuseValue(const QString& message);

    AppContext& ctx_;
    data::DatasetModel* recordModel_ = nullptr;
    diary::ParameterRowsModel* firstValues_ = nullptr;
    diary::ParameterRowsModel* lastValues_ = nullptr;
    QMenu* pmDiary = nullptr;
    bool showing_ = false;
    bool storing_ = false;
    QMetaObject::Connection postedStore_;
};
