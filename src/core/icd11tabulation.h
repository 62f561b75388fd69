#pragma once
#include "core/importtext.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace core {

// The WHO ICD-11 simple tabulation (tab-separated text, header line first; columns found by
// name: Code, BlockId, Title, ClassKind, DepthInKind, ChapterNo, Grouping1..), folded onto the
// program's lists: chapters, top-level blocks of a chapter, the entries of a top-level block
// (its sub-blocks and categories, titles keeping their "- " depth marks) and all categories.
struct Icd11Chapter {
    QString chapterNo;  // "01" .. "26", "V", "X"
    QString title;
};

struct Icd11Block {
    QString chapterNo;
    QString blockId;    // "BlockL1-1A0"
    QString title;      // without depth marks
};

struct Icd11Entry {
    QString grouping1;  // blockId of the top-level block that holds the entry
    QString code;       // empty for a sub-block
    QString title;      // as in the file, with its depth marks
};

struct Icd11Tabulation {
    QList<Icd11Chapter> chapters;
    QList<Icd11Block> blocks;
    QList<Icd11Entry> entries;     // sub-blocks and categories, in file order
    QList<Icd11Entry> categories;  // every coded entry (grouping1 as above), for searching
    TextEncoding encoding = TextEncoding::Utf8;  // of the file read
};

// Number of leading "-" depth marks of a title ("- - Cholera" is 2).
int Icd11TitleDepth(const QString& title);
// The title without its leading depth marks and blanks.
QString Icd11PlainTitle(const QString& title);

// Blockid under which categories lying directly in a chapter (no block) are listed.
QString Icd11ChapterBlockId(const QString& chapterNo);

// Reads UTF-8 or Windows-1251 text. Throws std::runtime_error with a Russian message naming the
// line on malformed input, also on a last line cut short.
Icd11Tabulation ParseIcd11Tabulation(const QByteArray& text);

}  // namespace core
