/*
 * Takes a SELECT apart just enough to rewrite it. topLevelWords scans the text outside quotes,
 * comments and parentheses and records each word with its offset. parseSelect turns those offsets
 * into a SelectShape marking the select list, FROM, WHERE, ORDER BY, LIMIT and the tail.
 * withCondition and withSelectList splice new text in at those offsets. withCondition wraps a
 * statement in an outer SELECT when it is not simple (compound, a second top-level SELECT, no
 * top-level FROM, or an unbalanced scan) or when it has a LIMIT. quoteIdentifier doubles the
 * double quotes inside a name.
 */
#include "data/sqltext.h"

#include <QList>

namespace data {

namespace {

// upper is the word in upper case for keyword tests; pos is its offset in the statement.
struct Word {
    QString upper;
    int pos;
};

// Top-level words of the statement; returns false on an unterminated quote or comment.
bool topLevelWords(const QString& s, QList<Word>& words, bool& numberAfterOrder)
{
    // depth counts open parentheses; words inside them, such as a subquery's FROM, are not
    // recorded.
    int depth = 0;
    const int n = int(s.size());
    int i = 0;
    numberAfterOrder = false;
    // A doubled closing character is an escaped quote, as in 'it''s'; brackets have no escape, so
    // [a]]b] ends at the first ].
    auto skipQuoted = [&](QChar close) {
        ++i;
        while (i < n) {
            if (s[i] == close) {
                if (i + 1 < n && s[i + 1] == close && close != QLatin1Char(']')) {
                    i += 2;
                    continue;
                }
                ++i;
                return true;
            }
            ++i;
        }
        return false;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            if (!skipQuoted(c))
                return false;
        } else if (c == QLatin1Char('[')) {
            if (!skipQuoted(QLatin1Char(']')))
                return false;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // A -- comment runs to the end of the line, or to the end of the text when no newline
            // follows.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                return false;
            i = end + 2;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('$')))
                ++i;
            if (depth == 0)
                words.append({s.mid(start, i - start).toUpper(), start});
        } else if (c.isDigit()) {
            const int start = i;
            // A number runs on through letters and dots, so 1.5e3 or 0x1F is one token and never
            // read as a word.
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('.')))
                ++i;
            // Only a number right after ORDER BY sets the flag, as in ORDER BY 2; in ORDER BY
            // name, 2 the last word is NAME.
            if (depth == 0 && words.size() >= 2 && words.last().upper == QLatin1String("BY")
                && words[words.size() - 2].upper == QLatin1String("ORDER"))
                numberAfterOrder = true;
            Q_UNUSED(start);
        } else {
            ++i;
        }
    }
    // More ')' than '(', or the reverse, fails as well.
    return depth == 0;
}

// Keywords that open the tail of a SELECT, after its WHERE.
bool isTailKeyword(const QString& w)
{
    return w == QLatin1String("GROUP") || w == QLatin1String("HAVING") || w == QLatin1String("ORDER")
        || w == QLatin1String("LIMIT") || w == QLatin1String("WINDOW");
}

}  // namespace

QString SelectShape::singleTable() const
{
    const QString from = fromClause();
    // Empty unless the clause is FROM followed only by letters, digits and _: "FROM visit" gives
    // "visit", while "FROM visit v" and "FROM a.b" give empty.
    if (!from.startsWith(QLatin1String("from"), Qt::CaseInsensitive))
        return {};
    const QString source = from.mid(4).trimmed();
    for (const QChar c : source) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return {};
    }
    return source;
}

