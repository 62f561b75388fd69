#include "data/fulltextindex.h"

#include "data/dberror.h"
#include "data/fulltexttokens.h"
#include "data/sqlitequery.h"

#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

namespace data::fulltext {

namespace {

// One indexed table: the FTS5 table over `content`, its key and its text columns.
struct Source {
    const char* fts;
    const char* content;
    const char* key;
    QStringList columns;
};

const Source kSources[] = {
    {"fdata_fts", "fdata", "number1", {QStringLiteral("text1"), QStringLiteral("test")}},
    {"fmain_fts", "fmain", "number",
     {QStringLiteral("ds_main"), QStringLiteral("ar_hyst"), QStringLiteral("morbi_hyst"), QStringLiteral("conclusion")}},
};

// Keys read, split into words and indexed at a time: small enough to keep the progress moving
// and two batches' texts and words in memory.
constexpr qint64 kChunk = 5000;

const std::vector<std::string> kTokenizerArgs = {"remove_diacritics", "2"};

constexpr int kBuildHashSize = 64 * 1024 * 1024;
constexpr int kStoreHashSize = 1024 * 1024;

const QString kContext = QStringLiteral("Индекс поиска");

// How far a background build is, per content table (see covered()).
constexpr const char* kBuildMarks = "search_index_build";

void exec(sqlite3* db, const QString& sql) { execSql(db, sql, kContext); }

// Runs a query with up to two integer parameters and returns its first column of the first row.
qint64 integer(sqlite3* db, const QString& sql, qint64 a = 0, qint64 b = 0)
{
    SqliteQuery query(db, sql, kContext);
    if (query.parameterCount() >= 1)
        query.bind(1, a);
    if (query.parameterCount() >= 2)
        query.bind(2, b);
    return query.step() ? query.integer(0) : 0;
}

QString folded(const QString& expression)
{
    return QStringLiteral("replace(replace(%1, 'ё', 'е'), 'Ё', 'Е')").arg(expression);
}

// 256 MB of page cache while the index is written, then the connection's own size again: with
// SQLite's 2 MB the segments being merged are spilled to the file and read back.
class BuildCacheScope {
public:
    explicit BuildCacheScope(sqlite3* db) : db_(db), saved_(integer(db, QStringLiteral("PRAGMA cache_size")))
    {
        exec(db_, QStringLiteral("PRAGMA cache_size = -262144"));
    }
    ~BuildCacheScope()
    {
        sqlite3_exec(db_, QStringLiteral("PRAGMA cache_size = %1").arg(saved_).toUtf8().constData(), nullptr, nullptr,
                     nullptr);
    }
    BuildCacheScope(const BuildCacheScope&) = delete;
    BuildCacheScope& operator=(const BuildCacheScope&) = delete;

private:
    sqlite3* db_;
    qint64 saved_;
};

QString tokenizerArgs()
{
    QStringList args;
    for (const std::string& a : kTokenizerArgs)
        args << QString::fromStdString(a);
    return args.join(QLatin1Char(' '));
}

QStringList prefixed(const QStringList& columns, const QString& prefix, bool fold)
{
    QStringList out;
    for (const QString& c : columns)
        out << (fold ? folded(prefix + c) : prefix + c);
    return out;
}

QStringList triggerNames(const Source& s)
{
    const QString base = QString::fromLatin1(s.fts);
    return {base + QStringLiteral("_ai"), base + QStringLiteral("_ad"), base + QStringLiteral("_au")};
}

// While a background build runs, a row is in the index only once the build has passed its key:
// the build marks say how far it is per content table, and no mark means every row is in. A
// trigger must never tell an external-content table to delete words it never held.
QString covered(const Source& s, const QString& key)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 WHERE source = '%2' AND %3 >= next_key)")
        .arg(QLatin1String(kBuildMarks), QLatin1String(s.content), key);
}

void createBuildMarks(sqlite3* db)
{
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (source TEXT PRIMARY KEY, next_key INTEGER NOT NULL)")
                 .arg(QLatin1String(kBuildMarks)));
}

