#pragma once
#include <QList>
#include <QString>

namespace core {

// One piece of a text compared word by word with another: the words and the spaces after them,
// marked when the other text does not have them there.
struct DiffPiece {
    QString text;
    bool changed = false;
};

struct WordDiff {
    QList<DiffPiece> before;  // the older text, its removed or replaced words marked
    QList<DiffPiece> after;   // the newer text, its added or replacing words marked
};

// Compares two texts word by word (a word is a run of non-space characters; the spaces travel
// with the word before them). Common starts and ends are matched first; a middle too long to
// compare word by word within a bounded amount of work is marked whole.
WordDiff diffWords(const QString& before, const QString& after);

}  // namespace core
