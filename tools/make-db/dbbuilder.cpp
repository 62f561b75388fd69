#include "dbbuilder.h"

#include "core/icd10registry.h"
#include "core/icd11tabulation.h"
#include "data/changehistory.h"
#include "data/fulltextindex.h"
#include "data/patientsearchindex.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace dbtools {

namespace {

const char* const kIcd11Seed = "icd11.txt";

QString unescapeSeedField(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const QChar e = field.at(++i);
        out += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
    }
    return out;
}

struct OldComment {
    QString title;
    QString blockRange;
    QString comment;
};

// The rows of cl3 by code; duplicates of one code get their distinct comments joined.
QHash<QString, OldComment> readOldCodes(SqliteFile& db)
{
    QHash<QString, OldComment> byCode;
    Statement select(db, QStringLiteral(
        "SELECT cl3.c1, cl3.c2, coalesce(cl3.comment, ''), cl2.b1 FROM cl3 LEFT JOIN cl2 ON cl2.nmb2 = cl3.nmb2 "
        "ORDER BY cl3.rowid"));
    while (select.next()) {
        const QString code = select.text(0).trimmed();
        const QString comment = select.text(2).trimmed().isEmpty() ? QString() : select.text(2);
        if (!byCode.contains(code)) {
            byCode.insert(code, {select.text(1), select.text(3), comment});
            continue;
        }
        OldComment& old = byCode[code];
        if (old.comment.isEmpty())
            old = {select.text(1), select.text(3), comment};
        else if (!comment.isEmpty() && !old.comment.split(u'\n').contains(comment))
            old.comment += u'\n' + comment;
    }
    return byCode;
}

bool rangeCovers(const QString& range, const QString& code)
{
    const QString head = code.left(3);
    return range.section(u'-', 0, 0) <= head && head <= range.section(u'-', -1);
}

// The block a code gone from the registry is kept in: its old block if that range is still
// there, else the block whose range covers it, else the nearest block before it.
int blockForOrphan(const core::Icd10Tree& tree, const QString& code, const QString& oldRange)
{
    const core::Icd10Block* before = nullptr;
    for (const core::Icd10Block& b : tree.blocks) {
        if (b.range == oldRange)
            return b.number;
    }
    for (const core::Icd10Block& b : tree.blocks) {
        if (rangeCovers(b.range, code))
            return b.number;
        if (b.range.left(3) <= code.left(3) && (!before || before->range < b.range))
            before = &b;
    }
    return before ? before->number : tree.blocks.value(0).number;
}

QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

}  // namespace

QByteArray readFileOrThrow(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

BuildSources sourcesIn(const QString& resourcesDbDir, const QString& icd10Dir)
{
    const QDir dir(resourcesDbDir);
    return {dir.filePath(QStringLiteral("schema.sql")), dir.filePath(QStringLiteral("seed")), icd10Dir,
            dir.filePath(QStringLiteral("icd10-subset"))};
}

QString findIcd10Registry(const QString& dir)
{
    if (dir.isEmpty())
        return {};
    QStringList files = QDir(dir).entryList({QStringLiteral("*.csv")}, QDir::Files);
    if (files.isEmpty())
        return {};
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(files.begin(), files.end(), numeric);
    return QDir(dir).filePath(files.last());
}

int loadSeedTable(SqliteFile& db, const QString& table, const QString& tsvPath)
{
    const QStringList lines = QString::fromUtf8(readFileOrThrow(tsvPath)).split(u'\n');
    QStringList columns;
    int rows = 0;
    std::unique_ptr<Statement> insert;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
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
        if (fields.size() != columns.size())
            throw std::runtime_error(QStringLiteral("%1, строка %2: полей %3, а нужно %4")
                                         .arg(tsvPath).arg(n + 1).arg(fields.size()).arg(columns.size())
                                         .toStdString());
        for (int i = 0; i < fields.size(); ++i)
            insert->bind(i + 1, textOrNull(unescapeSeedField(fields.at(i))));
        insert->run();
        ++rows;
    }
    return rows;
}