void createTableAndTriggers(sqlite3* db, const Source& s)
{
    const QString fts = QString::fromLatin1(s.fts);
    const QString content = QString::fromLatin1(s.content);
    const QString key = QString::fromLatin1(s.key);
    const QString columns = s.columns.join(QStringLiteral(", "));
    // Words are found by their start: a prefix index for the short starts typed first; longer
    // starts merge the few words that share them. No column sizes: hits come newest first,
    // not ranked, so they would only take room.
    exec(db, QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', content_rowid='%4', "
                            "tokenize='unicode61 %5', prefix='2 3', columnsize=0)")
                 .arg(fts, columns, content, key, tokenizerArgs()));
    createBuildMarks(db);
    const QString newValues = prefixed(s.columns, QStringLiteral("new."), true).join(QStringLiteral(", "));
    const QString oldValues = prefixed(s.columns, QStringLiteral("old."), true).join(QStringLiteral(", "));
    const QString insertNew = QStringLiteral("INSERT INTO %1(rowid, %2) SELECT new.%3, %4 WHERE %5;")
                                  .arg(fts, columns, key, newValues, covered(s, QStringLiteral("new.") + key));
    const QString deleteOld = QStringLiteral("INSERT INTO %1(%1, rowid, %2) SELECT 'delete', old.%3, %4 WHERE %5;")
                                  .arg(fts, columns, key, oldValues, covered(s, QStringLiteral("old.") + key));
    const QStringList names = triggerNames(s);
    exec(db, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END").arg(names[0], content, insertNew));
    exec(db, QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END").arg(names[1], content, deleteOld));
    exec(db, QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2, %3 ON %4 BEGIN %5 %6 END")
                 .arg(names[2], key, columns, content, deleteOld, insertNew));
}

// The rows with keys in [from, to), their texts as stored.
std::vector<PreparedRow> readRows(SqliteQuery& read, qint64 from, qint64 to)
{
    read.reset();
    read.bind(1, from);
    read.bind(2, to);
    std::vector<PreparedRow> rows;
    while (read.step()) {
        PreparedRow& row = rows.emplace_back();
        row.key = read.integer(0);
        row.texts.resize(std::size_t(read.columnCount() - 1));
        for (std::size_t c = 0; c < row.texts.size(); ++c) {
            row.texts[c].isNull = read.isNull(int(c) + 1);
            row.texts[c].text = read.utf8(int(c) + 1);
        }
    }
    return rows;
}

void insertRows(SqliteQuery& insert, const std::vector<PreparedRow>& rows, WordPreparation& words)
{
    const WordPreparation::Replay replay(words, rows);
    for (const PreparedRow& row : rows) {
        insert.reset();
        insert.bind(1, row.key);
        for (std::size_t c = 0; c < row.texts.size(); ++c) {
            if (row.texts[c].isNull)
                insert.bindNull(int(c) + 2);
            else
                insert.bindInPlace(int(c) + 2, row.texts[c].text);
        }
        insert.step();
    }
}

// Adds one row's words: its key and texts as parameters.
QString insertSql(const Source& s)
{
    QStringList parameters;
    for (int c = 0; c < s.columns.size(); ++c)
        parameters << QStringLiteral("?%1").arg(c + 2);
    return QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (?1, %3)")
        .arg(QLatin1String(s.fts), s.columns.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", ")));
}

}  // namespace

bool hasIndex(sqlite3* db)
{
    for (const Source& s : kSources) {
        QStringList names = triggerNames(s);
        names << QString::fromLatin1(s.fts);
        for (const QString& name : names) {
            if (!inSchema(db, name))
                return false;
        }
    }
    return true;
}

void dropIndex(sqlite3* db)
{
    for (const Source& s : kSources) {
        for (const QString& trigger : triggerNames(s))
            exec(db, QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger);
        exec(db, QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(s.fts));
    }
    exec(db, QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(kBuildMarks));
}

