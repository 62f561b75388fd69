#include "core/worddiff.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace core {

namespace {

// The middle parts compared word by word hold at most this many word pairs: 4M cells of the
// comparison table are a few megabytes and milliseconds; beyond that the middle is marked whole.
constexpr qsizetype kMaxCells = 4 * 1024 * 1024;

// Words with the white space that follows each, so joining them gives the text back.
QStringList splitWords(const QString& text)
{
    QStringList words;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && !text.at(end).isSpace())
            ++end;
        while (end < n && text.at(end).isSpace())
            ++end;
        words << text.mid(start, end - start);
        start = end;
    }
    return words;
}

// Words compare without the spaces after them: a new line after a word is no change of it.
bool sameWord(const QString& a, const QString& b) { return a.trimmed() == b.trimmed(); }

void append(QList<DiffPiece>& pieces, const QString& text, bool changed)
{
    if (!pieces.isEmpty() && pieces.last().changed == changed)
        pieces.last().text += text;
    else
        pieces.append({text, changed});
}

// Marks the longest common sequence of a[from..] and b[from..] up to the ends given as unchanged.
void diffMiddle(const QStringList& a, const QStringList& b, qsizetype aFrom, qsizetype aTo, qsizetype bFrom,
                qsizetype bTo, WordDiff& out)
{
    const qsizetype n = aTo - aFrom;
    const qsizetype m = bTo - bFrom;
    if (n == 0 || m == 0 || n * m > kMaxCells) {
        for (qsizetype i = aFrom; i < aTo; ++i)
            append(out.before, a[i], true);
        for (qsizetype j = bFrom; j < bTo; ++j)
            append(out.after, b[j], true);
        return;
    }
    // lcs[i][j]: the longest common sequence of a[aFrom+i..] and b[bFrom+j..].
    std::vector<quint32> lcs(std::size_t((n + 1) * (m + 1)), 0);
    const auto at = [m](qsizetype i, qsizetype j) { return std::size_t(i * (m + 1) + j); };
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j) {
            lcs[at(i, j)] = sameWord(a[aFrom + i], b[bFrom + j]) ? lcs[at(i + 1, j + 1)] + 1
                                                                  : std::max(lcs[at(i + 1, j)], lcs[at(i, j + 1)]);
        }
    }
    qsizetype i = 0, j = 0;
    while (i < n && j < m) {
        if (sameWord(a[aFrom + i], b[bFrom + j])) {
            append(out.before, a[aFrom + i++], false);
            append(out.after, b[bFrom + j++], false);
        } else if (lcs[at(i + 1, j)] >= lcs[at(i, j + 1)]) {
            append(out.before, a[aFrom + i++], true);
        } else {
            append(out.after, b[bFrom + j++], true);
        }
    }
    for (; i < n; ++i)
        append(out.before, a[aFrom + i], true);
    for (; j < m; ++j)
        append(out.after, b[bFrom + j], true);
}

}  // namespace

WordDiff diffWords(const QString& before, const QString& after)
{
    const QStringList a = splitWords(before);
    const QStringList b = splitWords(after);
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && sameWord(a[head], b[head]))
        ++head;
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && sameWord(a[a.size() - 1 - tail], b[b.size() - 1 - tail]))
        ++tail;
    WordDiff out;
    for (qsizetype i = 0; i < head; ++i) {
        append(out.before, a[i], false);
        append(out.after, b[i], false);
    }
    diffMiddle(a, b, head, a.size() - tail, head, b.size() - tail, out);
    for (qsizetype k = tail; k > 0; --k) {
        append(out.before, a[a.size() - k], false);
        append(out.after, b[b.size() - k], false);
    }
    return out;
}

}  // namespace core
