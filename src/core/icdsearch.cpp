#include "core/icdsearch.h"

#include "core/textutil.h"

#include <QStringMatcher>

#include <algorithm>
#include <optional>

namespace core {

QString containsPattern(const QString& typed)
{
    return QLatin1Char('%') + typed + QLatin1Char('%');
}

QString cleanedIcdTitle(const QString& title)
{
    return DeleteAll(title, QStringLiteral("-")).trimmed();
}

namespace {

// Reads the code points of UTF-16 text.
struct Utf16Text {
    QStringView text;
    qsizetype size() const { return text.size(); }
    char32_t at(qsizetype& i) const
    {
        const char16_t c = text[i++].unicode();
        if (QChar::isHighSurrogate(c) && i < text.size() && QChar::isLowSurrogate(text[i].unicode()))
            return QChar::surrogateToUcs4(c, text[i++].unicode());
        return c;
    }
};

// Greedy matching with one back-track point, the last "%" seen: enough for LIKE, whose only
// repetition is "%", and linear for the usual "%words%".
template <class Text>
bool like(const std::u32string& pattern, const Text& text)
{
    std::size_t p = 0;
    std::size_t starP = std::u32string::npos;
    qsizetype t = 0;
    qsizetype starT = 0;
    const std::size_t pn = pattern.size();
    const qsizetype tn = text.size();
    while (t < tn) {
        if (p < pn && pattern[p] == U'%') {
            starP = ++p;
            starT = t;
            continue;
        }
        qsizetype after = t;
        const char32_t c = text.at(after);
        if (p < pn && (pattern[p] == U'_' || pattern[p] == foldCase(c))) {
            ++p;
            t = after;
            continue;
        }
        if (starP == std::u32string::npos)
            return false;
        p = starP;
        text.at(starT);  // the "%" takes one more character
        t = starT;
    }
    while (p < pn && pattern[p] == U'%')
        ++p;
    return p == pn;
}

}  // namespace

std::u32string foldedPattern(QStringView pattern)
{
    std::u32string folded;
    folded.reserve(std::size_t(pattern.size()));
    const Utf16Text text{pattern};
    for (qsizetype i = 0; i < text.size();)
        folded.push_back(foldCase(text.at(i)));
    return folded;
}

bool likeMatches(const std::u32string& pattern, QStringView text) { return like(pattern, Utf16Text{text}); }

void EntityList::clear()
{
    ids_.clear();
    codes_.clear();
    titles_.clear();
    allTitles_.clear();
    titleStarts_.clear();
}

void EntityList::reserve(qsizetype count)
{
    ids_.reserve(count);
    codes_.reserve(count);
    titles_.reserve(count);
    titleStarts_.reserve(count);
}

namespace {

// The text with every character folded, kept so a search folds only its pattern. Characters
// beyond the first plane stay as they are (no alphabet of the classification has them).
QString foldedText(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        if (!c.isSurrogate())
            c = QChar(char16_t(foldCase(c.unicode())));
    }
    return folded;
}

// The piece between "%...%" when the pattern is only that, so a plain substring search serves.
std::optional<QString> plainPiece(const QString& pattern)
{
    if (pattern.size() < 2 || !pattern.startsWith(QLatin1Char('%')) || !pattern.endsWith(QLatin1Char('%')))
        return std::nullopt;
    const QString piece = pattern.mid(1, pattern.size() - 2);
    if (piece.contains(QLatin1Char('%')) || piece.contains(QLatin1Char('_')))
        return std::nullopt;
    return foldedText(piece);
}

bool matches(const QString& folded, const std::optional<QString>& piece, const std::u32string& pattern)
{
    return piece ? folded.contains(*piece) : likeMatches(pattern, folded);
}

}  // namespace

void EntityList::add(qint64 id, const QString& code, const QString& title)
{
    ids_.append(id);
    codes_.append(code.isNull() ? QString() : foldedText(code));
    titles_.append(title.isNull() ? QString() : foldedText(title));
    titleStarts_.append(allTitles_.size());
    allTitles_ += titles_.last();
    allTitles_ += QChar(0);
}

QList<qint64> EntityList::find(const QString& titlePattern, const QString& codePattern) const
{
    const std::u32string title = foldedPattern(titlePattern);
    const std::u32string code = foldedPattern(codePattern);
    const std::optional<QString> titlePiece = plainPiece(titlePattern);
    const std::optional<QString> codePiece = plainPiece(codePattern);
    // A missing title or code matches no pattern, as NULL never is LIKE anything.
    auto codeMatches = [&](qsizetype i) { return !codes_[i].isNull() && matches(codes_[i], codePiece, code); };
    QList<qint64> found;
    if (titlePiece && !titlePiece->isEmpty()) {
        const QStringMatcher piece(*titlePiece);
        for (qsizetype at = piece.indexIn(allTitles_, 0); at >= 0;) {
            const auto next = std::upper_bound(titleStarts_.cbegin(), titleStarts_.cend(), at);
            const qsizetype i = (next - titleStarts_.cbegin()) - 1;
            if (!titles_[i].isNull() && codeMatches(i))
                found.append(ids_[i]);
            if (next == titleStarts_.cend())
                break;
            at = piece.indexIn(allTitles_, *next);  // the rest of this title is not needed
        }
        return found;
    }
    for (qsizetype i = 0; i < ids_.size(); ++i) {
        if (!titles_[i].isNull() && matches(titles_[i], titlePiece, title) && codeMatches(i))
            found.append(ids_[i]);
    }
    return found;
}

}  // namespace core
