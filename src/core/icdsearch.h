#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>

namespace core {

// The LIKE pattern of one search field: the typed text anywhere ("%" + text + "%"). The text
// goes in as typed, so "%" and "_" keep their wildcard meaning; an empty field matches all.
QString containsPattern(const QString& typed);

// The title of an ICD-11 entity as it is copied: every "-" gone (the depth dashes and those
// inside words alike), blanks at both ends trimmed.
QString cleanedIcdTitle(const QString& title);

// One character folded for a case-blind comparison, for every alphabet (SQLite's own LIKE
// folds Latin letters only, and the titles are Russian).
inline char32_t foldCase(char32_t c)
{
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') ? c - 32 : c;
    if (c >= 0x430 && c <= 0x44F)  // а..я
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)  // ѐ..џ, ё among them
        return c - 0x50;
    if (c >= 0x400 && c <= 0x42F)
        return c;
    return QChar::toUpper(c);
}

// A LIKE pattern as code points with letter case folded, so a search folds it once rather
// than once per row.
std::u32string foldedPattern(QStringView pattern);

// SQLite's LIKE (no ESCAPE): "%" matches any run of characters, "_" exactly one, everything else
// itself with letter case ignored in every alphabet.
bool likeMatches(const std::u32string& foldedPattern, QStringView text);

// The ICD-11 entities held in memory by their row ids, so a search compares titles in every
// alphabet's letter case without a pass of the database over each one.
class EntityList {
public:
    void clear();
    void reserve(qsizetype count);
    void add(qint64 id, const QString& code, const QString& title);
    qsizetype size() const { return ids_.size(); }
    // The ids, in the order added, of the entities whose title and code match the LIKE patterns.
    QList<qint64> find(const QString& titlePattern, const QString& codePattern) const;

private:
    QList<qint64> ids_;
    QStringList codes_;
    QStringList titles_;
    // The folded titles one after another, each ended by a NUL that no pattern holds, so a
    // plain piece is sought in one pass over them all instead of once per title.
    QString allTitles_;
    QList<qsizetype> titleStarts_;
};

}  // namespace core
