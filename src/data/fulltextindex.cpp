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
    const QString newValues = prefixed(s.columns, QStringLiteral("new."), true).join(QStringLiteral(", "));
    const QString oldValues = prefixed(s.columns, QStringLiteral("old."), true).join(QStringLiteral(", "));
    const QString insertNew = QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (new.%3, %4);").arg(fts, columns, key, newValues);
    const QString deleteOld =
        QStringLiteral("INSERT INTO %1(%1, rowid, %2) VALUES ('delete', old.%3, %4);").arg(fts, columns, key, oldValues);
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
        QStringList parameters;
        for (int c = 0; c < s.columns.size(); ++c)
            parameters << QStringLiteral("?%1").arg(c + 2);
        SqliteQuery insert(db, QStringLiteral("INSERT INTO %1(rowid, %2) VALUES (?1, %3)")
                                   .arg(fts, s.columns.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", "))),
                           kContext);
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

}  // namespace data::fulltext
