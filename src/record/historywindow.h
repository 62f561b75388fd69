#pragma once
#include "core/versionhistory.h"
#include "data/historystore.h"

#include <QDialog>

struct AppContext;
class QLabel;
class QTableWidget;
class QTextBrowser;
class QToolButton;

// "История изменений": the versions of one patient's card or one diary record, newest first,
// the chosen one beside the current one with the changed words marked, and "Восстановить".
// Opened from the diary it also lists the patient's records deleted alone, to bring them back.
class TfmHistory : public QDialog {
    Q_OBJECT
public:
    // `key`: the patient's number, or the record's number1 (0 when the diary has no record);
    // `patient`: the patient whose deleted records are listed (records only).
    TfmHistory(AppContext& context, data::HistoryTable table, qint64 key, qint64 patient, QWidget* parent = nullptr);

    // Something was restored while the window was open: the caller reads its rows again.
    bool restored() const { return restored_; }
    // The record restored last from the deleted ones (0: none), for the diary to show it.
    qint64 restoredRecord() const { return restoredRecord_; }

    QTableWidget* grdVersions = nullptr;
    QTextBrowser* txtVersion = nullptr;
    QTextBrowser* txtCurrent = nullptr;
    QLabel* lblEmpty = nullptr;
    QToolButton* tbtnRestore = nullptr;

public slots:
    void tbtnRestoreClick();

private:
    // A line of the list: an earlier version of this row, or a record of the patient deleted.
    struct Entry {
        core::Version version;
        data::DeletedRow deleted;
        bool isDeletedRecord = false;
    };

    void buildLayout();
    void load();
    void fillList();
    void showChosen();
    QString caption(const QString& column) const;
    QStringList shownColumns() const;
    QString changedCaptions(const Entry& entry) const;
    QString whatHappened(const Entry& entry) const;
    void showComparison(const QVariantMap& version, const QVariantMap& current);
    void showWhole(QTextBrowser* view, const QVariantMap& values);
    bool restoreEntry(const Entry& entry);

    AppContext& ctx_;
    data::HistoryTable table_;
    qint64 key_;
    qint64 patient_;
    data::ChangeHistory history_;
    core::RowState current_;
    QList<Entry> entries_;
    bool restored_ = false;
    qint64 restoredRecord_ = 0;
};
