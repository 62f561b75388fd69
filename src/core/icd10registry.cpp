/*
 * Turns the registry's bytes into an Icd10Tree in three stages: decodeImportText yields the text,
 * readRows splits it into Row records using the header's named columns, and Folder checks the
 * parent links and folds the rows onto chapters, innermost blocks and codes. A row's kind follows
 * from its shape: no parent makes it a chapter, a dash in its code makes it a block, and anything
 * else is a code. Folder keeps a reference to the rows list, so it must not outlive that list.
 * Every malformed input ends in fail, which throws with the file line.
 */
#include "core/icd10registry.h"

#include "core/importtext.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace core {

// Walks the line once and toggles the quoted state on '"'. Inside quotes the separator is plain
// text and a doubled quote yields one quote. The quote characters themselves are dropped. For
// example, a;"b;""c";d gives a, b;"c and d. The last field is always appended, so n separators
// give n+1 fields and an empty line gives one empty field.
QStringList SplitDelimitedLine(const QString& line, QChar separator)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != u'"')
                field += c;
            else if (i + 1 < line.size() && line.at(i + 1) == u'"')
                field += line.at(++i);
            else
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == separator) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

namespace {

struct Row {
    QString id;
    QString code;
    QString title;
    QString parent;
    bool inForce = true;
    int line = 0;
};

[[noreturn]] void fail(int line, const QString& what)
{
    throw std::runtime_error(
        QStringLiteral("Реестр МКБ-10, строка %1: %2").arg(line).arg(what).toStdString());
}

// A block's code is a range such as I10-I15; a code such as I48.0 has no dash.
bool isBlockCode(const QString& code) { return code.contains(u'-'); }

QList<Row> readRows(const QString& all)
{
    const QStringList lines = all.split(u'\n');
    // Trimming drops a trailing '\r', so CRLF files read the same as LF files; each data line is
    // trimmed at 93 for the same reason.
    const QStringList header = SplitDelimitedLine(lines.value(0).trimmed(), u';');
    auto column = [&](const char* name) {
        const qsizetype at = header.indexOf(QLatin1String(name));
        if (at < 0)
            fail(1, QStringLiteral("нет столбца %1").arg(QLatin1String(name)));
        return at;
    };
    const qsizetype cId = column("ID"), cCode = column("MKB_CODE"), cName = column("MKB_NAME"),
                    cParent = column("ID_PARENT"), cActual = column("ACTUAL");
    QList<Row> rows;
    for (int n = 1; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList f = SplitDelimitedLine(line, u';');
        // Extra trailing fields are allowed; only too few fields fail.
        if (f.size() < header.size())
            fail(n + 1, QStringLiteral("полей %1, а нужно %2").arg(f.size()).arg(header.size()));
        Row r{f.at(cId).trimmed(), f.at(cCode).trimmed(), f.at(cName).trimmed(),
              f.at(cParent).trimmed(), f.at(cActual).trimmed() != u"0", n + 1};
        if (r.id.isEmpty() || r.code.isEmpty())
            fail(n + 1, QStringLiteral("пустой ID или код"));
        rows << r;
    }
    if (rows.isEmpty())
        fail(1, QStringLiteral("нет ни одной записи"));
    return rows;
}

class Folder {
public:
    // The first pass indexes ids and rejects duplicates. The second pass needs the full index,
    // because a parent may appear later in the file. It also marks every block that is the parent
    // of another block.
    explicit Folder(const QList<Row>& rows) : rows_(rows)
    {
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            if (byId_.contains(rows_[i].id))
                fail(rows_[i].line, QStringLiteral("ID %1 повторяется").arg(rows_[i].id));
            byId_.insert(rows_[i].id, i);
        }
        for (const Row& r : rows_) {
            if (!r.parent.isEmpty() && !byId_.contains(r.parent))
                fail(r.line, QStringLiteral("нет родительской записи %1").arg(r.parent));
            if (!r.parent.isEmpty() && isBlockCode(r.code))
                blocksWithSubBlocks_.insert(r.parent);
        }
    }

