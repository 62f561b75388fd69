/*
 * Decides in memory whether one row's stored texts match a full-text expression the way the FTS5
 * tables would, so rows found by a cheaper expression with long starts cut to three letters can be
 * sifted. forExpression checks the tables' tokenizer settings, makes a unicode61 tokenizer with
 * the same arguments and parses the expression into phrases of terms, giving nullptr for anything
 * it cannot model. matches() folds each column through a per-code-point table, probed once from
 * unicode61, into blank-separated words split by a column break. It then rejects rows lacking any
 * searched word as a byte substring and checks phrases word by word within a column. Text with a
 * code point the table does not cover is split by unicode61 itself, and the per-phrase counts feed
 * rarestPair().
 */
#include "data/fulltextmatch.h"

#include "data/dberror.h"
#include "data/fulltexttokens.h"
#include "data/sqlitequery.h"

#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <mutex>

namespace data::fulltext {

namespace {

// What the index tables are made with; a file whose tables differ is searched by FTS5 alone.
const char* const kTokenizerArgs[] = {"remove_diacritics", "2"};
// Text looked for in each table's CREATE statement; both clauses must appear for the matcher to be
// used.
const QString kTokenizeClause = QStringLiteral("tokenize='unicode61 remove_diacritics 2'");
const QString kPrefixClause = QStringLiteral("prefix='2 3'");
// The longest start that has a prefix index of its own.
constexpr int kIndexedStart = 3;

const QString kContext = QStringLiteral("Поиск по тексту");


// True only when both tables' statements carry both clauses; a missing table leaves the count
// below two.
bool tablesAsExpected(sqlite3* db)
{
    SqliteQuery query(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name IN ('fdata_fts', 'fmain_fts')"), kContext);
    int tables = 0;
    while (query.step()) {
        if (!query.text(0).contains(kTokenizeClause) || !query.text(0).contains(kPrefixClause))
            return false;
        ++tables;
    }
    return tables == 2;
}

// Letters in a UTF-8 word: bytes that do not continue a character.
int letters(const std::string& word)
{
    // Counts lead bytes only, so "гол" (six bytes) gives 3.
    return int(std::count_if(word.begin(), word.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The scan stops at the lead byte of letter count+1, so "головн" with count 3 gives "гол"; a
// shorter word comes back whole.
std::string firstLetters(const std::string& word, int count)
{
    std::size_t end = 0;
    for (int seen = 0; end < word.size(); ++end) {
        if ((static_cast<unsigned char>(word[end]) & 0xC0) != 0x80 && seen++ == count)
            break;
    }
    return word.substr(0, end);
}

// Encodes code points below 0x10000 only, which covers every code point of the fold ranges.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The next code point of `text` from `at` (moved past it); anything but a well-formed character
// of up to three bytes gives 0x10FFFF, which no fold covers.
char32_t nextCodePoint(std::string_view text, std::size_t& at)
{
    // Expects `at` below the text's size; a four-byte lead or a stray continuation byte moves `at`
    // by one byte only.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continues = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char lead = byte(at++);
    if (lead < 0x80)
        return lead;
    if ((lead & 0xE0) == 0xC0 && continues(at))
        return char32_t((lead & 0x1F) << 6 | (byte(at++) & 0x3F));
    if ((lead & 0xF0) == 0xE0 && continues(at) && continues(at + 1)) {
        const char32_t c = char32_t((lead & 0x0F) << 12 | (byte(at) & 0x3F) << 6 | (byte(at + 1) & 0x3F));
        at += 2;
        return c;
    }
    return 0x10FFFF;
}

// Tokenizer callback: appends each token's bytes to the vector given as context, ignoring flags
// and offsets.
int keepWord(void* context, int, const char* word, int size, int, int)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(word, std::size_t(size));
    return SQLITE_OK;
}

}  // namespace

// unicode61 made with the index tables' arguments.
struct RowMatcher::Tokenizer {
    fts5_tokenizer methods{};
    Fts5Tokenizer* instance = nullptr;

    // Only an instance xCreate made is deleted, so a failed creation leaves nothing to free.
    ~Tokenizer()
    {
        if (instance)
            methods.xDelete(instance);
    }
    std::vector<std::string> words(const std::string& text, int flags)
    {
        std::vector<std::string> out;
        // Query mode for searched words, document mode for texts and probes; any tokenizer error
        // becomes DbError.
        const int rc = methods.xTokenize(instance, &out, flags, text.data(), int(text.size()), &keepWord);
        if (rc != SQLITE_OK)
            throw DbError(kContext + QStringLiteral(": текст не разделён на слова"), rc);
        return out;
    }
};

std::unique_ptr<RowMatcher> RowMatcher::forExpression(sqlite3* db, const QString& expression)
{
    // Any step that cannot reproduce the index's splitting gives nullptr, and the caller then
    // searches with FTS5 alone.
    fts5_api* api = findFts5Api(db);
    if (!api || !tablesAsExpected(db))
        return nullptr;
    auto tokenizer = std::make_unique<Tokenizer>();
    void* context = nullptr;
    if (api->xFindTokenizer(api, "unicode61", &context, &tokenizer->methods) != SQLITE_OK)
        return nullptr;
    // Copied because xCreate takes const char**, to which the const array does not convert.
    const char* args[] = {kTokenizerArgs[0], kTokenizerArgs[1]};
    if (tokenizer->methods.xCreate(context, args, 2, &tokenizer->instance) != SQLITE_OK)
        return nullptr;

    // Phrases are separated by blanks, their terms by " + "; a term is a quoted word with "*"
    // after it when it matches by its start.
    std::vector<Phrase> phrases;
    bool joined = false;
    // Example: `"боль" + "головн"*` gives one phrase of two terms; `"острая" "боль"` gives two
    // phrases.
    for (const QString& piece : expression.split(u' ', Qt::SkipEmptyParts)) {
        if (piece == QStringLiteral("+")) {
            joined = true;
            continue;
        }
        const bool prefix = piece.endsWith(u'*');
        const QString quoted = prefix ? piece.chopped(1) : piece;
        // At least a quote, one character and a quote; an operator or a bare word is not modelled.
        if (quoted.size() < 3 || !quoted.startsWith(u'"') || !quoted.endsWith(u'"'))
            return nullptr;
        std::vector<std::string> words = tokenizer->words(quoted.mid(1, quoted.size() - 2).toStdString(), FTS5_TOKENIZE_QUERY);
        // A quoted piece that unicode61 splits into several words, or none, is not modelled.
        if (words.size() != 1)
            return nullptr;
        // A "+" before any term still opens a new phrase.
        if (!joined || phrases.empty())
            phrases.emplace_back();
        phrases.back().push_back({std::move(words.front()), prefix});
        joined = false;
    }
    // Without a prefix term longer than kIndexedStart the candidates would equal the expression,
    // so sifting gains nothing.
    const bool anyLongStart = std::any_of(phrases.begin(), phrases.end(), [](const Phrase& p) {
        return std::any_of(p.begin(), p.end(), [](const Term& t) { return t.prefix && letters(t.word) > kIndexedStart; });
    });
    if (!anyLongStart)
        return nullptr;
    return std::unique_ptr<RowMatcher>(new RowMatcher(std::move(tokenizer), std::move(phrases)));
}

// fold_ can be built from *tokenizer_ here because tokenizer_ is declared, and so initialized,
// before it.
RowMatcher::RowMatcher(std::unique_ptr<Tokenizer> tokenizer, std::vector<Phrase> phrases)
    : tokenizer_(std::move(tokenizer)), phrases_(std::move(phrases)), fold_(foldTable(*tokenizer_)),
      present_(phrases_.size(), 0)
{
    QStringList parts;
    for (const Phrase& phrase : phrases_) {
        parts << expressionOf(phrase, true);
        // Searchers look for the whole term word, not the cut start, so a row holding only the
        // three letters is rejected early.
        std::vector<Searcher>& searchers = searchers_.emplace_back();
        for (const Term& t : phrase)
            searchers.emplace_back(t.word.begin(), t.word.end());
    }
    // Phrases joined by blanks, which FTS5 reads as all required.
    candidates_ = parts.join(u' ');
}

QString RowMatcher::expressionOf(const Phrase& phrase, bool cut)
{
    QStringList terms;
    for (const Term& t : phrase) {
        // Example: "головн"* becomes "гол"*; exact terms and starts of three letters or fewer stay
        // whole.
        const bool shorten = cut && t.prefix && letters(t.word) > kIndexedStart;
        const std::string word = shorten ? firstLetters(t.word, kIndexedStart) : t.word;
        // Index words hold no quote; doubled all the same, as FTS5 reads them.
        terms << u'"' + QString::fromStdString(word).replace(u'"', QStringLiteral("\"\"")) + u'"'
                     + (t.prefix ? QStringLiteral("*") : QString());
    }
    return terms.join(QStringLiteral(" + "));
}

QString RowMatcher::rarestPair() const
{
    // With two phrases the pair would be the whole expression.
    if (phrases_.size() < 3)
        return {};
    std::vector<std::size_t> order(phrases_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so among equal counts the earlier phrase comes first; the pair is written uncut, as
    // strict as the expression.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return present_[a] < present_[b]; });
    return expressionOf(phrases_[order[0]], false) + u' ' + expressionOf(phrases_[order[1]], false);
}

RowMatcher::~RowMatcher() = default;

namespace {

// The code points the fold table covers, one range after the other.
struct Range {
    char32_t from, to;
};
constexpr Range kFoldedRanges[] = {{0, 0x530}, {0x2000, 0x2200}};

}  // namespace

const std::vector<RowMatcher::Fold>& RowMatcher::foldTable(Tokenizer& tokenizer)
{
    // Built on the first call from the tokenizer passed then; later calls reuse it.
    static std::once_flag made;
    static std::vector<Fold> table;
    std::call_once(made, [&] {
        std::string probe;
        for (const Range& range : kFoldedRanges) {
            // Pushed in range order, so an entry's index is the code point's offset within the
            // ranges laid end to end, as foldOf computes.
            for (char32_t c = range.from; c < range.to; ++c) {
                // Between two letters: two words for a separator, one for a letter of a word
                // (whose fold lies between them), so a letter unicode61 drops (a diacritic) is
                // told from a separator.
                probe.assign(1, 'a');
                appendUtf8(probe, c);
                probe += 'a';
                const std::vector<std::string> words = tokenizer.words(probe, FTS5_TOKENIZE_DOCUMENT);
                Fold f{{}, 0, false};
                // Two lone "a" words: c is a separator (a comma, say), stored known with no bytes.
                if (words.size() == 2 && words[0] == "a" && words[1] == "a") {
                    f.known = true;
                } else if (words.size() == 1 && words[0].size() > 2 && words[0].size() - 2 <= sizeof(f.bytes)
                           && words[0].front() == 'a' && words[0].back() == 'a') {
                    // One word with one to four bytes between the "a"s: c is a letter folded to
                    // those bytes, e.g. "A" gives "aaa" and stores "a"; a dropped letter leaves
                    // "aa" and stays unknown.
                    f.known = true;
                    f.size = std::uint8_t(words[0].size() - 2);
                    std::copy(words[0].begin() + 1, words[0].end() - 1, f.bytes);
                }
                table.push_back(f);
            }
        }
        // The triggers index "ё" as "е" before unicode61 sees it.
        table[U'ё'] = table[U'е'];
        table[U'Ё'] = table[U'Е'];
    });
    return table;
}

const RowMatcher::Fold* RowMatcher::foldOf(const std::vector<Fold>& table, char32_t c)
{
    // The first range starts at 0, so its code points index the table directly.
    if (c < kFoldedRanges[0].to)
        return &table[c];  // nearly every code point of a Russian text
    std::size_t offset = 0;
    for (const Range& range : kFoldedRanges) {
        if (c >= range.from && c < range.to)
            return &table[offset + (c - range.from)];
        // Each later range follows the entries of those before it; a code point outside all of
        // them gives nullptr.
        offset += range.to - range.from;
    }
    return nullptr;
}

bool RowMatcher::fold(const std::vector<std::string_view>& texts)
{
    std::size_t size = 0;
    for (const std::string_view t : texts)
        size += t.size() + 1;
    // A code point takes at least one input byte and folds to at most four, and each text adds one
    // break, so writes stay within this size.
    folded_.resize(size * sizeof(Fold::bytes));
    char* out = folded_.data();
    for (const std::string_view t : texts) {
        for (std::size_t at = 0; at < t.size();) {
            const Fold* known = foldOf(fold_, nextCodePoint(t, at));
            // folded_ is left partly filled; matches() then splits word by word instead.
            if (!known || !known->known)
                return false;
            const Fold& f = *known;
            // Runs of separators give runs of blanks, which the word split skips.
            if (f.size == 0)
                *out++ = ' ';
            for (std::uint8_t i = 0; i < f.size; ++i)
                *out++ = f.bytes[i];
        }
        *out++ = kColumnBreak;
    }
    folded_.resize(std::size_t(out - folded_.data()));
    return true;
}

template <typename Word>
bool RowMatcher::phraseIn(const Phrase& phrase, const std::vector<Word>& words)
{
    const auto matchesTerm = [](const Term& t, std::string_view word) {
        // A prefix term matches by leading bytes: "гол"* matches "голова"; an exact term needs
        // equal words.
        return t.prefix ? word.substr(0, t.word.size()) == t.word : word == t.word;
    };
    // A phrase of n terms needs n consecutive words, tried at every start.
    for (std::size_t at = 0; at + phrase.size() <= words.size(); ++at) {
        bool all = true;
        for (std::size_t i = 0; all && i < phrase.size(); ++i)
            all = matchesTerm(phrase[i], words[at + i]);
        if (all)
            return true;
    }
    return false;
}

bool RowMatcher::matchesFolded()
{
    // Most candidates lack a searched word altogether.
    bool all = true;
    // Every phrase is checked even after one fails, so present_ stays comparable for rarestPair().
    for (std::size_t p = 0; p < phrases_.size(); ++p) {
        const bool present = std::all_of(searchers_[p].begin(), searchers_[p].end(), [this](const Searcher& searcher) {
            // A byte substring anywhere, across words and columns: a cheap necessary test,
            // confirmed word by word below.
            return std::search(folded_.cbegin(), folded_.cend(), searcher) != folded_.cend();
        });
        present_[p] += present ? 1 : 0;
        all = all && present;
    }
    if (!all)
        return false;
    std::vector<bool> found(phrases_.size(), false);
    std::size_t at = 0;
    while (at < folded_.size()) {
        // One column's words.
        words_.clear();
        // words_ views point into folded_, which stays unchanged until the next fold.
        while (at < folded_.size() && folded_[at] != kColumnBreak) {
            if (folded_[at] == ' ') {
                ++at;
                continue;
            }
            const std::size_t start = at;
            while (at < folded_.size() && folded_[at] != ' ' && folded_[at] != kColumnBreak)
                ++at;
            words_.emplace_back(folded_.data() + start, at - start);
        }
        ++at;
        // A phrase must lie within one column, but different phrases may lie in different columns.
        for (std::size_t p = 0; p < phrases_.size(); ++p)
            found[p] = found[p] || phraseIn(phrases_[p], words_);
    }
    return std::all_of(found.begin(), found.end(), [](bool f) { return f; });
}

bool RowMatcher::matchesWordByWord(const std::vector<std::string_view>& texts) const
{
    // Each column as the triggers index it ("ё" folded).
    std::vector<std::vector<std::string>> columns;
    for (const std::string_view t : texts) {
        std::string text(t);
        // Tokenized without the fold table; present_ is not counted on this path.
        foldYo(text);
        columns.push_back(tokenizer_->words(text, FTS5_TOKENIZE_DOCUMENT));
    }
    return std::all_of(phrases_.begin(), phrases_.end(), [&](const Phrase& p) {
        return std::any_of(columns.begin(), columns.end(), [&](const std::vector<std::string>& words) { return phraseIn(p, words); });
    });
}

bool RowMatcher::matches(const std::vector<std::string_view>& texts)
{
    // The fold table when every code point is covered, otherwise unicode61 on each column.
    return fold(texts) ? matchesFolded() : matchesWordByWord(texts);
}

}  // namespace data::fulltext
