/*
 * Reads a memo's raw text and brings it to a new text by replacing only the differing middle.
 */
#include "widgets/memotext.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace widgets {

QString memoText(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

bool updateChangedPart(QTextDocument& document, const QString& text)
{
    const QString shown = memoText(document);
    if (shown == text)
        return true;
    // head counts the common prefix; tail counts the common suffix within what remains, so the two
    // never overlap.
    const qsizetype shortest = std::min(shown.size(), text.size());
    qsizetype head = 0;
    while (head < shortest && shown.at(head) == text.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shortest - head && shown.at(shown.size() - 1 - tail) == text.at(text.size() - 1 - tail))
        ++tail;
    // Example: shown "abcd", text "abXd" gives head 2, tail 1; 3 ≥ 2, so only "c" becomes "X".
    // Less than half in common counts as a different text.
    if (shown.isEmpty() || head + tail < shortest / 2)
        return false;
    QTextCursor cursor(&document);
    cursor.setPosition(int(head));
    cursor.setPosition(int(shown.size() - tail), QTextCursor::KeepAnchor);
    cursor.insertText(text.mid(head, text.size() - head - tail));
    document.clearUndoRedoStacks();  // as after setPlainText: nothing of it is the reader's to undo
    return true;
}

}  // namespace widgets
