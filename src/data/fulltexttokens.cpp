/*
 * Lets FTS5 index rows with words split beforehand, possibly on another thread, instead of
 * splitting them while it writes. WordPreparation puts a ReplayingTokenizer on the connection in
 * place of unicode61. prepare folds "ё" and splits each text with a private real unicode61. A
 * Replay then installs those rows on the wrapper for as long as it lives. Each document tokenize
 * call compares its text with the next prepared text, in row and column order, and replays the
 * stored words when they match or asks the real unicode61 when they do not. The rows must
 * therefore be inserted in the order they were prepared.
 */
#include "data/fulltexttokens.h"

#include "data/dberror.h"

#include <QString>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace data::fulltext {

// Uses FTS5's lookup: the fts5() SQL function writes its API pointer into a pointer bound with the
// type "fts5_api_ptr". When prepare fails, as it does without that function, api stays nullptr;
// finalizing a null statement does nothing.
fts5_api* findFts5Api(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &query, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(query, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(query);
    }
    sqlite3_finalize(query);
    return api;
}

namespace {

constexpr const char* kTokenizerName = "unicode61";

[[noreturn]] void fail(const QString& reason, int code = SQLITE_ERROR)
{
    throw DbError(QStringLiteral("Индекс поиска: ") + reason, code);
}

fts5_api* fts5Api(sqlite3* db)
{
    fts5_api* api = findFts5Api(db);
    if (!api)
        fail(QStringLiteral("SQLite собран без FTS5"));
    return api;
}

// The pointers point into `strings` and are valid only while it lives unchanged.
std::vector<const char*> cStrings(const std::vector<std::string>& strings)
{
    std::vector<const char*> out;
    out.reserve(strings.size());
    for (const std::string& s : strings)
        out.push_back(s.c_str());
    return out;
}

// Every argument is followed by a NUL byte, so the key tells argument lists apart: {"ab"} gives
// "ab\0" while {"a","b"} gives "a\0b\0".
std::string joined(const char* const* args, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out.append(args[i]).push_back('\0');
    return out;
}

// xTokenize callback for prepare: the word's bytes go onto the end of wordBytes and its size,
// offsets and flags into words, so replay can walk wordBytes by size.
int recordWord(void* context, int flags, const char* word, int size, int start, int end)
{
    auto* text = static_cast<PreparedText*>(context);
    text->wordBytes.append(word, std::size_t(size));
    text->words.push_back({size, start, end, flags});
    return SQLITE_OK;
}

}  // namespace

namespace {

// Reads p[1], so callers pass only positions before the last byte. Bitwise & and | keep the test
// free of branches, which is what lets the block scan run many bytes at a time.
bool yoAt(const unsigned char* p) { return ((p[0] == 0xD1) & (p[1] == 0x91)) | ((p[0] == 0xD0) & (p[1] == 0x81)); }

}  // namespace

void foldYo(std::string& utf8)
{
    auto* bytes = reinterpret_cast<unsigned char*>(utf8.data());
    // Every position that can start a two-byte pair; 0 for texts shorter than two bytes, so the
    // loop never runs.
    const std::size_t pairs = utf8.size() < 2 ? 0 : utf8.size() - 1;
    // "ё" is rare in typed text: a block is looked at byte by byte only when it holds one, and
    // the test over a whole block is one the compiler does many bytes at a time.
    constexpr std::size_t kBlock = 64;
    for (std::size_t start = 0; start < pairs; start += kBlock) {
        const std::size_t count = std::min(kBlock, pairs - start);
        const unsigned char* block = bytes + start;
        bool any = false;
        if (count == kBlock) {
            for (std::size_t i = 0; i < kBlock; ++i)
                any |= yoAt(block + i);
        } else {
            for (std::size_t i = 0; i < count; ++i)
                any |= yoAt(block + i);
        }
        if (!any)
            continue;
        // A folded pair starts with D0 B5 or D0 95: its second byte never starts another one.
        for (std::size_t i = start; i < start + count; ++i) {
            if (yoAt(bytes + i)) {
                // Worked: "ёж" is D1 91 D0 B6, and at i = 0 it becomes D0 B5 D0 B6, "еж". The
                // write at i + 1 may land in the next block, which is scanned later and sees the
                // folded bytes.
                bytes[i + 1] = bytes[i] == 0xD1 ? 0xB5 : 0x95;
                bytes[i] = 0xD0;
            }
        }
    }
}

