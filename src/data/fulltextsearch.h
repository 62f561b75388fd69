#pragma once
#include <QList>
#include <QString>

#include <array>
#include <memory>

struct sqlite3;

namespace data {

// One record that holds every word searched for.
struct FullTextHit {
    qint64 patient = 0;   // fmain.number
    qint64 record = 0;    // fdata.number1; 0 when the words are in the patient's card
    QString fam, name1, name2;
    QString date;         // the record's date; for the card, the patient's last update
    QString kind;         // fdata.type1; empty for the card
    QString snippet;      // the text around the words, HTML-escaped, the words in <b>..</b>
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

    sqlite3* db_;
    QString typed_;
    QString expression_;
    std::array<std::unique_ptr<Stream>, 2> streams_;
};

}  // namespace data
