/*
 * Builds and refreshes the program's SQLite database from a schema file, tab-separated seed
 * tables, the ICD-10 registry and the ICD-11 tabulation. createDatabase writes everything into a
 * ".part" file inside one transaction: the schema, every seed table, ICD-10 through importIcd10,
 * ICD-11 through importIcd11, then the data layer's indexes, history and statistics. The file is
 * renamed into place only when all of that succeeds. importIcd10 must snapshot the old cl3 rows
 * (readOldRows) before replaceChaptersAndBlocks empties cl1..cl3, because comments and
 * physician-added rows are carried over from that snapshot. All SQL goes through SqliteFile and
 * Statement, so any failure throws and the caller's transaction rolls back.
 */
#include "dbbuilder.h"

#include "core/icd10registry.h"
#include "core/icd11tabulation.h"
#include "data/changehistory.h"
#include "data/fulltextindex.h"
#include "data/patientsearchindex.h"
#include "data/statisticssummary.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <optional>

namespace dbtools {

namespace {

// File name of the ICD-11 tabulation inside the seed folder. loadSeedTable never sees it, because
// createDatabase lists only *.tsv there.
const char* const kIcd11Seed = "icd11.txt";

// Decodes escapes in one pass: backslash-n becomes a line break and backslash-t a tab. Any other
// escaped character stands for itself, so a doubled backslash yields one backslash and backslash-x
// yields x. Example: the four characters a, \, t, b become a, tab, b.
QString unescapeSeedField(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // A backslash in the last position is copied as is instead of escaping a character past
        // the end.
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        // The pre-increment consumes the escaped character, so the loop does not visit it again.
        const QChar e = field.at(++i);
        out += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
    }
    return out;
}

// One cl3 row as it stood before the import. blockRange is the b1 range of the row's cl2 block and
// is empty when the join finds no block; blockForOrphan uses it to place the row again.
struct OldRow {
    QString code;
    QString title;
    QString comment;     // empty when only blanks
    QString blockRange;
};

// The rows of one code in cl3: the one a registry put there, and those the physician added
// ("Добавить заболевание" copies the code of the disease it starts from).
struct OldRowsOfCode {
    std::optional<OldRow> registry;  // none once an earlier load removed a withdrawn code's row
    QList<OldRow> added;
};

// The registry's title of every code it lists, in force or withdrawn.
struct RegistryTitles {
    QHash<QString, QString> inForce;
    QHash<QString, QString> withdrawn;
};

// The rows of cl3 by code, in the order they were stored. Of a code in force, the registry's row
// is the one bearing the registry's title, else the first stored (the registry renamed it): a
// physician adds rows after the registry's. Of a withdrawn code, it is the one bearing its title,
// if any: an earlier load may have removed it. Every other row is the physician's own.
QHash<QString, OldRowsOfCode> readOldRows(SqliteFile& db, const RegistryTitles& registry)
{
    // Groups all rows of each code in rowid order; `order` records each code once, at its first
    // row.
    QHash<QString, QList<OldRow>> stored;
    QStringList order;
    Statement select(db, QStringLiteral(
        "SELECT cl3.c1, cl3.c2, coalesce(cl3.comment, ''), cl2.b1 FROM cl3 LEFT JOIN cl2 ON cl2.nmb2 = cl3.nmb2 "
        "ORDER BY cl3.rowid"));
    while (select.next()) {
        // The code is trimmed so that "A00 " and "A00" fall into one group and match the
        // registry's keys.
        const QString code = select.text(0).trimmed();
        // A comment of only blanks becomes empty and so counts as no comment; any other comment is
        // kept untrimmed.
        const QString comment = select.text(2).trimmed().isEmpty() ? QString() : select.text(2);
        if (!stored.contains(code))
            order << code;
        stored[code].append({code, select.text(1), comment, select.text(3)});
    }
    QHash<QString, OldRowsOfCode> byCode;
    for (const QString& code : std::as_const(order)) {
        QList<OldRow> rows = stored.take(code);
        const bool inForce = registry.inForce.contains(code);
        // The title comes from the in-force list if the code is there, else from the withdrawn
        // list. For a code in neither list it is empty, so bearsTitle matches no row.
        const QString title = (inForce ? registry.inForce : registry.withdrawn).value(code).simplified();
        const auto bearsTitle = [&](const OldRow& r) {
            // Ignores case and runs of whitespace: "Cholera,  unspecified" matches "cholera,
            // unspecified".
            return !title.isEmpty() && r.title.simplified().compare(title, Qt::CaseInsensitive) == 0;
        };
        // Only the first row bearing the title becomes the registry's; later rows with the same
        // title remain among the added ones.
        const auto registryRow = std::find_if(rows.begin(), rows.end(), bearsTitle);
        OldRowsOfCode split;
        // Without a title match, a code in force (renamed by the registry) or a code the registry
        // never listed takes its first stored row as the registry row. A withdrawn code with no
        // matching row gets none, so all of its rows count as the physician's.
        if (registryRow != rows.end())
            split.registry = rows.takeAt(registryRow - rows.begin());
        else if (inForce || !registry.withdrawn.contains(code))
            split.registry = rows.takeFirst();
        // Whatever remains, still in rowid order, is the physician's rows.
        split.added = rows;
        byCode.insert(code, split);
    }
    return byCode;
}

// Compares the code's first three characters with the range's ends as strings. Example: range
// "A00-A09" and code "A01.1" give head "A01", and "A00" <= "A01" <= "A09" holds. A range without
// '-' has both ends equal to the whole range.
bool rangeCovers(const QString& range, const QString& code)
{
    const QString head = code.left(3);
    return range.section(u'-', 0, 0) <= head && head <= range.section(u'-', -1);
}

// The block a code gone from the registry is kept in: its old block if that range is still
// there, else the block whose range covers it, else the nearest block before it.
int blockForOrphan(const core::Icd10Tree& tree, const QString& code, const QString& oldRange)
{
    // `before` ends as the block with the greatest range among those starting at or before the
    // code's head.
    const core::Icd10Block* before = nullptr;
    for (const core::Icd10Block& b : tree.blocks) {
        // An exact match of the old range wins first, even when that range would not cover the
        // code.
        if (b.range == oldRange)
            return b.number;
    }
    // Second pass: the first block in tree order whose range covers the code; failing that,
    // `before`.
    for (const core::Icd10Block& b : tree.blocks) {
        if (rangeCovers(b.range, code))
            return b.number;
        if (b.range.left(3) <= code.left(3) && (!before || before->range < b.range))
            before = &b;
    }
    // Example: with blocks "A00-A09" and "A15-A19", code "A12" is covered by neither. Only "A00"
    // <= "A12", so A00-A09 is chosen. With no block at or before the code, the first block is
    // used; with no blocks at all, a default-constructed block's number is used.
    return before ? before->number : tree.blocks.value(0).number;
}

// An empty string becomes a null QVariant, which Statement::bind stores as NULL rather than ''.
QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Empties cl1..cl3 and writes the registry's chapters and blocks.
void replaceChaptersAndBlocks(SqliteFile& db, const core::Icd10Tree& tree)
{
    // Deletes children before parents: cl3 rows refer to cl2 blocks by nmb2, and cl2 rows refer to
    // cl1 chapters by nmb1.
    for (const char* table : {"cl3", "cl2", "cl1"})
        db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // One prepared statement serves every row. run() clears the bindings afterwards, so all four
    // parameters are bound again for each row.
    Statement chapter(db, QStringLiteral("INSERT INTO cl1 (nmb1, a1, a2, a3) VALUES (?, ?, ?, ?)"));
    for (const core::Icd10Chapter& c : tree.chapters)
        chapter.bind(1, c.number).bind(2, c.roman).bind(3, c.title).bind(4, c.range).run();
    Statement block(db, QStringLiteral("INSERT INTO cl2 (nmb1, nmb2, b1, b2) VALUES (?, ?, ?, ?)"));
    for (const core::Icd10Block& b : tree.blocks)
        block.bind(1, b.chapter).bind(2, b.number).bind(3, b.range).bind(4, b.title).run();
}

// Collects the first column of every row that `sql` returns, as text.
QStringList column(SqliteFile& db, const QString& sql)
{
    QStringList values;
    Statement select(db, sql);
    while (select.next())
        values << select.text(0);
    return values;
}

}  // namespace