// Registered with FTS5 under unicode61's name and owned by it (freed with the connection).
class ReplayingTokenizer {
public:
    ReplayingTokenizer(void* realContext, const fts5_tokenizer& real) : realContext_(realContext), real_(real) {}

    static fts5_tokenizer methods() { return {&create, &remove, &tokenize}; }
    // The wrapper is recognised by its xCreate, so a second WordPreparation on the same connection
    // reuses it rather than wrapping it again.
    static bool isOurs(const fts5_tokenizer& t) { return t.xCreate == &create; }
    static void destroy(void* self) { delete static_cast<ReplayingTokenizer*>(self); }

    // Made from the real methods directly, so prepare's words never pass through the replay path.
    Fts5Tokenizer* newUnicode61(const std::vector<std::string>& args) const
    {
        std::vector<const char*> argv = cStrings(args);
        Fts5Tokenizer* tokenizer = nullptr;
        if (real_.xCreate(realContext_, argv.data(), int(argv.size()), &tokenizer) != SQLITE_OK)
            fail(QStringLiteral("не создан разделитель слов unicode61"));
        return tokenizer;
    }
    void deleteUnicode61(Fts5Tokenizer* tokenizer) const { real_.xDelete(tokenizer); }
    int splitWithUnicode61(Fts5Tokenizer* tokenizer, PreparedText& text) const
    {
        // About one word in ten bytes of Russian text.
        text.wordBytes.reserve(text.text.size());
        text.words.reserve(text.text.size() / 8 + 1);
        return real_.xTokenize(tokenizer, &text, FTS5_TOKENIZE_DOCUMENT, text.text.data(), int(text.text.size()),
                               &recordWord);
    }

    // `rows` is not owned and must outlive its use; the cursor restarts at the first text of the
    // first row.
    void setRows(const std::vector<PreparedRow>* rows, const std::string& args)
    {
        rows_ = rows;
        args_ = args;
        row_ = 0;
        column_ = 0;
    }

private:
    // What one FTS5 table holds: unicode61 made with the table's arguments, and those.
    struct Instance {
        ReplayingTokenizer* owner;
        Fts5Tokenizer* unicode61;
        std::string args;
    };

    // Called by FTS5 for each table that uses the name. It makes a real unicode61 with the table's
    // arguments and keeps those arguments joined the same way Replay joins them, so take can
    // compare the two.
    static int create(void* self, const char** args, int count, Fts5Tokenizer** out)
    {
        auto* owner = static_cast<ReplayingTokenizer*>(self);
        Fts5Tokenizer* unicode61 = nullptr;
        const int rc = owner->real_.xCreate(owner->realContext_, args, count, &unicode61);
        if (rc != SQLITE_OK)
            return rc;
        *out = reinterpret_cast<Fts5Tokenizer*>(new Instance{owner, unicode61, joined(args, count)});
        return SQLITE_OK;
    }

    static void remove(Fts5Tokenizer* tokenizer)
    {
        auto* instance = reinterpret_cast<Instance*>(tokenizer);
        instance->owner->real_.xDelete(instance->unicode61);
        delete instance;
    }

    // Only document tokenizing is replayed; queries, and any text that is not the next prepared
    // one, go to the table's real unicode61.
    static int tokenize(Fts5Tokenizer* tokenizer, void* context, int flags, const char* text, int size,
                        int (*word)(void*, int, const char*, int, int, int))
    {
        auto* instance = reinterpret_cast<Instance*>(tokenizer);
        if (flags == FTS5_TOKENIZE_DOCUMENT) {
            if (const PreparedText* prepared = instance->owner->take(*instance, text, size))
                return replay(*prepared, context, word);
        }
        return instance->owner->real_.xTokenize(instance->unicode61, context, flags, text, size, word);
    }

    static int replay(const PreparedText& text, void* context, int (*word)(void*, int, const char*, int, int, int))
    {
        const char* bytes = text.wordBytes.data();
        for (const PreparedText::Word& w : text.words) {
            const int rc = word(context, w.flags, bytes, w.size, w.start, w.end);
            if (rc != SQLITE_OK)
                return rc == SQLITE_DONE ? SQLITE_OK : rc;
            bytes += w.size;
        }
        return SQLITE_OK;
    }