void buildIndex(sqlite3* db, const Progress& progress)
{
    dropIndex(db);
    WordPreparation words(db, kTokenizerArgs);
    const BuildCacheScope cache(db);
    qint64 total = 0;
    for (const Source& s : kSources)
        total += integer(db, QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(s.content));
    if (progress && !progress(0, total))
        throw Cancelled();
    qint64 done = 0;
    for (const Source& s : kSources) {
        createTableAndTriggers(db, s);
        const QString fts = QString::fromLatin1(s.fts);
        // Terms gathered in memory before they are written as a segment: 64 MB instead of 1 MB
        // makes fewer, larger segments and about a fifth less work merging them.
        exec(db, QStringLiteral("INSERT INTO %1(%1, rank) VALUES ('hashsize', %2)").arg(fts).arg(kBuildHashSize));
        const QString content = QString::fromLatin1(s.content);
        const QString key = QString::fromLatin1(s.key);
        const qint64 low = integer(db, QStringLiteral("SELECT min(%1) FROM %2").arg(key, content));
        const qint64 high = integer(db, QStringLiteral("SELECT max(%1) FROM %2").arg(key, content));
        SqliteQuery read(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 >= ?1 AND %1 < ?2 ORDER BY %1")
                                 .arg(key, s.columns.join(QStringLiteral(", ")), content),
                         kContext);
        SqliteQuery insert(db, insertSql(s), kContext);
        // While one batch is indexed here, the next one is split into words on another thread
        // (unicode61 allocates through SQLite, which must then be built thread-safe).
        const std::launch where = sqlite3_threadsafe() ? std::launch::async : std::launch::deferred;
        const auto prepareFrom = [&](qint64 from) {
            return std::async(
                where,
                [&words](std::vector<PreparedRow> rows) {
                    words.prepare(rows);
                    return rows;
                },
                readRows(read, from, std::min(from + kChunk, high + 1)));
        };
        std::future<std::vector<PreparedRow>> next = prepareFrom(low);
        for (qint64 from = low; from <= high; from += kChunk) {
            const std::vector<PreparedRow> rows = next.get();
            if (from + kChunk <= high)
                next = prepareFrom(from + kChunk);
            insertRows(insert, rows, words);
            done += qint64(rows.size());
            if (progress && !progress(std::min(done, total), total))
                throw Cancelled();
        }
        // Everyday stores hold a few rows: SQLite's own size again.
        exec(db, QStringLiteral("INSERT INTO %1(%1, rank) VALUES ('hashsize', %2)").arg(fts).arg(kStoreHashSize));
    }
}

namespace {

bool marksPending(sqlite3* db)
{
    return inSchema(db, QLatin1String(kBuildMarks))
           && integer(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(QLatin1String(kBuildMarks))) != 0;
}

// Triggers of an index made before the marks existed index every row: marks left beside them
// (another program rebuilt the index meanwhile) mean nothing.
bool triggersFollowMarks(sqlite3* db)
{
    for (const Source& s : kSources) {
        SqliteQuery query(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?1"), kContext);
        query.bind(1, triggerNames(s).constFirst());
        if (!query.step() || !query.text(0).contains(QLatin1String(kBuildMarks)))
            return false;
    }
    return true;
}

// The next key to index in `s`; false when all of it is indexed.
bool markOf(sqlite3* db, const Source& s, qint64& next)
{
    SqliteQuery query(db, QStringLiteral("SELECT next_key FROM %1 WHERE source = ?1").arg(QLatin1String(kBuildMarks)), kContext);
    query.bind(1, QString::fromLatin1(s.content));
    if (!query.step())
        return false;
    next = query.integer(0);
    return true;
}

// Up to `limit` rows of `s` from key `from` on, in key order.
std::vector<PreparedRow> rowsFrom(sqlite3* db, const Source& s, qint64 from, int limit)
{
    SqliteQuery read(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 >= ?1 ORDER BY %1 LIMIT ?2")
                             .arg(QLatin1String(s.key), s.columns.join(QStringLiteral(", ")), QLatin1String(s.content)),
                     kContext);
    return readRows(read, from, limit);
}

// While a table is built its steps only add segments; FTS5 would merge them inside each step,
// which holds the lock past a store's patience, so the build merges them in steps of its own.
// Crisis merging (a whole level at once, seconds) is pushed out of reach meanwhile.
struct MergeSettings {
    int automerge;
    int crisismerge;
};
constexpr MergeSettings kBuildMerging{0, 200};
constexpr MergeSettings kStoreMerging{4, 16};  // FTS5's own

void setMerging(sqlite3* db, const Source& s, MergeSettings merging)
{
    const QString fts = QLatin1String(s.fts);
    exec(db, QStringLiteral("INSERT INTO %1(%1, rank) VALUES ('automerge', %2)").arg(fts).arg(merging.automerge));
    exec(db, QStringLiteral("INSERT INTO %1(%1, rank) VALUES ('crisismerge', %2)").arg(fts).arg(merging.crisismerge));
}

bool sameTexts(const PreparedRow& a, const PreparedRow& b)
{
    if (a.key != b.key || a.texts.size() != b.texts.size())
        return false;
    for (std::size_t c = 0; c < a.texts.size(); ++c) {
        if (a.texts[c].isNull != b.texts[c].isNull || a.texts[c].text != b.texts[c].text)
            return false;
    }
    return true;
}

}  // namespace

bool buildNeeded(sqlite3* db)
{
    return !hasIndex(db) || (marksPending(db) && triggersFollowMarks(db));
}

// Rows read ahead of their step, their words being split on another thread.
struct IncrementalBuild::Batch {
    const Source* source;
    int limit;
    bool endsSource;  // fewer rows than asked for were there
    qint64 after;     // the key the next batch of the source starts at
    std::future<std::vector<PreparedRow>> words;
    std::vector<PreparedRow> rows;
    bool ready = false;

