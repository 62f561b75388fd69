/*
 * Finds each occurrence in the joined text, maps its start back to a segment and offset, cuts its
 * characters out of the segments, and inserts the replacement at that start.
 */
#include "reports/textreplace.h"

namespace reports {

int replaceAcrossSegments(const QList<QString*>& segments, const QString& find, const QString& replacement)
{
    if (find.isEmpty() || segments.isEmpty())
        return 0;
    QString joined;
    for (const QString* s : segments)
        joined += *s;
    int count = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = joined.indexOf(find, from);
        if (at < 0)
            break;
        // Segment and offset where the occurrence starts.
        qsizetype seg = 0, offset = at;
        while (offset >= segments[seg]->size() && seg + 1 < segments.size()) {
            offset -= segments[seg]->size();
            ++seg;
        }
        qsizetype left = find.size();
        const qsizetype first = seg;
        while (left > 0 && seg < segments.size()) {
            QString& s = *segments[seg];
            const qsizetype take = qMin(left, s.size() - offset);
            s.remove(offset, take);
            left -= take;
            offset = 0;
            ++seg;
        }
        qsizetype startOffset = at;
        for (qsizetype i = 0; i < first; ++i)
            startOffset -= segments[i]->size();
        segments[first]->insert(startOffset, replacement);
        joined.replace(at, find.size(), replacement);
        // With segments "ab", "{na" and "me}x", and "{name}" replaced by "Z": at is 2, "{na" loses
        // 3 characters and "me}x" loses 3, which gives "ab", "Z" and "x". The search resumes after
        // "Z".
        from = at + replacement.size();
        ++count;
    }
    return count;
}

}  // namespace reports
