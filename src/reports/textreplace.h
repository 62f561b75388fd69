#pragma once
#include <QList>
#include <QString>

namespace reports {

// Replaces every `find` in the text the segments form together, also where one occurrence
// spans several segments (a word processor keeps a paragraph's text in runs and may split a
// placeholder wherever its formatting or editing history changed). The replacement goes into
// the segment where the occurrence starts; its other characters leave the following segments.
// Returns how many occurrences were replaced.
int replaceAcrossSegments(const QList<QString*>& segments, const QString& find, const QString& replacement);

}  // namespace reports