// Reports why a read failed, checked in this order: no file, a folder, otherwise no read
// permission. Every other failure to open is also reported as no read permission.
QByteArray readFileOrThrow(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        const QString why = !info.exists() ? QStringLiteral("файла нет")
                            : info.isDir() ? QStringLiteral("это папка")
                                           : QStringLiteral("нет права на чтение");
        throw std::runtime_error(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(QDir::toNativeSeparators(path), why).toStdString());
    }
    return file.readAll();
}

// schema.sql and seed/ are taken from resourcesDbDir; an empty icd10Dir defaults to its icd10
// subfolder.
BuildSources sourcesIn(const QString& resourcesDbDir, const QString& icd10Dir)
{
    const QDir dir(resourcesDbDir);
    return {dir.filePath(QStringLiteral("schema.sql")), dir.filePath(QStringLiteral("seed")),
            icd10Dir.isEmpty() ? dir.filePath(QStringLiteral("icd10")) : icd10Dir};
}

// An empty dir returns empty before listing, since QDir("") would list the current directory
// instead.
QString findIcd10Registry(const QString& dir)
{
    if (dir.isEmpty())
        return {};
    QStringList files = QDir(dir).entryList({QStringLiteral("*.csv")}, QDir::Files);
    if (files.isEmpty())
        return {};
    // Numeric collation orders digit runs by value, so "reg_10.csv" sorts after "reg_9.csv", and
    // the last file is the highest version.
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(files.begin(), files.end(), numeric);
    return QDir(dir).filePath(files.last());
}