    // The next prepared text when it is this very text split with these arguments.
    const PreparedText* take(const Instance& instance, const char* text, int size)
    {
        // A table with other arguments gets nothing, and so does a call when no rows are set or
        // they are used up. On a mismatch the cursor stays put, so the same prepared text is tried
        // again on the next call.
        if (!rows_ || row_ >= rows_->size() || instance.args != args_)
            return nullptr;
        const PreparedRow& row = (*rows_)[row_];
        if (column_ >= row.texts.size())
            return nullptr;
        const PreparedText& prepared = row.texts[column_];
        // The pointer test skips memcmp when FTS5 passes the prepared buffer itself; a size of 0
        // compares nothing.
        const bool same = std::size_t(size) == prepared.text.size()
                          && (size == 0 || text == prepared.text.data() || std::memcmp(text, prepared.text.data(), std::size_t(size)) == 0);
        if (!same)
            return nullptr;
        // Worked: with rows of two texts each, matches go (0,0), (0,1), then (1,0).
        if (++column_ == row.texts.size()) {
            column_ = 0;
            ++row_;
        }
        return &prepared;
    }

    void* realContext_;
    fts5_tokenizer real_;
    const std::vector<PreparedRow>* rows_ = nullptr;
    std::string args_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
};

WordPreparation::WordPreparation(sqlite3* db, std::vector<std::string> tokenizerArgs) : args_(std::move(tokenizerArgs))
{
    fts5_api* api = fts5Api(db);
    void* context = nullptr;
    fts5_tokenizer found{};
    if (api->xFindTokenizer(api, kTokenizerName, &context, &found) != SQLITE_OK)
        fail(QStringLiteral("в SQLite нет разделителя слов unicode61"));
    if (ReplayingTokenizer::isOurs(found)) {
        tokenizer_ = static_cast<ReplayingTokenizer*>(context);
        return;
    }
    // The wrapper is registered together with destroy, so after success the connection owns it; if
    // registration fails, the unique_ptr frees it.
    auto ours = std::make_unique<ReplayingTokenizer>(context, found);
    fts5_tokenizer methods = ReplayingTokenizer::methods();
    const int rc = api->xCreateTokenizer(api, kTokenizerName, ours.get(), &methods, &ReplayingTokenizer::destroy);
    if (rc != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errstr(rc)), rc);
    tokenizer_ = ours.release();
}

// Only the cursor is cleared; the wrapper stays on the connection and keeps passing texts to
// unicode61.
WordPreparation::~WordPreparation() { tokenizer_->setRows(nullptr, {}); }

void WordPreparation::prepare(std::vector<PreparedRow>& rows) const
{
    // Each call makes its own unicode61, so concurrent calls share no tokenizer state; the deleter
    // frees it even when fail throws partway through the loop.
    Fts5Tokenizer* unicode61 = tokenizer_->newUnicode61(args_);
    const std::unique_ptr<Fts5Tokenizer, std::function<void(Fts5Tokenizer*)>> owned(
        unicode61, [this](Fts5Tokenizer* t) { tokenizer_->deleteUnicode61(t); });
    for (PreparedRow& row : rows) {
        for (PreparedText& text : row.texts) {
            if (text.isNull)
                continue;
            // Folded before splitting, so the words match what the triggers insert after their
            // replace(), and take compares against the folded text.
            foldYo(text.text);
            const int rc = tokenizer_->splitWithUnicode61(unicode61, text);
            if (rc != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errstr(rc)), rc);
        }
    }
}

WordPreparation::Replay::Replay(WordPreparation& words, const std::vector<PreparedRow>& rows) : words_(words)
{
    // Joined the way create joins a table's arguments, so only tables made with these same
    // arguments get replayed words.
    const std::vector<const char*> argv = cStrings(words_.args_);
    words_.tokenizer_->setRows(&rows, joined(argv.data(), int(argv.size())));
}

WordPreparation::Replay::~Replay() { words_.tokenizer_->setRows(nullptr, {}); }

}  // namespace data::fulltext
