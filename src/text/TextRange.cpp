/*
 * Turns regular-expression matches into start and length ranges. The expression is either given
 * directly or built from a search text by searchExpression.
 */
#include "TextRange.h"

#include "RegexSearch.h"

namespace text {

QList<TextRange> matchRanges(const QRegularExpression& re, const QString& subject)
{
    QList<TextRange> out;
    if (!re.isValid())
        return out;
    for (QRegularExpressionMatchIterator it = re.globalMatch(subject); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Zero-length matches are dropped, such as those a pattern like "x*" finds between
        // characters.
        if (m.capturedLength() > 0)
            out.append({m.capturedStart(), m.capturedLength()});
    }
    return out;
}

QList<TextRange> DoFindRegEx(const QString& AStr, const QString& AText, bool ACaseSens,
                             bool ARegEx, bool AWholeWord)
{
    QList<TextRange> out;
    const QRegularExpression re = searchExpression(AStr, ACaseSens, ARegEx, AWholeWord);
    // An empty search text finds nothing, whatever expression it produced.
    if (!re.isValid() || AStr.isEmpty())
        return out;
    for (QRegularExpressionMatchIterator it = re.globalMatch(AText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength() > 0)
            out.append({m.capturedStart(), m.capturedLength()});
    }
    return out;
}

} // namespace text