// The first line that is neither blank nor a comment names the columns and prepares a single
// INSERT. Every later line must have exactly that many fields. Column names are trimmed and
// double-quoted; the table name is inserted unquoted.
int loadSeedTable(SqliteFile& db, const QString& table, const QString& tsvPath)
{
    const QStringList lines = QString::fromUtf8(readFileOrThrow(tsvPath)).split(u'\n');
    QStringList columns;
    int rows = 0;
    std::unique_ptr<Statement> insert;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        // Dropping a trailing CR makes CRLF files load like LF files.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // The '#' test runs on the untrimmed line, so an indented '#' is read as data.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // split keeps empty fields: "a", tab, tab, "b" gives three fields, and the middle one is
        // stored as NULL.
        const QStringList fields = line.split(u'\t');
        if (!insert) {
            columns = fields;
            QStringList quoted, marks;
            for (const QString& c : columns) {
                quoted << u'"' + c.trimmed() + u'"';
                marks << QStringLiteral("?");
            }
            insert = std::make_unique<Statement>(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                          .arg(table, quoted.join(u','), marks.join(u',')));
            continue;
        }
        // The line number counts every line of the file, including blank and comment lines.
        // Because the caller runs inside a transaction, the throw also undoes rows already
        // inserted.
        if (fields.size() != columns.size())
            throw std::runtime_error(QStringLiteral("%1, строка %2: полей %3, а нужно %4")
                                         .arg(tsvPath).arg(n + 1).arg(fields.size()).arg(columns.size())
                                         .toStdString());
        for (int i = 0; i < fields.size(); ++i)
            insert->bind(i + 1, textOrNull(unescapeSeedField(fields.at(i))));
        insert->run();
        ++rows;
    }
    // Counts data rows only; the header line is not included.
    return rows;
}

