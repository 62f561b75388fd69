#include "data/fulltextsearch.h"

#include "core/fulltextquery.h"
#include "data/fulltextmatch.h"
#include "data/sqlitequery.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <deque>
#include <limits>

namespace data {

namespace {

const QString kContext = QStringLiteral("Поиск по тексту");

// Both streams give: key, patient (NULL for a record whose patient was deleted), fam, name1,
// name2, date, kind, then the searched texts. The snippet is cut from those texts when the row
// is shown: FTS5's own snippet() re-reads and re-tokenizes every row, several times slower.
// `page` reads the index's own matches; `candidates` the rows of a wider match with their
// indexed texts only, sifted by the matcher; `row` one hit found so.
struct StreamSql {
    const char* page;
    const char* candidates;
    const char* row;
};
const StreamSql kRecordsSql = {
    "SELECT f.rowid, m.number, m.fam, m.name1, m.name2, d.dateinvest, d.type1, d.text1, d.test "
    "FROM fdata_fts f JOIN fdata d ON d.number1 = f.rowid LEFT JOIN fmain m ON m.number = d.number "
    "WHERE fdata_fts MATCH ?1 AND f.rowid < ?2 ORDER BY f.rowid DESC LIMIT ?3",
    "SELECT f.rowid, d.text1, d.test FROM fdata_fts f JOIN fdata d ON d.number1 = f.rowid "
    "WHERE fdata_fts MATCH ?1 AND f.rowid < ?2 ORDER BY f.rowid DESC",
    "SELECT d.number1, m.number, m.fam, m.name1, m.name2, d.dateinvest, d.type1, d.text1, d.test "
    "FROM fdata d LEFT JOIN fmain m ON m.number = d.number WHERE d.number1 = ?1"};
const StreamSql kCardsSql = {
    "SELECT f.rowid, m.number, m.fam, m.name1, m.name2, m.data_last, '', m.ds_main, m.conclusion, m.ar_hyst, "
    "m.morbi_hyst FROM fmain_fts f JOIN fmain m ON m.number = f.rowid "
    "WHERE fmain_fts MATCH ?1 AND f.rowid < ?2 ORDER BY f.rowid DESC LIMIT ?3",
    "SELECT f.rowid, m.ds_main, m.ar_hyst, m.morbi_hyst, m.conclusion FROM fmain_fts f JOIN fmain m ON m.number = f.rowid "
    "WHERE fmain_fts MATCH ?1 AND f.rowid < ?2 ORDER BY f.rowid DESC",
    "SELECT m.number, m.number, m.fam, m.name1, m.name2, m.data_last, '', m.ds_main, m.conclusion, m.ar_hyst, "
    "m.morbi_hyst FROM fmain m WHERE m.number = ?1"};
// Whether any row below ?2 matches ?1.
const char* const kRecordsProbeSql = "SELECT 1 FROM fdata_fts WHERE fdata_fts MATCH ?1 AND rowid < ?2 LIMIT 1";
const char* const kCardsProbeSql = "SELECT 1 FROM fmain_fts WHERE fmain_fts MATCH ?1 AND rowid < ?2 LIMIT 1";
// The searched texts start at this column of a page or a row.
constexpr int kFirstText = 7;
// Sifting candidates for a page goes on while at least one in kSiftingRatio is a hit, looked at
// every kSiftingCheck candidates, and for kSiftingBudgetMs at most; then the index matches.
constexpr int kSiftingCheck = 128;
constexpr int kSiftingRatio = 4;
constexpr qint64 kSiftingBudgetMs = 25;
const char* const kCountSql[] = {"SELECT count(*) FROM fdata_fts WHERE fdata_fts MATCH ?1",
                                 "SELECT count(*) FROM fmain_fts WHERE fmain_fts MATCH ?1"};

}  // namespace

// Hits of one table in key order, newest first, fetched a page at a time.
struct FullTextSearch::Stream {
    Stream(sqlite3* db, const StreamSql& sql, bool cards, bool sifting)
        : page(db, QString::fromLatin1(sql.page), kContext), cards(cards)
    {
        if (sifting) {
            candidates = std::make_unique<SqliteQuery>(db, QString::fromLatin1(sql.candidates), kContext);
            row = std::make_unique<SqliteQuery>(db, QString::fromLatin1(sql.row), kContext);
        }
    }
    SqliteQuery page;
    std::unique_ptr<SqliteQuery> candidates, row;
    bool cards;
    qint64 below = std::numeric_limits<qint64>::max();
    bool exhausted = false;
    bool exact = false;  // reading the index's own matches, no more sifting
    std::deque<FullTextHit> buffer;
};

FullTextSearch::FullTextSearch(sqlite3* db, const QString& typed)
    : db_(db), typed_(typed), expression_(core::fullTextExpression(typed))
{
    if (isEmpty())
        return;
    matcher_ = fulltext::RowMatcher::forExpression(db, expression_);
    streams_[0] = std::make_unique<Stream>(db, kRecordsSql, false, matcher_ != nullptr);
    streams_[1] = std::make_unique<Stream>(db, kCardsSql, true, matcher_ != nullptr);
}

FullTextSearch::~FullTextSearch() = default;

void FullTextSearch::fill(Stream& s, int count)
{
    // Rows without a patient are left out, so a read may give nothing while more follow.
    while (!s.exhausted && s.buffer.empty())
        read(s, count);
}

void FullTextSearch::read(Stream& s, int count)
{
    if (matcher_ && !s.exact)
        sift(s, count);
    else
        readMatches(s, count);
}

void FullTextSearch::readMatches(Stream& s, int count)
{
    SqliteQuery& q = s.page;
    q.reset();
    q.bind(1, expression_);
    q.bind(2, s.below);
    q.bind(3, qint64(count));
    int read = 0;
    while (q.step()) {
        ++read;
        s.below = q.integer(0);
        if (!q.isNull(1))
            keep(s, q);
    }
    q.reset();
    s.exhausted = read < count;
}

void FullTextSearch::sift(Stream& s, int count)
{
    SqliteQuery& q = *s.candidates;
    q.reset();
    q.bind(1, matcher_->candidates());
    q.bind(2, s.below);
    QElapsedTimer sifting;
    sifting.start();
    int looked = 0;
    int matched = 0;
    bool more = true;
    std::vector<std::string_view> texts;
    while (matched < count && (more = q.step())) {
        // Candidates that share only the first letters with the words searched for can be most
        // of the rows (words that seldom meet): then the index's own matching is the quicker
        // way, from this row on.
        if (++looked % kSiftingCheck == 0 && (matched * kSiftingRatio < looked || sifting.elapsed() > kSiftingBudgetMs)) {
            s.exact = true;
            q.reset();
            if (matched == 0)
                s.exhausted = !anyHolds(s, matcher_->rarestPair());
            return;
        }
        s.below = q.integer(0);
        texts.clear();
        for (int c = 1; c < q.columnCount(); ++c)
            texts.push_back(q.utf8(c));
        if (!matcher_->matches(texts))
            continue;
        ++matched;
        SqliteQuery& row = *s.row;
        row.reset();
        row.bind(1, s.below);
        if (row.step() && !row.isNull(1))
            keep(s, row);
        row.reset();
    }
    q.reset();
    s.exhausted = !more;
}

bool FullTextSearch::anyHolds(Stream& s, const QString& expression)
{
    if (expression.isEmpty())
        return true;
    SqliteQuery probe(db_, QString::fromLatin1(s.cards ? kCardsProbeSql : kRecordsProbeSql), kContext);
    probe.bind(1, expression);
    probe.bind(2, s.below);
    return probe.step();
}

void FullTextSearch::keep(Stream& s, const SqliteQuery& q)
{
    FullTextHit hit;
    hit.record = s.cards ? 0 : q.integer(0);
    hit.patient = q.integer(1);
    hit.fam = q.text(2);
    hit.name1 = q.text(3);
    hit.name2 = q.text(4);
    hit.date = q.text(5);
    hit.kind = q.text(6);
    for (int c = kFirstText; c < q.columnCount(); ++c)
        hit.texts << q.text(c);
    s.buffer.push_back(std::move(hit));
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
        out << std::move(from->buffer.front());
        from->buffer.pop_front();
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
