/*
 * Decides whether words are known by checking, in order, the per-word cache, the physician's own
 * and skipped words (matched by wordKey) and then the dictionaries, caching each dictionary
 * answer. Every change to what counts as known empties the cache and bumps generation_, so stale
 * answers are neither reused nor left drawn. Only spans from checkableWords are ever checked or
 * replaced.
 */
#include "core/spellchecker.h"

namespace core::spelling {

void SpellChecker::setDictionaries(std::unique_ptr<Speller> russian, std::unique_ptr<Speller> latin)
{
    russian_ = std::move(russian);
    latin_ = std::move(latin);
    // A cached "false" from the old dictionaries would otherwise keep underlining a word the new
    // ones know.
    known_.clear();
    ++generation_;
}

std::optional<bool> SpellChecker::knownFromMemory(const QString& word) const
{
    // With no Russian dictionary every word is known, which also means askDictionaries only ever
    // runs with russian_ set.
    if (!russian_)
        return true;
    // The cache is keyed by exact spelling, while own and skipped words match by wordKey, so "Ёж"
    // and "еж" hit the same own entry.
    const auto it = known_.constFind(word);
    if (it != known_.cend())
        return *it;
    const QString key = wordKey(word);
    if (own_.contains(key) || skipped_.contains(key))
        return true;
    return std::nullopt;
}

bool SpellChecker::isKnown(const QString& word)
{
    if (const auto known = knownFromMemory(word))
        return *known;
    const bool known = askDictionaries(word);
    known_.insert(word, known);
    return known;
}

bool SpellChecker::askDictionaries(const QString& word)
{
    if (alphabetOf(word) == Alphabet::Latin) {
        // Latin names of drugs and germs are in the medical vocabulary, which the Russian one holds.
        if (!latin_)
            return true;
        return latin_->knows(word) || russian_->knows(word);
    }
    if (russian_->knows(word))
        return true;
    const QString folded = foldYo(word);
    // Tried only when folding changed the word: "ёлка" that misses is asked again as "елка".
    return folded != word && russian_->knows(folded);
}

QList<WordSpan> SpellChecker::misspelt(QStringView text)
{
    QList<WordSpan> wrong;
    for (const WordSpan& span : checkableWords(text)) {
        if (!isKnown(text.mid(span.start, span.length).toString()))
            wrong.append(span);
    }
    return wrong;
}

QStringList SpellChecker::suggestions(const QString& word)
{
    if (!russian_)
        return {};
    Speller* speller = alphabetOf(word) == Alphabet::Latin ? latin_.get() : russian_.get();
    if (!speller)
        return {};
    QStringList list = speller->suggest(word);
    // Duplicates are removed before the cut, so up to kMaxSuggestions distinct entries remain.
    list.removeDuplicates();
    return list.mid(0, kMaxSuggestions);
}

void SpellChecker::addOwnWords(const QStringList& words)
{
    for (const QString& word : words)
        own_.insert(wordKey(word));
    known_.clear();
    ++generation_;
}

void SpellChecker::skipWord(const QString& word)
{
    skipped_.insert(wordKey(word));
    known_.clear();
    ++generation_;
}

QList<FieldWord> misspeltWords(SpellChecker& checker, const QList<FieldText>& texts)
{
    QList<FieldWord> words;
    for (const FieldText& t : texts) {
        // seen is per text and by exact spelling, so a word wrong in two texts is listed once for
        // each.
        QSet<QString> seen;
        for (const WordSpan& span : checker.misspelt(t.text)) {
            const QString word = t.text.mid(span.start, span.length);
            if (seen.contains(word))
                continue;
            seen.insert(word);
            words.append({t.field, t.label, word});
        }
    }
    return words;
}

QString replaceWord(const QString& text, const QString& word, const QString& replacement)
{
    QString result;
    qsizetype from = 0;
    for (const WordSpan& span : checkableWords(text)) {
        // Only whole spans match, so "за" inside "из-за", or a word skipped as a unit or
        // abbreviation, is never replaced.
        if (QStringView(text).mid(span.start, span.length) != word)
            continue;
        result += QStringView(text).mid(from, span.start - from);
        result += replacement;
        from = span.start + span.length;
    }
    result += QStringView(text).mid(from);
    return result;
}

}  // namespace core::spelling
