#include "core/icdsearch.h"

#include "core/textutil.h"

namespace core {

QString containsPattern(const QString& typed)
{
    return QLatin1Char('%') + typed + QLatin1Char('%');
}

QString cleanedIcdTitle(const QString& title)
{
    return DeleteAll(title, QStringLiteral("-")).trimmed();
}

QString foldedPattern(QStringView pattern)
{
    QString folded(pattern.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < pattern.size(); ++i)
        folded[i] = QChar(foldCase(pattern[i].unicode()));
    return folded;
}

bool likeMatches(QStringView pattern, QStringView text)
{
    // Greedy matching with one back-track point: the last "%" seen. Enough for LIKE, whose
    // only repetition is "%", and linear for the usual "%words%".
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype starP = -1;
    qsizetype starT = 0;
    const qsizetype pn = pattern.size();
    const qsizetype tn = text.size();
    while (t < tn) {
        if (p < pn) {
            const char16_t pc = pattern[p].unicode();
            if (pc == u'%') {
                starP = ++p;
                starT = t;
                continue;
            }
            if (pc == u'_' || pc == foldCase(text[t].unicode())) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP;
        t = ++starT;
    }
    while (p < pn && pattern[p] == u'%')
        ++p;
    return p == pn;
}

}  // namespace core