// readOldRows must run before replaceChaptersAndBlocks, which deletes the cl3 rows it reads.
Icd10Import importIcd10(SqliteFile& db, const core::Icd10Tree& tree)
{
    RegistryTitles registryTitles;
    QHash<QString, int> registryBlock;
    // A code missing from registryBlock is not in force: `keep` reads the default 0 as "place it
    // by blockForOrphan".
    for (const core::Icd10Code& c : tree.codes) {
        registryTitles.inForce.insert(c.code, c.title);
        registryBlock.insert(c.code, c.block);
    }
    for (const core::Icd10Code& c : tree.withdrawnCodes)
        registryTitles.withdrawn.insert(c.code, c.title);
    QHash<QString, OldRowsOfCode> old = readOldRows(db, registryTitles);
    replaceChaptersAndBlocks(db, tree);

    Icd10Import result{int(tree.chapters.size()), int(tree.blocks.size()), int(tree.codes.size()),
                       tree.withdrawn};
    Statement code(db, QStringLiteral("INSERT INTO cl3 (nmb2, c1, c2, comment) VALUES (?, ?, ?, ?)"));
    // Writes an old row back. A code in force goes to the registry's block; any other code goes to
    // blockForOrphan's choice. Every non-empty comment adds to commentsKept, and orphansKept
    // counts only those whose code is not in force.
    const auto keep = [&](const OldRow& row, bool own) {
        const int block = registryBlock.value(row.code, 0);
        code.bind(1, block ? block : blockForOrphan(tree, row.code, row.blockRange)).bind(2, row.code)
            .bind(3, row.title).bind(4, textOrNull(row.comment)).run();
        result.ownRowsKept += own ? 1 : 0;
        if (!row.comment.isEmpty()) {
            ++result.commentsKept;
            result.orphansKept += block ? 0 : 1;
        }
    };
    // Each code in force gets the registry's title and block and only the comment of its old
    // registry row. A code new to the registry has none, so its comment is NULL.
    for (const core::Icd10Code& c : tree.codes) {
        const QString comment = old.value(c.code).registry.value_or(OldRow()).comment;
        result.commentsKept += comment.isEmpty() ? 0 : 1;
        code.bind(1, c.block).bind(2, c.code).bind(3, c.title).bind(4, textOrNull(comment)).run();
    }
    // A note the physician wrote is never dropped, even when its code left the registry, and a
    // code the registry never listed is one the physician added: it stays too. Only a code the
    // registry withdraws goes, unless it carries a note. A row the physician added to a code
    // stays whole, with the physician's name of the disease.
    QStringList codes = old.keys();
    // Sorting writes the kept rows in a fixed code order. It runs after every registry row, which
    // keeps the rule readOldRows relies on at the next load: a code's first stored row is the
    // registry's.
    std::sort(codes.begin(), codes.end());
    for (const QString& c : codes) {
        // The key comes from old.keys(), so operator[] never inserts a new entry here.
        const OldRowsOfCode& rows = old[c];
        const bool inForce = registryTitles.inForce.contains(c);
        const bool own = !inForce && !registryTitles.withdrawn.contains(c);
        // The registry row of a code in force was already written above, so it is skipped here.
        // Example: withdrawn "X99" whose row carries a note is kept in a block chosen by
        // blockForOrphan and adds one to orphansKept; without a note it is dropped.
        if (!inForce && rows.registry && (own || !rows.registry->comment.isEmpty()))
            keep(*rows.registry, own);
        // Physician-added rows are always kept, whether their code is in force, withdrawn or
        // unknown.
        for (const OldRow& added : rows.added)
            keep(added, true);
    }
    return result;
}

// Refuses when more than half of the chapters held are missing from the file. Example: 28 held and
// 15 missing gives 30 > 28, refused; 14 missing gives 28, accepted. An empty icd110 is never
// refused. The throw comes before any DELETE, so nothing is changed.
void importIcd11(SqliteFile& db, const core::Icd11Tabulation& tabulation, bool force)
{
    QSet<QString> chapters;
    for (const core::Icd11Chapter& c : tabulation.chapters)
        chapters.insert(c.chapterNo);
    const QStringList held = column(db, QStringLiteral("SELECT chapterno FROM icd110"));
    const qsizetype lost = std::count_if(held.begin(), held.end(), [&](const QString& c) { return !chapters.contains(c); });
    if (lost * 2 > held.size() && !force)
        throw std::runtime_error(QStringLiteral("В файле глав МКБ-11 %1, а в базе %2, и %3 из них в файле нет: похоже, "
                                                "файл неполный. База не изменена; чтобы всё же заменить классификацию, "
                                                "повторите команду с --force")
                                     .arg(tabulation.chapters.size()).arg(held.size()).arg(lost).toStdString());
    // Only after the check are all four tables emptied and refilled from the tabulation.
    for (const char* table : {"icd110", "icd111", "icd112", "icd113"})
        db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    Statement chapter(db, QStringLiteral("INSERT INTO icd110 (chapterno, title) VALUES (?, ?)"));
    for (const core::Icd11Chapter& c : tabulation.chapters)
        chapter.bind(1, c.chapterNo).bind(2, c.title).run();
    Statement block(db, QStringLiteral("INSERT INTO icd111 (chapterno, blockid, title) VALUES (?, ?, ?)"));
    for (const core::Icd11Block& b : tabulation.blocks)
        block.bind(1, b.chapterNo).bind(2, b.blockId).bind(3, b.title).run();
    // Codes stay '' rather than NULL: the search matches them with "code like '%...%'".
    Statement entry(db, QStringLiteral("INSERT INTO icd112 (grouping1, code, title) VALUES (?, ?, ?)"));
    for (const core::Icd11Entry& e : tabulation.entries)
        entry.bind(1, e.grouping1).bind(2, e.code.isNull() ? QStringLiteral("") : e.code).bind(3, e.title).run();
    Statement all(db, QStringLiteral("INSERT INTO icd113 (code, title) VALUES (?, ?)"));
    // Categories fill icd113, with the code bound as parsed.
    for (const core::Icd11Entry& e : tabulation.categories)
        all.bind(1, e.code).bind(2, e.title).run();
}

