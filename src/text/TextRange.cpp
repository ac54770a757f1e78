#include "TextRange.h"

namespace text {

QList<TextRange> matchRanges(const QRegularExpression& re, const QString& subject)
{
    QList<TextRange> out;
    if (!re.isValid())
        return out;
    for (QRegularExpressionMatchIterator it = re.globalMatch(subject); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.append({m.capturedStart(), m.capturedLength()});
    }
    return out;
}

} // namespace text
