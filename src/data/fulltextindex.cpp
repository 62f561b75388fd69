#include "data/fulltextindex.h"

#include "data/dberror.h"
#include "data/sqlitequery.h"

#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <string>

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

// Rows indexed by one statement; small enough to keep the progress moving.
constexpr qint64 kChunk = 20000;

constexpr int kBuildHashSize = 64 * 1024 * 1024;
constexpr int kStoreHashSize = 1024 * 1024;

const QString kContext = QStringLiteral("Индекс поиска");

void exec(sqlite3* db, const QString& sql) { execSql(db, sql, kContext); }

// Runs a query with up to two integer parameters and returns its first column of the first row.
qint64 integer(sqlite3* db, const QString& sql, qint64 a = 0, qint64 b = 0, int* changes = nullptr)
{
    SqliteQuery query(db, sql, kContext);
    if (query.parameterCount() >= 1)
        query.bind(1, a);
    if (query.parameterCount() >= 2)
        query.bind(2, b);
    const qint64 value = query.step() ? query.integer(0) : 0;
    if (changes)
        *changes = sqlite3_changes(db);
    return value;
}

QString folded(const QString& expression)
{
    return QStringLiteral("replace(replace(%1, 'ё', 'е'), 'Ё', 'Е')").arg(expression);
}

// The build's own fold: the same texts as the triggers' two replace() calls ("ё" D1 91 and
// "Ё" D0 81 become "е" D0 B5 and "Е" D0 95, the same length in UTF-8), in one pass over each
// text instead of two copies; it reads every text of the practice. Registered only while the
// build runs, so the file never depends on it.
void foldYoFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    const int size = sqlite3_value_bytes(argv[0]);
    const auto yoAt = [&](int i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(text[i + 1]);
        return (a == 0xD1 && b == 0x91) || (a == 0xD0 && b == 0x81);
    };
    int first = 0;
    while (first + 1 < size && !yoAt(first))
        ++first;
    if (first + 1 >= size) {
        sqlite3_result_text(context, text, size, SQLITE_TRANSIENT);
        return;
    }
    std::string folded(text, std::size_t(size));
    for (int i = first; i + 1 < size; ++i) {
        if (!yoAt(i))
            continue;
        folded[std::size_t(i)] = char(0xD0);
        folded[std::size_t(i) + 1] = char(static_cast<unsigned char>(text[i + 1]) == 0x91 ? 0xB5 : 0x95);
        ++i;
    }
    sqlite3_result_text(context, folded.data(), size, SQLITE_TRANSIENT);
}

constexpr const char* kFoldFunction = "quorvale_build_fold";

// The fold function for the length of one build.
class FoldFunctionScope {
public:
    explicit FoldFunctionScope(sqlite3* db) : db_(db)
    {
        if (sqlite3_create_function_v2(db_, kFoldFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       &foldYoFunction, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            throw DbError(kContext + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db_)),
                          sqlite3_errcode(db_) & 0xff);
    }
    ~FoldFunctionScope() { sqlite3_create_function_v2(db_, kFoldFunction, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr); }
    FoldFunctionScope(const FoldFunctionScope&) = delete;
    FoldFunctionScope& operator=(const FoldFunctionScope&) = delete;

private:
    sqlite3* db_;
};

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
                            "tokenize='unicode61 remove_diacritics 2', prefix='2 3', columnsize=0)")
                 .arg(fts, columns, content, key));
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
    const FoldFunctionScope fold(db);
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
        // By key ranges: each statement reads its rows in key order straight from the table.
        QStringList foldedColumns;
        for (const QString& c : s.columns)
            foldedColumns << QStringLiteral("%1(%2)").arg(QLatin1String(kFoldFunction), c);
        const QString fill = QStringLiteral("INSERT INTO %1(rowid, %2) SELECT %3, %4 FROM %5 WHERE %3 >= ?1 AND %3 < ?2")
                                 .arg(fts, s.columns.join(QStringLiteral(", ")), key,
                                      foldedColumns.join(QStringLiteral(", ")), content);
        for (qint64 from = low; from <= high; from += kChunk) {
            int changes = 0;
            integer(db, fill, from, std::min(from + kChunk, high + 1), &changes);
            done += changes;
            if (progress && !progress(std::min(done, total), total))
                throw Cancelled();
        }
        // Everyday stores hold a few rows: SQLite's own size again.
        exec(db, QStringLiteral("INSERT INTO %1(%1, rank) VALUES ('hashsize', %2)").arg(fts).arg(kStoreHashSize));
    }
}

}  // namespace data::fulltext
