#pragma once
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <cstdint>
#include <vector>

namespace core {

// Finds which of many patterns occur in a text in one pass over the text (Aho-Corasick, built
// into a full automaton over the characters the patterns use). Matching is exact: callers fold
// letter case of both sides first. Empty patterns never occur.
class MultiPatternMatcher {
public:
    explicit MultiPatternMatcher(const QStringList& patterns);

    int patternCount() const { return patternCount_; }
    // Indices of the patterns that occur in `text`, each once, in ascending order.
    void find(QStringView text, QVector<int>& found) const;

private:
    int addState();

    int patternCount_ = 0;
    int alphabet_ = 1;                // class 0: every character no pattern uses
    std::vector<uint16_t> classOf_;   // per UTF-16 unit
    std::vector<int32_t> next_;       // state * alphabet_ + class -> state
    std::vector<int32_t> outputLink_; // nearest state (by failure links) that ends a pattern, or -1
    std::vector<QVector<int>> ends_;  // patterns ending exactly in a state
    mutable std::vector<uint32_t> seenStamp_;
    mutable uint32_t stamp_ = 0;
};

}  // namespace core
