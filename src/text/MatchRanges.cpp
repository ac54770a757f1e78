/*
 * Lists where a regular expression matches in a text as start and length pairs in match order;
 * empty matches are dropped, and an invalid expression or an empty text gives no ranges.
 */
#include "MatchRanges.h"

namespace text {

QList<TextRange> matchRanges(const QRegularExpression& re, const QString& subject)
{
    QList<TextRange> ranges;
    if (!re.isValid() || subject.isEmpty())
        return ranges;
    QRegularExpressionMatchIterator it = re.globalMatch(subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength() > 0)
            ranges.append({m.capturedStart(), m.capturedLength()});
    }
    return ranges;
}

} // namespace text
