#include "data/fulltextsearch.h"

#include "core/fulltextquery.h"
#include "data/sqlitequery.h"

#include <sqlite3.h>

#include <deque>
#include <limits>

namespace data {

namespace {

const QString kContext = QStringLiteral("Поиск по тексту");

// Both streams give: key, patient (NULL for a record whose patient was deleted), fam, name1,
// name2, date, kind, then the searched texts. The snippet is cut from those texts here: FTS5's
// own snippet() re-reads and re-tokenizes every row, several times slower for a page of hits.
const char* const kRecordsSql =
    "SELECT f.rowid, m.number, m.fam, m.name1, m.name2, d.dateinvest, d.type1, d.text1, d.test "
    "FROM fdata_fts f JOIN fdata d ON d.number1 = f.rowid LEFT JOIN fmain m ON m.number = d.number "
    "WHERE fdata_fts MATCH ?1 AND f.rowid < ?2 ORDER BY f.rowid DESC LIMIT ?3";
const char* const kCardsSql =
    "SELECT f.rowid, m.number, m.fam, m.name1, m.name2, m.data_last, '', m.ds_main, m.conclusion, m.ar_hyst, "
    "m.morbi_hyst FROM fmain_fts f JOIN fmain m ON m.number = f.rowid "
    "WHERE fmain_fts MATCH ?1 AND f.rowid < ?2 ORDER BY f.rowid DESC LIMIT ?3";
const char* const kCountSql[] = {"SELECT count(*) FROM fdata_fts WHERE fdata_fts MATCH ?1",
                                 "SELECT count(*) FROM fmain_fts WHERE fmain_fts MATCH ?1"};

}  // namespace

// Hits of one table in key order, newest first, fetched a page at a time.
struct FullTextSearch::Stream {
    Stream(sqlite3* db, const char* sql, bool cards)
        : query(db, QString::fromLatin1(sql), kContext), cards(cards)
    {
    }
    SqliteQuery query;
    bool cards;
    qint64 below = std::numeric_limits<qint64>::max();
    bool exhausted = false;
    std::deque<FullTextHit> buffer;
    std::deque<QStringList> texts;  // of the buffered hits, cut into snippets when shown
};

FullTextSearch::FullTextSearch(sqlite3* db, const QString& typed)
    : db_(db), typed_(typed), expression_(core::fullTextExpression(typed))
{
    if (isEmpty())
        return;
    streams_[0] = std::make_unique<Stream>(db, kRecordsSql, false);
    streams_[1] = std::make_unique<Stream>(db, kCardsSql, true);
}

FullTextSearch::~FullTextSearch() = default;

void FullTextSearch::fill(Stream& s, int count)
{
    if (s.exhausted || !s.buffer.empty())
        return;
    s.query.reset();
    s.query.bind(1, expression_);
    s.query.bind(2, s.below);
    s.query.bind(3, qint64(count));
    int read = 0;
    while (s.query.step()) {
        ++read;
        s.below = s.query.integer(0);
        if (s.query.isNull(1))
            continue;  // no patient to open it with
        FullTextHit hit;
        hit.record = s.cards ? 0 : s.below;
        hit.patient = s.query.integer(1);
        hit.fam = s.query.text(2);
        hit.name1 = s.query.text(3);
        hit.name2 = s.query.text(4);
        hit.date = s.query.text(5);
        hit.kind = s.query.text(6);
        QStringList texts;
        for (int c = 7; c < s.query.columnCount(); ++c)
            texts << s.query.text(c);
        s.buffer.push_back(std::move(hit));
        s.texts.push_back(std::move(texts));
    }
    s.query.reset();
    s.exhausted = read < count;
}

QList<FullTextHit> FullTextSearch::next(int count)
{
    QList<FullTextHit> out;
    if (isEmpty())
        return out;
    // Records and cards each come newest entered first; merged by date, the card by the
    // patient's last update.
    while (out.size() < count) {
        for (auto& s : streams_)
            fill(*s, count);
        Stream* from = nullptr;
        for (auto& s : streams_) {
            if (!s->buffer.empty() && (!from || s->buffer.front().date > from->buffer.front().date))
                from = s.get();
        }
        if (!from)
            break;
        FullTextHit hit = std::move(from->buffer.front());
        hit.snippet = core::fullTextSnippet(from->texts.front(), typed_);
        from->buffer.pop_front();
        from->texts.pop_front();
        out << std::move(hit);
    }
    return out;
}

bool FullTextSearch::atEnd() const
{
    if (isEmpty())
        return true;
    for (const auto& s : streams_) {
        if (!s->exhausted || !s->buffer.empty())
            return false;
    }
    return true;
}

qint64 FullTextSearch::count() const
{
    if (isEmpty())
        return 0;
    qint64 total = 0;
    for (const char* sql : kCountSql) {
        SqliteQuery q(db_, QString::fromLatin1(sql), kContext);
        q.bind(1, expression_);
        if (q.step())
            total += q.integer(0);
    }
    return total;
}

}  // namespace data
