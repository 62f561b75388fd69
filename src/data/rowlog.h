#pragma once
#include <QList>
#include <QSet>

#include <memory>

namespace data {

// Rows in the order they joined, each once, with a quick "is it here": a walk that changes
// a hundred thousand rows must not search the whole log for every one of them.
template <class Row>
class RowLog {
public:
    using Ptr = std::shared_ptr<Row>;

    RowLog() = default;
    explicit RowLog(const QList<Ptr>& rows) { *this = rows; }
    RowLog& operator=(const QList<Ptr>& rows)
    {
        rows_.clear();
        members_.clear();
        for (const Ptr& r : rows)
            append(r);
        return *this;
    }

    bool isEmpty() const { return rows_.isEmpty(); }
    qsizetype size() const { return rows_.size(); }
    bool contains(const Row* row) const { return members_.contains(row); }
    bool contains(const Ptr& row) const { return contains(row.get()); }
    const QList<Ptr>& rows() const { return rows_; }
    auto begin() const { return rows_.cbegin(); }
    auto end() const { return rows_.cend(); }

    void append(const Ptr& row)
    {
        if (!row || contains(row))
            return;
        rows_.append(row);
        members_.insert(row.get());
    }
    void removeAll(const Ptr& row)
    {
        if (members_.remove(row.get()))
            rows_.removeAll(row);
    }
    template <class Predicate>
    void removeIf(Predicate predicate)
    {
        rows_.removeIf([&](const Ptr& r) {
            const bool gone = predicate(r);
            if (gone)
                members_.remove(r.get());
            return gone;
        });
    }
    void clear()
    {
        rows_.clear();
        members_.clear();
    }

private:
    QList<Ptr> rows_;
    QSet<const Row*> members_;
};

}  // namespace data
