/*
 * Builds an Aho-Corasick automaton over the patterns and answers which patterns occur in a text.
 * The constructor first gives each distinct character a class. It then builds a trie as a dense
 * table of states by classes, and a breadth-first pass fills every missing edge and links each
 * state to the nearest shorter state that ends a pattern. find walks the text through that table
 * and collects the pattern indices of every state it reaches. It uses per-call stamps, so that
 * each index is reported once.
 */
#include "core/multipattern.h"

#include <algorithm>
#include <deque>

namespace core {

MultiPatternMatcher::MultiPatternMatcher(const QStringList& patterns) : patternCount_(int(patterns.size()))
{
    classOf_.assign(0x10000, 0);
    for (const QString& p : patterns) {
        for (const QChar c : p) {
            // Class numbers follow the order in which characters first appear in the patterns;
            // every unused UTF-16 unit stays in class 0.
            if (classOf_[c.unicode()] == 0)
                classOf_[c.unicode()] = uint16_t(alphabet_++);
        }
    }

    // The trie first, with -1 for a missing edge.
    addState();
    for (int i = 0; i < patterns.size(); ++i) {
        const QString& p = patterns[i];
        if (p.isEmpty())
            continue;
        int s = 0;
        for (const QChar c : p) {
            const size_t edge = size_t(s) * alphabet_ + classOf_[c.unicode()];
            if (next_[edge] < 0) {
                const int t = addState();
                next_[size_t(s) * alphabet_ + classOf_[c.unicode()]] = t;
            }
            s = next_[size_t(s) * alphabet_ + classOf_[c.unicode()]];
        }
        // Duplicate patterns end in the same state, and each of their indices is listed there.
        ends_[s].append(i);
    }

    // Breadth first: each missing edge takes the edge of the failure state, so matching never
    // follows failure links; the output link chains the states whose patterns end there too.
    std::vector<int32_t> fail(ends_.size(), 0);
    std::deque<int> queue;
    // Missing edges out of the root loop back to the root, so any class 0 character returns the
    // walk to the start.
    for (int a = 0; a < alphabet_; ++a) {
        int32_t& t = next_[size_t(a)];
        if (t < 0) {
            t = 0;
        } else {
            fail[t] = 0;
            queue.push_back(t);
        }
    }
    while (!queue.empty()) {
        const int s = queue.front();
        queue.pop_front();
        // Breadth-first order means f is shallower than s, so its row is already complete and can
        // be copied for missing edges.
        const int f = fail[s];
        outputLink_[s] = ends_[f].isEmpty() ? outputLink_[f] : f;
        for (int a = 0; a < alphabet_; ++a) {
            int32_t& t = next_[size_t(s) * alphabet_ + a];
            const int32_t viaFail = next_[size_t(f) * alphabet_ + a];
            if (t < 0) {
                t = viaFail;
            } else {
                fail[t] = viaFail;
                queue.push_back(t);
            }
        }
    }
    // Sized by every pattern, empty ones included, so any pattern index can be used here.
    seenStamp_.assign(size_t(patternCount_), 0);
}

int MultiPatternMatcher::addState()
{
    // Adds a row of alphabet_ edges, all missing (-1); the classes must be final before the first
    // state is added.
    next_.resize(next_.size() + size_t(alphabet_), -1);
    outputLink_.push_back(-1);
    ends_.emplace_back();
    return int(ends_.size()) - 1;
}

// Changes seenStamp_ and stamp_, so a matcher should serve only one find at a time.
void MultiPatternMatcher::find(QStringView text, QVector<int>& found) const
{
    found.clear();
    // A fresh stamp marks this call; a pattern already stamped with it has already been reported,
    // so the array need not be cleared on each call.
    if (++stamp_ == 0) {  // wrapped: forget every old mark
        std::fill(seenStamp_.begin(), seenStamp_.end(), 0);
        stamp_ = 1;
    }
    int s = 0;
    const uint16_t* classes = classOf_.data();
    const int32_t* next = next_.data();
    for (const QChar c : text) {
        s = next[size_t(s) * alphabet_ + classes[c.unicode()]];
        // Reports the patterns of this state, then those of every state along the output links,
        // down to -1.
        for (int o = ends_[s].isEmpty() ? outputLink_[s] : s; o >= 0; o = outputLink_[o]) {
            for (const int i : ends_[o]) {
                if (seenStamp_[i] != stamp_) {
                    seenStamp_[i] = stamp_;
                    found.append(i);
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
}

}  // namespace core