// Table order follows sqlite_master's rowid.
QList<std::pair<QString, qint64>> tableCounts(SqliteFile& db)
{
    QStringList tables;
    // The search index's tables hold no rows of their own.
    Statement list(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE '%\\_fts%' "
                                      "ESCAPE '\\' ORDER BY rowid"));
    while (list.next())
        tables << list.text(0);
    QList<std::pair<QString, qint64>> counts;
    for (const QString& t : tables) {
        // The name is double-quoted so the query still parses if a table name needs quoting.
        Statement count(db, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t));
        // count(*) always yields exactly one row, so next() is not checked.
        count.next();
        counts.append({t, count.integer(0)});
    }
    return counts;
}

QStringList createDatabase(const QString& path, const BuildSources& sources)
{
    if (QFileInfo::exists(path))
        throw std::runtime_error(QStringLiteral("Файл %1 уже есть, он не изменён").arg(path).toStdString());
    // The build goes into path + ".part", and any stale .part left from an earlier run is removed
    // first.
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QStringList log;
    try {
        SqliteFile db(part, true);
        // Skips waiting for the disk on each write; the file is only renamed into place after the
        // whole build returns.
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // One transaction covers every load, so a throw anywhere rolls everything back before the
        // catch below removes the file.
        inTransaction(db, [&] {
            db.exec(QString::fromUtf8(readFileOrThrow(sources.schemaFile)));
            // Seed files load in name order; completeBaseName strips only the last suffix, so
            // "a.b.tsv" fills table "a.b".
            const QStringList seeds = QDir(sources.seedDir).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
            for (const QString& seed : seeds)
                loadSeedTable(db, QFileInfo(seed).completeBaseName(), QDir(sources.seedDir).filePath(seed));
            // A database without the full classification is never made silently.
            const QString registry = findIcd10Registry(sources.icd10Dir);
            if (registry.isEmpty())
                throw std::runtime_error(QStringLiteral("В папке %1 нет файла реестра МКБ-10 (.csv)")
                                             .arg(QDir::toNativeSeparators(sources.icd10Dir)).toStdString());
            // The registry is parsed from the highest-version .csv found by findIcd10Registry.
            const Icd10Import r = importIcd10(db, core::ParseIcd10Registry(readFileOrThrow(registry)));
            log << QStringLiteral("МКБ-10 из %1: классов %2, блоков %3, кодов %4, пропущено исключённых %5")
                       .arg(QFileInfo(registry).fileName()).arg(r.chapters).arg(r.blocks).arg(r.codes)
                       .arg(r.withdrawn);
            importIcd11(db, core::ParseIcd11Tabulation(
                                readFileOrThrow(QDir(sources.seedDir).filePath(QLatin1String(kIcd11Seed)))));
            // The indexes, history and statistics are built last, after all data are in.
            data::patientsearch::buildIndexes(db.handle());
            data::fulltext::buildIndex(db.handle());
            data::history::install(db.handle());
            data::statsummary::build(db.handle());
        });
        // Counts are taken after COMMIT but still inside the try, so a failure here also removes
        // the .part file.
        for (const auto& [table, count] : tableCounts(db))
            log << QStringLiteral("%1: %2").arg(table).arg(count);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // QFile::rename does not overwrite, so it fails if something appeared at `path` during the
    // build.
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw std::runtime_error(QStringLiteral("Не удалось создать файл %1").arg(path).toStdString());
    }
    return log;
}

}  // namespace dbtools