    // Chapters are numbered in the file order of the parentless rows. Innermost in-force blocks
    // are sorted and numbered, then each code is hung on its nearest block ancestor.
    Icd10Tree fold()
    {
        Icd10Tree tree;
        QHash<QString, int> chapterOf;  // chapter row id -> number
        for (const Row& r : rows_) {
            if (r.parent.isEmpty()) {
                tree.chapters.append({int(tree.chapters.size()) + 1, r.code, r.title, {}});
                // Right after the append, the list size equals the new chapter's number.
                chapterOf.insert(r.id, tree.chapters.size());
            }
        }
        // Innermost blocks: the ones without sub-blocks; they alone hold codes.
        QList<std::pair<QString, Icd10Block>> leafBlocks;
        for (const Row& r : rows_) {
            if (r.parent.isEmpty() || !isBlockCode(r.code) || blocksWithSubBlocks_.contains(r.id))
                continue;
            if (!r.inForce) {
                ++tree.withdrawn;
                continue;
            }
            // The block number stays 0 until the sort has fixed the order.
            leafBlocks.append({r.id, {chapterOf.value(rootOf(r).id), 0, r.code, r.title}});
        }
        // Ranges are compared as strings, so "I10-I15" comes before "I20-I25". The stable sort
        // keeps file order when keys are equal.
        std::stable_sort(leafBlocks.begin(), leafBlocks.end(), [](const auto& a, const auto& b) {
            return std::pair(a.second.chapter, a.second.range) < std::pair(b.second.chapter, b.second.range);
        });
        QHash<QString, int> blockNumber;
        for (auto& [id, block] : leafBlocks) {
            block.number = int(tree.blocks.size()) + 1;
            blockNumber.insert(id, block.number);
            tree.blocks << block;
        }
        for (const Row& r : rows_) {
            if (r.parent.isEmpty() || isBlockCode(r.code))
                continue;
            // A withdrawn block or code above this row also withdraws it. Withdrawn grouping
            // blocks are not counted, only innermost blocks and codes.
            if (!r.inForce || !inForceUpwards(r)) {
                ++tree.withdrawn;
                tree.withdrawnCodes.append({0, r.code, r.title});
                continue;
            }
            const Row& block = blockOf(r);
            // blockOf stops at the first block ancestor, or at the chapter if there is none. Both
            // a chapter and a grouping block are missing from blockNumber, so a code directly
            // under either of them fails.
            if (!blockNumber.contains(block.id))
                fail(r.line, QStringLiteral("код %1 вне раздела").arg(r.code));
            tree.codes.append({blockNumber.value(block.id), r.code, r.title});
        }
        // Within a block, codes are ordered by string comparison.
        std::stable_sort(tree.codes.begin(), tree.codes.end(), [](const Icd10Code& a, const Icd10Code& b) {
            return std::pair(a.block, a.code) < std::pair(b.block, b.code);
        });
        setChapterRanges(tree);
        return tree;
    }

private:
    const Row& parentOf(const Row& r, int& steps) const
    {
        // More than 32 parent steps is treated as a cycle. The constructor has already checked
        // that every parent exists, so the lookup always finds a row.
        if (++steps > 32)
            fail(r.line, QStringLiteral("ссылки на родителей образуют цикл"));
        return rows_.at(byId_.value(r.parent));
    }

    const Row& rootOf(const Row& r) const
    {
        const Row* at = &r;
        int steps = 0;
        while (!at->parent.isEmpty())
            at = &parentOf(*at, steps);
        return *at;
    }

    const Row& blockOf(const Row& r) const
    {
        const Row* at = &r;
        int steps = 0;
        while (!at->parent.isEmpty() && !isBlockCode(at->code))
            at = &parentOf(*at, steps);
        return *at;
    }

    // A code under a withdrawn code is gone with it.
    bool inForceUpwards(const Row& r) const
    {
        const Row* at = &r;
        int steps = 0;
        // The chapter row's own inForce flag is never checked; the loop stops at the parentless
        // row.
        while (!at->parent.isEmpty()) {
            if (!at->inForce)
                return false;
            at = &parentOf(*at, steps);
        }
        return true;
    }

    // From each block range this takes the part before the first '-' and the part after the last
    // one, and keeps the string minimum and maximum. For example, I00-I02 and I95-I99 give
    // I00-I99. A chapter with no blocks gets an empty range.
    static void setChapterRanges(Icd10Tree& tree)
    {
        for (Icd10Chapter& chapter : tree.chapters) {
            QString first, last;
            for (const Icd10Block& b : tree.blocks) {
                if (b.chapter != chapter.number)
                    continue;
                const QString from = b.range.section(u'-', 0, 0), to = b.range.section(u'-', -1);
                if (first.isEmpty() || from < first)
                    first = from;
                if (to > last)
                    last = to;
            }
            chapter.range = first.isEmpty() ? QString() : first + u'-' + last;
        }
    }

    // A reference to the caller's rows, which must outlive the Folder.
    const QList<Row>& rows_;
    QHash<QString, qsizetype> byId_;
    QSet<QString> blocksWithSubBlocks_;
};

}  // namespace

Icd10Tree ParseIcd10Registry(const QByteArray& text)
{
    const ImportedText decoded = decodeImportText(text, QStringLiteral("Реестр МКБ-10"));
    const QList<Row> rows = readRows(decoded.text);
    Icd10Tree tree = Folder(rows).fold();
    tree.encoding = decoded.encoding;
    return tree;
}

}  // namespace core