SelectShape parseSelect(const QString& sql)
{
    SelectShape shape;
    QString body = sql.trimmed();
    // "SELECT 1;;" becomes "SELECT 1".
    while (body.endsWith(QLatin1Char(';')))
        body = body.left(body.size() - 1).trimmed();
    shape.body = body;

    QList<Word> words;
    bool numberAfterOrder = false;
    if (!topLevelWords(body, words, numberAfterOrder) || words.isEmpty() || words.first().upper != QLatin1String("SELECT"))
        return shape;

    // +6 is the length of SELECT. In "SELECT a, b FROM t" the list begins at 6 and ends at FROM,
    // offset 12.
    shape.listBegin = words.first().pos + 6;
    // tailBegin stays at the end when there is no GROUP, HAVING, ORDER, LIMIT or WINDOW.
    shape.tailBegin = int(body.size());
    for (int k = 1; k < words.size(); ++k) {
        const Word& w = words[k];
        if (w.upper == QLatin1String("UNION") || w.upper == QLatin1String("INTERSECT")
            || w.upper == QLatin1String("EXCEPT") || w.upper == QLatin1String("SELECT"))
            return shape;
        // DISTINCT or ALL counts only as the second word, and moves the start of the list past it.
        if (k == 1 && (w.upper == QLatin1String("DISTINCT") || w.upper == QLatin1String("ALL"))) {
            shape.distinct = w.upper == QLatin1String("DISTINCT");
            shape.listBegin = w.pos + int(w.upper.size());
        } else if (w.upper == QLatin1String("FROM") && shape.listEnd < 0) {
            shape.listEnd = w.pos;
        } else if (w.upper == QLatin1String("WHERE") && shape.whereBegin < 0 && shape.tailBegin == int(body.size())) {
            shape.whereBegin = w.pos;
        } else if (isTailKeyword(w.upper)) {
            if (shape.tailBegin == int(body.size()))
                shape.tailBegin = w.pos;
            if (w.upper == QLatin1String("GROUP") || w.upper == QLatin1String("HAVING"))
                shape.grouped = true;
            if (w.upper == QLatin1String("ORDER") && shape.orderBegin < 0)
                shape.orderBegin = w.pos;
            if (w.upper == QLatin1String("LIMIT") && shape.limitBegin < 0)
                shape.limitBegin = w.pos;
        }
    }
    // No top-level FROM leaves the shape not simple.
    if (shape.listEnd < 0)
        return shape;
    shape.fromEnd = shape.whereBegin >= 0 ? shape.whereBegin : shape.tailBegin;
    shape.positionalOrder = numberAfterOrder;
    shape.simple = true;
    return shape;
}

QString withCondition(const SelectShape& shape, const QString& condition, const QString& orderWhenNone)
{
    // A LIMIT counts the rows of the whole statement, so it is narrowed from the outside.
    if (!shape.simple || shape.limitBegin >= 0) {
        // "SELECT a FROM t LIMIT 5" with x=1 becomes "SELECT * FROM (SELECT a FROM t LIMIT 5)
        // WHERE x=1", which filters those 5 rows.
        QString wrapped = QStringLiteral("SELECT * FROM (%1) WHERE %2").arg(shape.body, condition);
        return wrapped;
    }
    const QString& b = shape.body;
    QString head;
    if (shape.whereBegin >= 0) {
        // +5 skips WHERE. The old condition goes in parentheses so an OR in it cannot bind to the
        // new AND: "WHERE a OR b" becomes "WHERE ( a OR b) AND cond".
        const int condBegin = shape.whereBegin + 5;
        head = b.left(condBegin) + QStringLiteral(" (") + b.mid(condBegin, shape.tailBegin - condBegin)
             + QStringLiteral(") AND ") + condition + QLatin1Char(' ');
    } else {
        // With no WHERE, the condition goes in before the tail: "SELECT a FROM t ORDER BY a"
        // becomes "SELECT a FROM t WHERE cond ORDER BY a".
        head = b.left(shape.tailBegin) + QStringLiteral(" WHERE ") + condition + QLatin1Char(' ');
    }
    QString tail = b.mid(shape.tailBegin);
    // The default order is added only when the statement has none of its own.
    if (shape.orderBegin < 0 && !orderWhenNone.isEmpty()) {
        const QString order = QStringLiteral("ORDER BY ") + orderWhenNone + QLatin1Char(' ');
        if (shape.limitBegin >= 0)
            tail.insert(shape.limitBegin - shape.tailBegin, order);
        else
            tail += QLatin1Char(' ') + order;
    }
    return head + tail;
}

QString withSelectList(const SelectShape& shape, const QString& list)
{
    const QString& b = shape.body;
    // Replaces the text between listBegin and listEnd: "SELECT DISTINCT a FROM t" with count(*)
    // becomes "SELECT DISTINCT count(*) FROM t", keeping DISTINCT.
    return b.left(shape.listBegin) + QLatin1Char(' ') + list + QLatin1Char(' ') + b.mid(shape.listEnd);
}

QString quoteIdentifier(const QString& name)
{
    QString escaped = name;
    // A name such as my"col becomes "my""col".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

}  // namespace data
