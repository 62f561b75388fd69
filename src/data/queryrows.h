#pragma once
#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <memory>

namespace data {

class Connection;
class Statement;

// The rows of one free query as grid rows, read from SQLite a page at a time as the grid
// scrolls to them: a result of millions of rows shows its first rows at once, and the memory
// stays bounded, because only the shown columns are kept and no more than kMaxHeld rows (or
// kMaxHeldBytes of text). The rest can be counted, never kept.
class QueryRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPage = 200;
    static constexpr int kMaxHeld = 100000;
    static constexpr qint64 kMaxHeldBytes = 64 * 1024 * 1024;
    // The columns shown for a result of patients, as the window has always shown them.
    static const QStringList& patientColumns();

    explicit QueryRowsModel(QObject* parent = nullptr);
    ~QueryRowsModel() override;

    // Prepares `sql` on `connection` and reads the first page; throws DbError, and then the
    // model is empty.
    void run(Connection& connection, const QString& sql);
    void clear();

    QString sql() const { return sql_; }
    // Every row of the result has been read.
    bool atEnd() const { return !statement_; }
    // More rows were there than are kept.
    bool capped() const { return capped_; }
    // The rows of the whole result, -1 until counted or read to the end.
    qint64 total() const { return total_; }
    // Counts the whole result on a statement of its own (the rows shown stay); throws DbError.
    qint64 countAll();
    // Reads the whole result anew, first row to last, handing `row` the values of `fields` (empty
    // for a field the result lacks) until it returns false; throws DbError. Nothing is kept.
    using RowReader = std::function<bool(const QStringList& values)>;
    void readAll(const QStringList& fields, const RowReader& row);

    // A kept column by its name in any letter case, -1 when the result has none; its value.
    int fieldIndex(const QString& name) const;
    QVariant value(int row, const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Reading more rows failed (or was cancelled); the rows read stay, no more are asked for.
    std::function<void(const std::exception&)> onError;

signals:
    // The rows held, the end or the total changed.
    void rowsChanged();

private:
    void readPage();
    void chooseColumns();

    Connection* connection_ = nullptr;
    std::unique_ptr<Statement> statement_;
    QString sql_;
    QStringList names_;       // the kept columns, shown first, then the hidden `number`
    QList<int> sources_;      // their columns in the statement
    int shown_ = 0;           // how many of names_ the grid shows
    QList<QVariantList> rows_;
    qint64 heldBytes_ = 0;
    qint64 total_ = -1;
    bool capped_ = false;
    // SQLite is working for the model: the grid must not ask for rows meanwhile (the window's
    // events go on while a statement runs, and a connection serves one statement at a time).
    bool busy_ = false;
};

}  // namespace data
