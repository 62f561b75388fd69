#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

struct sqlite3;

namespace data {

class SqliteQuery;
namespace fulltext {
class RowMatcher;
}

// One record that holds every word searched for.
struct FullTextHit {
    qint64 patient = 0;   // fmain.number
    qint64 record = 0;    // fdata.number1; 0 when the words are in the patient's card
    QString fam, name1, name2;
    QString date;         // the record's date; for the card, the patient's last update
    QString kind;         // fdata.type1; empty for the card
    QStringList texts;    // the searched texts, cut into a snippet when the hit is shown
};

// A search over the whole practice through the full-text index (see fulltextindex.h): diary
// records and patients' cards, newest entered first, read a page at a time as they are shown.
class FullTextSearch {
public:
    // `typed` is what the physician typed (core::fullTextExpression makes it safe). Throws
    // DbError when the database fails; the index must be present.
    FullTextSearch(sqlite3* db, const QString& typed);
    ~FullTextSearch();
    FullTextSearch(const FullTextSearch&) = delete;
    FullTextSearch& operator=(const FullTextSearch&) = delete;

    const QString& typed() const { return typed_; }
    // Nothing searchable was typed (no letters or digits).
    bool isEmpty() const { return expression_.isEmpty(); }
    // The following hits, at most `count`; fewer only at the end.
    QList<FullTextHit> next(int count);
    bool atEnd() const;
    // All hits, records and cards.
    qint64 count() const;

private:
    struct Stream;
    void fill(Stream& stream, int count);
    void read(Stream& stream, int count);
    void readMatches(Stream& stream, int count);
    void sift(Stream& stream, int count);
    bool anyHolds(Stream& stream, const QString& expression);
    static void keep(Stream& stream, const SqliteQuery& query);

    sqlite3* db_;
    QString typed_;
    QString expression_;
    std::array<std::unique_ptr<Stream>, 2> streams_;
    std::unique_ptr<fulltext::RowMatcher> matcher_;  // none: the index's own matching
};

}  // namespace data
