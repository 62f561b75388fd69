#pragma once
#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct fts5_api;

namespace data::fulltext {

// SQLite's FTS5 interface on `db`, or nullptr when this SQLite is built without FTS5.
fts5_api* findFts5Api(sqlite3* db);

// The index build splits texts into words on a second thread while the first one writes the
// index. The words come from SQLite's own unicode61 tokenizer, so they are exactly the words
// the triggers index and take out later; the index's tokenizer on the building connection
// only hands them over when the text is the very text they were made from, and asks unicode61
// itself for any other.

// A text as it is inserted ("ё" folded), with its words once prepared.
struct PreparedText {
    bool isNull = true;
    std::string text;
    struct Word {
        int size;
        int start;
        int end;
        int flags;
    };
    std::string wordBytes;  // the words one after the other
    std::vector<Word> words;
};

// One row of a content table: its key and its indexed texts in column order.
struct PreparedRow {
    qint64 key = 0;
    std::vector<PreparedText> texts;
};

// "ё" and "Ё" become "е" and "Е" in place (the same length in UTF-8), as the triggers'
// replace() does.
void foldYo(std::string& utf8);

class ReplayingTokenizer;

class WordPreparation {
public:
    // Puts the replaying tokenizer on `db` under unicode61's name (once per connection), for
    // tables made after this. Throws DbError.
    WordPreparation(sqlite3* db, std::vector<std::string> tokenizerArgs);
    // The connection's tokenizer then hands nothing over any more.
    ~WordPreparation();
    WordPreparation(const WordPreparation&) = delete;
    WordPreparation& operator=(const WordPreparation&) = delete;

    // Safe on any thread: splits every non-null text of `rows` with a unicode61 of its own.
    // Throws DbError.
    void prepare(std::vector<PreparedRow>& rows) const;
    // While it lives, the index's tokenizer hands over the words of these rows' texts,
    // inserted in this order.
    class Replay {
    public:
        Replay(WordPreparation& words, const std::vector<PreparedRow>& rows);
        ~Replay();
        Replay(const Replay&) = delete;
        Replay& operator=(const Replay&) = delete;

    private:
        WordPreparation& words_;
    };

private:
    ReplayingTokenizer* tokenizer_;
    std::vector<std::string> args_;
};

}  // namespace data::fulltext
