#pragma once
#include <QString>

namespace data {

// Where the top-level clauses of one SELECT statement sit, so the data layer can narrow a
// query (add a condition, select the row id) without a full SQL parser. Quotes, comments and
// parentheses are skipped; anything it does not understand leaves `simple` false.
struct SelectShape {
    bool simple = false;    // one plain SELECT: no UNION/INTERSECT/EXCEPT, no WITH
    bool distinct = false;
    bool grouped = false;   // GROUP BY or HAVING
    bool positionalOrder = false;  // ORDER BY 2 - its meaning depends on the select list
    QString body;           // the text without a trailing semicolon
    int listBegin = -1;     // select list [listBegin, listEnd)
    int listEnd = -1;
    int fromEnd = -1;       // end of the FROM clause (WHERE or tail begins here)
    int whereBegin = -1;    // position of WHERE, or -1
    int tailBegin = -1;     // first of GROUP/HAVING/ORDER/LIMIT/WINDOW, or body length
    int orderBegin = -1;
    int limitBegin = -1;

    QString selectList() const { return body.mid(listBegin, listEnd - listBegin).trimmed(); }
    QString fromClause() const { return body.mid(listEnd, fromEnd - listEnd).trimmed(); }  // "FROM x"
    // The FROM source when it is one plain table name, else empty.
    QString singleTable() const;
};

SelectShape parseSelect(const QString& sql);

// The statement with `condition` AND-ed to its WHERE clause and, when `orderWhenNone` is given
// and the statement has no ORDER BY, that ordering added. Statements it cannot narrow in place
// (compound, with LIMIT) are wrapped: SELECT * FROM (statement) WHERE condition.
QString withCondition(const SelectShape& shape, const QString& condition, const QString& orderWhenNone = {});
// The statement with its select list replaced.
QString withSelectList(const SelectShape& shape, const QString& list);

QString quoteIdentifier(const QString& name);

}  // namespace data
