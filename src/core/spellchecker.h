#pragma once
#include "core/spellrules.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace core::spelling {

// One dictionary: the Russian one with the medical vocabulary, or the English one.
class Speller {
public:
    virtual ~Speller() = default;
    virtual bool knows(const QString& word) = 0;
    virtual QStringList suggest(const QString& word) = 0;
};

// Decides which words of a text are misspelt: the word rules, the dictionaries, the
// physician's own words and the words skipped for this run. Results are remembered per word,
// so a text read again costs a hash look-up per word.
class SpellChecker {
public:
    static constexpr int kMaxSuggestions = 5;

    // Without the Russian dictionary nothing is ever misspelt. Latin words are checked only
    // with the English one; otherwise they are left alone.
    void setDictionaries(std::unique_ptr<Speller> russian, std::unique_ptr<Speller> latin);
    bool hasDictionary() const { return russian_ != nullptr; }

    // Known without asking a dictionary, or already asked: empty when a look-up is needed.
    std::optional<bool> knownFromMemory(const QString& word) const;
    bool isKnown(const QString& word);
    // The misspelt words of `text`, in order.
    QList<WordSpan> misspelt(QStringView text);
    QStringList suggestions(const QString& word);

    void addOwnWords(const QStringList& words);
    void skipWord(const QString& word);
    bool isOwnWord(const QString& word) const { return own_.contains(wordKey(word)); }
    // Changes whenever a word becomes known, so what was drawn for an older one is redrawn.
    int generation() const { return generation_; }

private:
    bool askDictionaries(const QString& word);

    std::unique_ptr<Speller> russian_;
    std::unique_ptr<Speller> latin_;
    QSet<QString> own_;
    QSet<QString> skipped_;
    QHash<QString, bool> known_;
    int generation_ = 0;
};

// A text that goes into a document, and where it is kept.
struct FieldText {
    QString field;  // the column, for correcting it
    QString label;  // what the physician calls it
    QString text;
};

struct FieldWord {
    QString field;
    QString label;
    QString word;
    friend bool operator==(const FieldWord&, const FieldWord&) = default;
};

// The misspelt words of the texts, each once per text, in the order they stand.
QList<FieldWord> misspeltWords(SpellChecker& checker, const QList<FieldText>& texts);

// `text` with `word` replaced by `replacement` wherever it stands as a whole word (not inside
// a longer one); the rest of the text stays as it was.
QString replaceWord(const QString& text, const QString& word, const QString& replacement);

}  // namespace core::spelling