    std::vector<PreparedRow>& prepared()
    {
        if (!ready) {
            rows = words.get();
            ready = true;
        }
        return rows;
    }
};

IncrementalBuild::IncrementalBuild(sqlite3* db) : words_(std::make_unique<WordPreparation>(db, kTokenizerArgs)), db_(db)
{
}

IncrementalBuild::~IncrementalBuild()
{
    // The threads splitting words use words_: they end before it goes.
    for (const auto& batch : batches_) {
        if (batch->words.valid())
            batch->words.wait();
    }
}

void IncrementalBuild::countRows()
{
    total_ = done_ = 0;
    for (const Source& s : kSources) {
        const QString content = QString::fromLatin1(s.content);
        const qint64 rows = integer(db_, QStringLiteral("SELECT count(*) FROM ") + content);
        total_ += rows;
        qint64 next = 0;
        if (!inSchema(db_, QLatin1String(kBuildMarks)) || !markOf(db_, s, next))
            done_ += rows;
        else
            done_ += integer(db_, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 < ?1").arg(content, QLatin1String(s.key)), next);
    }
}

void IncrementalBuild::begin()
{
    batches_.clear();
    if (hasIndex(db_)) {
        if (marksPending(db_) && !triggersFollowMarks(db_))
            exec(db_, QStringLiteral("DELETE FROM ") + QLatin1String(kBuildMarks));
        // A build begun by an earlier version left FTS5 merging inside its steps.
        qint64 next = 0;
        if (inSchema(db_, QLatin1String(kBuildMarks))) {
            for (const Source& s : kSources) {
                if (markOf(db_, s, next))
                    setMerging(db_, s, kBuildMerging);
            }
        }
        return;
    }
    dropIndex(db_);
    for (const Source& s : kSources) {
        createTableAndTriggers(db_, s);
        // A key below the first one (a record brought back later) is indexed by its trigger.
        // min() of the key alone reads one end of the table, not every row.
        exec(db_, QStringLiteral("INSERT INTO %1 (source, next_key) SELECT '%2', first FROM (SELECT min(%3) AS first FROM %2) "
                                 "WHERE first IS NOT NULL")
                      .arg(QLatin1String(kBuildMarks), QLatin1String(s.content), QLatin1String(s.key)));
        setMerging(db_, s, kBuildMerging);
    }
}

void IncrementalBuild::prepareAhead(int rows)
{
    if (!inSchema(db_, QLatin1String(kBuildMarks)))
        return;
    const std::launch where = sqlite3_threadsafe() ? std::launch::async : std::launch::deferred;
    while (batches_.size() < 2) {
        const Source* source = nullptr;
        qint64 from = 0;
        if (!batches_.empty() && !batches_.back()->endsSource) {
            source = batches_.back()->source;
            from = batches_.back()->after;
        } else {
            const Source* previous = batches_.empty() ? nullptr : batches_.back()->source;
            for (const Source& s : kSources) {
                if (previous) {
                    previous = &s == previous ? nullptr : previous;
                    continue;
                }
                if (markOf(db_, s, from)) {
                    source = &s;
                    break;
                }
            }
        }
        if (!source)
            return;
        auto batch = std::make_unique<Batch>();
        batch->source = source;
        batch->limit = rows;
        std::vector<PreparedRow> read = rowsFrom(db_, *source, from, rows);
        batch->endsSource = int(read.size()) < rows;
        batch->after = read.empty() ? from : read.back().key + 1;
        batch->words = std::async(
            where,
            [words = words_.get()](std::vector<PreparedRow> texts) {
                words->prepare(texts);
                return texts;
            },
            std::move(read));
        batches_.push_back(std::move(batch));
    }
}

bool IncrementalBuild::indexNext()
{
    pending_ = 0;
    if (batches_.empty())
        prepareAhead(kChunk / 10);
    if (batches_.empty())
        return marksPending(db_);
    Batch& batch = *batches_.front();
    const Source& s = *batch.source;
    qint64 from = 0;
    if (!markOf(db_, s, from))
        return marksPending(db_);
    // The rows as they are now: a row stored since it was read ahead is split again here.
    std::vector<PreparedRow> current = rowsFrom(db_, s, from, batch.limit);
    std::vector<PreparedRow>& prepared = batch.prepared();
    std::vector<std::size_t> changedAt;
    std::vector<PreparedRow> changed;
    std::size_t p = 0;
    for (std::size_t i = 0; i < current.size(); ++i) {
        PreparedRow& row = current[i];
        for (PreparedText& text : row.texts)
            foldYo(text.text);
        while (p < prepared.size() && prepared[p].key < row.key)
            ++p;
        if (p < prepared.size() && sameTexts(prepared[p], row)) {
            row = std::move(prepared[p]);
        } else {
            changedAt.push_back(i);
            changed.push_back(std::move(row));
        }
    }
    if (!changed.empty()) {
        words_->prepare(changed);
        for (std::size_t c = 0; c < changed.size(); ++c)
            current[changedAt[c]] = std::move(changed[c]);
    }
    SqliteQuery insert(db_, insertSql(s), kContext);
    insertRows(insert, current, *words_);
    const QString marks = QLatin1String(kBuildMarks);
    if (int(current.size()) < batch.limit) {
        exec(db_, QStringLiteral("DELETE FROM %1 WHERE source = '%2'").arg(marks, QLatin1String(s.content)));
        setMerging(db_, s, kStoreMerging);
    } else {
        SqliteQuery move(db_, QStringLiteral("UPDATE %1 SET next_key = ?1 WHERE source = '%2'").arg(marks, QLatin1String(s.content)),
                         kContext);
        move.bind(1, current.back().key + 1);
        move.step();
    }
    pending_ = qint64(current.size());
    return marksPending(db_);
}

bool IncrementalBuild::mergeNext(int pages)
{
    if (!inSchema(db_, QLatin1String(kBuildMarks)))
        return false;
    for (const Source& s : kSources) {
        qint64 next = 0;
        if (!markOf(db_, s, next))
            continue;
        // Merges only levels with 4 segments or more, as FTS5 does after a write: the same
        // work, in steps of about `pages` pages written.
        const sqlite3_int64 before = sqlite3_total_changes64(db_);
        exec(db_, QStringLiteral("INSERT INTO %1(%1, rank) VALUES ('merge', %2)").arg(QLatin1String(s.fts)).arg(pages));
        return sqlite3_total_changes64(db_) - before > 1;
    }
    return false;
}

void IncrementalBuild::committed()
{
    done_ = std::min(total_, done_ + pending_);
    pending_ = 0;
    if (!batches_.empty())
        batches_.pop_front();
}

void IncrementalBuild::rolledBack() { pending_ = 0; }

}  // namespace data::fulltext
