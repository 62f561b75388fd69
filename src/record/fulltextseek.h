#pragma once
#include "data/fulltextsearch.h"
#include "widgets/appcontext.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
namespace data {
class FullTextCounter;
}

// The hits of one search as grid rows; more are read as the grid scrolls down to them.
class FullTextHitsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Fam, Name1, Name2, Date, Kind, Snippet, ColumnCount };
    explicit FullTextHitsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Starts showing `search` (nullptr: nothing); reads its first page.
    void reset(std::unique_ptr<data::FullTextSearch> search);
    const data::FullTextHit& hit(int row) const { return hits_.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(hits_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // A page of hits: what a screen or two shows.
    static constexpr int kPage = 200;
    // Called with the failure's text when reading more hits fails.
    std::function<void(const QString&)> onError;

private:
    // The snippet of a row, cut the first time the row is shown: a page holds ten screens.
    const QString& snippetAt(int row) const;

    std::unique_ptr<data::FullTextSearch> search_;
    QString typed_;
    QList<data::FullTextHit> hits_;
    mutable QList<QString> snippets_;  // null until cut
};

// "Поиск по тексту": every diary record and patient card holding the typed words, shown as
// they are typed; a hit opens the diary on its record (or the card) of its patient.
class TfmFullTextSeek : public QDialog {
    Q_OBJECT
public:
    explicit TfmFullTextSeek(AppContext& context, QWidget* parent = nullptr);
    ~TfmFullTextSeek() override;

    // Waiting after the last key before searching.
    static constexpr int kTypingDelayMs = 300;
    // How often the window looks at an index build under way.
    static constexpr int kIndexWatchMs = 1000;

    QLineEdit* edSeek = nullptr;
    QTableView* DBGridEhSeek = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblIndexBuild = nullptr;  // the build's progress while the index is being built
    QPushButton* btnBuildIndex = nullptr;
    FullTextHitsModel* hits = nullptr;

public slots:
    void edSeekChange();
    // Searches for the text in edSeek now.
    void runSearch();
    void btnBuildIndexClick();
    // Opens the hit of the grid row (the current one when -1).
    void openHit(int row = -1);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showIndexState();
    void showCountOfFirstPage();
    void showCount(qint64 count);

    AppContext& ctx_;
    QTimer* tmSeek_ = nullptr;
    data::FullTextCounter* counter_ = nullptr;
    QTimer* tmIndexBuild_ = nullptr;
    bool indexReady_ = false;
    bool indexPartial_ = false;  // being built, or left unfinished: found only what it holds
};
