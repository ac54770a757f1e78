/*
 * Finds the partner of a round bracket next to the caret by reading lines through the LineSource
 * callback. It scans forward from a "(" after the caret, or backward from a ")" before it. A
 * counter of unmatched brackets met on the way does the work of a stack, and the scan stops at the
 * first partner, so lines beyond it are never fetched.
 */
#include "BracketMatch.h"

namespace text {

BracketMarks matchBrackets(const LineSource& text, int line, int pos)
{
    BracketMarks marks;
    // A line outside the text or a negative position returns both marks cleared.
    if (line < 0 || line >= text.count || pos < 0)
        return marks;
    const QString current = text.line(line);

    // This case is checked first, so with ")(" around the caret the "(" after it is matched.
    if (pos < current.size() && current.at(pos) == QLatin1Char('(')) {
        marks.open = {line, pos, 1};
        // Both marks start on the "(", so an unmatched one is left marking itself.
        marks.close = marks.open;
        // Each "(" after the open one claims the first free ")" after it: counting the "(" that
        // still wait for their ")" finds the same partner in one pass.
        int waiting = 0;
        for (int l = line; l < text.count; ++l) {
            const QString s = l == line ? current : text.line(l);
            for (int i = l == line ? pos + 1 : 0; i < s.size(); ++i) {
                const QChar c = s.at(i);
                if (c == QLatin1Char('(')) {
                    ++waiting;
                } else if (c == QLatin1Char(')')) {
                    if (waiting == 0) {
                        marks.close = {l, i, 1};
                        return marks;
                    }
                    --waiting;
                }
            }
        }
        return marks;
    }

    if (pos >= 1 && pos <= current.size() && current.at(pos - 1) == QLatin1Char(')')) {
        marks.close = {line, pos - 1, 1};
        marks.open = marks.close;
        int waiting = 0;
        for (int l = line; l >= 0; --l) {
            const QString s = l == line ? current : text.line(l);
            // On the caret's line the scan starts left of the ")" itself (index pos - 2); on
            // earlier lines it starts at their last character. Example: in "a(b)c" with the caret
            // at 4, the ")" is at 3, "b" is skipped and the "(" at 1 is found with nothing
            // waiting.
            for (int i = (l == line ? pos - 1 : int(s.size())) - 1; i >= 0; --i) {
                const QChar c = s.at(i);
                if (c == QLatin1Char(')')) {
                    ++waiting;
                } else if (c == QLatin1Char('(')) {
                    if (waiting == 0) {
                        marks.open = {l, i, 1};
                        return marks;
                    }
                    --waiting;
                }
            }
        }
        return marks;
    }
    return marks;
}

} // namespace text