Icd10Import importIcd10(SqliteFile& db, const core::Icd10Tree& tree)
{
    QHash<QString, OldComment> comments = readOldCodes(db);
    for (const char* table : {"cl3", "cl2", "cl1"})
        db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    Statement chapter(db, QStringLiteral("INSERT INTO cl1 (nmb1, a1, a2, a3) VALUES (?, ?, ?, ?)"));
    for (const core::Icd10Chapter& c : tree.chapters)
        chapter.bind(1, c.number).bind(2, c.roman).bind(3, c.title).bind(4, c.range).run();
    Statement block(db, QStringLiteral("INSERT INTO cl2 (nmb1, nmb2, b1, b2) VALUES (?, ?, ?, ?)"));
    for (const core::Icd10Block& b : tree.blocks)
        block.bind(1, b.chapter).bind(2, b.number).bind(3, b.range).bind(4, b.title).run();

    Icd10Import result{int(tree.chapters.size()), int(tree.blocks.size()), int(tree.codes.size()),
                       tree.withdrawn, 0, 0};
    Statement code(db, QStringLiteral("INSERT INTO cl3 (nmb2, c1, c2, comment) VALUES (?, ?, ?, ?)"));
    for (const core::Icd10Code& c : tree.codes) {
        const OldComment old = comments.take(c.code);
        result.commentsKept += old.comment.isEmpty() ? 0 : 1;
        code.bind(1, c.block).bind(2, c.code).bind(3, c.title).bind(4, textOrNull(old.comment)).run();
    }
    // A note the physician wrote is never dropped, even when its code left the registry, and a
    // code the registry never listed is one the physician added: it stays too. Only a code the
    // registry withdraws goes, unless it carries a note.
    const QSet<QString> withdrawn(tree.withdrawnCodes.cbegin(), tree.withdrawnCodes.cend());
    QStringList gone = comments.keys();
    std::sort(gone.begin(), gone.end());
    for (const QString& c : gone) {
        const OldComment& old = comments[c];
        const bool own = !withdrawn.contains(c);
        if (old.comment.isEmpty() && !own)
            continue;
        code.bind(1, blockForOrphan(tree, c, old.blockRange)).bind(2, c).bind(3, old.title)
            .bind(4, textOrNull(old.comment)).run();
        if (own)
            ++result.ownCodesKept;
        if (!old.comment.isEmpty()) {
            ++result.orphansKept;
            ++result.commentsKept;
        }
    }
    return result;
}

void importIcd11(SqliteFile& db, const core::Icd11Tabulation& tabulation)
{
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
    for (const core::Icd11Entry& e : tabulation.categories)
        all.bind(1, e.code).bind(2, e.title).run();
}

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
        Statement count(db, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t));
        count.next();
        counts.append({t, count.integer(0)});
    }
    return counts;
}

QStringList createDatabase(const QString& path, const BuildSources& sources)
{
    if (QFileInfo::exists(path))
        throw std::runtime_error(QStringLiteral("Файл %1 уже есть, он не изменён").arg(path).toStdString());
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    QStringList log;
    try {
        SqliteFile db(part, true);
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        inTransaction(db, [&] {
            db.exec(QString::fromUtf8(readFileOrThrow(sources.schemaFile)));
            const QStringList seeds = QDir(sources.seedDir).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
            for (const QString& seed : seeds)
                loadSeedTable(db, QFileInfo(seed).completeBaseName(), QDir(sources.seedDir).filePath(seed));
            const QString registry = findIcd10Registry(sources.icd10Dir);
            if (registry.isEmpty()) {
                for (const char* table : {"cl1", "cl2", "cl3"}) {
                    const QString name = QLatin1String(table);
                    loadSeedTable(db, name, QDir(sources.icd10Subset).filePath(name + QStringLiteral(".tsv")));
                }
                log << QStringLiteral("МКБ-10: реестра нет, загружен встроенный набор");
            } else {
                const Icd10Import r = importIcd10(db, core::ParseIcd10Registry(readFileOrThrow(registry)));
                log << QStringLiteral("МКБ-10 из %1: классов %2, блоков %3, кодов %4, пропущено исключённых %5")
                           .arg(QFileInfo(registry).fileName()).arg(r.chapters).arg(r.blocks).arg(r.codes)
                           .arg(r.withdrawn);
            }
            importIcd11(db, core::ParseIcd11Tabulation(
                                readFileOrThrow(QDir(sources.seedDir).filePath(QLatin1String(kIcd11Seed)))));
            data::patientsearch::buildIndexes(db.handle());
            data::fulltext::buildIndex(db.handle());
            data::history::install(db.handle());
        });
        for (const auto& [table, count] : tableCounts(db))
            log << QStringLiteral("%1: %2").arg(table).arg(count);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw std::runtime_error(QStringLiteral("Не удалось создать файл %1").arg(path).toStdString());
    }
    return log;
}

}  // namespace dbtools
