/*
 * Parses go-to-line input with one anchored pattern: digits, then optionally ":" or "," and more
 * digits, with blanks around either. Values that overflow int fail toInt, and zero is rejected
 * like any number below 1.
 */
#include "GoToLine.h"

#include <QRegularExpression>

namespace text {

std::optional<LineColumn> parseGoToLine(QStringView text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)\\s*(?:[:,]\\s*(\\d+)\\s*)?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool okLine = false, okColumn = true;
    LineColumn lc;
    lc.line = m.capturedView(1).toInt(&okLine);
    if (m.hasCaptured(2))
        lc.column = m.capturedView(2).toInt(&okColumn);
    if (!okLine || !okColumn || lc.line < 1 || lc.column < 1)
        return std::nullopt;
    return lc;
}

} // namespace text
