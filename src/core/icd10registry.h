#pragma once
#include "core/importtext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace core {

// The Russian ICD-10 registry, folded onto the program's three levels: chapters, blocks that
// hold codes, codes. Grouping blocks (e.g. C00-C97 > C00-C75 > C00-C14) are dropped and their
// innermost blocks hang directly under the chapter, so every block in the list holds codes.
struct Icd10Chapter {
    int number = 0;   // 1..22, the list order
    QString roman;    // "IX"
    QString title;
    QString range;    // "I00-I99", from the first and last block of the chapter
};

struct Icd10Block {
    int chapter = 0;  // Icd10Chapter::number
    int number = 0;   // 1..N over the whole registry, in code order
    QString range;    // "I10-I15"
    QString title;
};

struct Icd10Code {
    int block = 0;    // Icd10Block::number
    QString code;     // "I48.0"
    QString title;
};

struct Icd10Tree {
    QList<Icd10Chapter> chapters;
    QList<Icd10Block> blocks;
    QList<Icd10Code> codes;  // codes in force only, ordered by block, then code
    int withdrawn = 0;       // rows skipped because the registry marks them withdrawn
    QList<Icd10Code> withdrawnCodes;  // the codes (not blocks) among them, block 0
    TextEncoding encoding = TextEncoding::Utf8;  // of the file read
};

// One line of a delimited text file; "..." quoting with "" for a quote inside.
QStringList SplitDelimitedLine(const QString& line, QChar separator);

// Parses the registry's ';'-separated text, UTF-8 or Windows-1251 (header line first, columns
// found by name).
// Throws std::runtime_error with a Russian message naming the line on malformed input.
Icd10Tree ParseIcd10Registry(const QByteArray& text);

}  // namespace core
