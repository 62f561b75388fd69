#pragma once
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct Fts5Tokenizer;

namespace data::fulltext {

// A search's words checked against one row's own texts, exactly as the index would match them:
// the same unicode61 words, "ё" folded the same way, a term matching a word by its start when it
// ends in "*", a phrase's words one after the other in one column.
//
// FTS5 reads every word a long start (four letters or more) begins before it returns the first
// row, which costs as much as all the hits. The prefix indexes of two and three letters are read
// lazily instead, newest row first; the rows they give (every hit among them) are sifted here,
// so a page of hits costs about the rows looked at, not the size of the practice.
class RowMatcher {
public:
    // For an expression as core::fullTextExpression writes it; nullptr when FTS5 alone is as
    // quick (no start longer than a prefix index) or the expression holds something this class
    // does not model (a quoted piece that is not one word). Throws DbError.
    static std::unique_ptr<RowMatcher> forExpression(sqlite3* db, const QString& expression);
    ~RowMatcher();
    RowMatcher(const RowMatcher&) = delete;
    RowMatcher& operator=(const RowMatcher&) = delete;

    // The same expression with every long start cut to three letters: it matches every row the
    // expression matches, and a few more.
    const QString& candidates() const { return candidates_; }
    // Whether a row whose indexed columns hold `texts` (as stored, UTF-8) matches the expression.
    bool matches(const std::vector<std::string_view>& texts);
    // Of three phrases or more, the two found least often in the candidates so far, as an
    // expression: when no row holds both, none holds them all, and the index tells that
    // without reading the lists of the other words. Empty for fewer phrases.
    QString rarestPair() const;

private:
    struct Term {
        std::string word;  // as the index keeps it
        bool prefix;
    };
    using Phrase = std::vector<Term>;
    struct Tokenizer;

    // What unicode61 makes of one code point: the bytes of its word, none for a separator.
    struct Fold {
        char bytes[4];
        std::uint8_t size;
        bool known;  // false: the code point is not covered; such a text is checked word by word
    };

    RowMatcher(std::unique_ptr<Tokenizer> tokenizer, std::vector<Phrase> phrases);
    // `cut`: long starts cut to the letters of the prefix index.
    static QString expressionOf(const Phrase& phrase, bool cut);
    // Folds the texts into folded_, columns split by kColumnBreak; false when a code point is not
    // covered by the table.
    bool fold(const std::vector<std::string_view>& texts);
    bool matchesFolded();
    bool matchesWordByWord(const std::vector<std::string_view>& texts) const;
    template <typename Word>
    static bool phraseIn(const Phrase& phrase, const std::vector<Word>& words);

    std::unique_ptr<Tokenizer> tokenizer_;
    std::vector<Phrase> phrases_;
    QString candidates_;
    // Code points as unicode61 folds them, each on its own (Latin, Cyrillic, punctuation): a
    // text of such code points folds to its very words, one blank apart, without being split
    // word by word. Made once: unicode61 is the same for every file.
    static const std::vector<Fold>& foldTable(Tokenizer& tokenizer);
    static const Fold* foldOf(const std::vector<Fold>& table, char32_t c);
    static constexpr char kColumnBreak = '\x01';  // a separator: never part of a word
    const std::vector<Fold>& fold_;
    std::string folded_;
    std::vector<std::string_view> words_;
    std::vector<int> present_;  // per phrase: candidates whose folded texts hold all its words
    // Per phrase, per term: a search for its word in the folded text. Russian letters all start
    // with one of two bytes, so a search that looks at the first byte first is slow.
    using Searcher = std::boyer_moore_horspool_searcher<std::string::const_iterator>;
    std::vector<std::vector<Searcher>> searchers_;
};

}  // namespace data::fulltext
