#include "ChangedLines.h"

namespace text {

void addChangedLine(QList<int>& lines, int line, int count, bool reCalcTail)
{
    if (reCalcTail) {
        for (int& n : lines) {
            if (n > line)
                n += count;
        }
    }
    for (int n = line; count >= 0 && n <= line + count; ++n) {
        if (!lines.contains(n))
            lines.append(n);
    }
}

void deleteChangedLine(QList<int>& lines, int line, int count)
{
    if (count >= 0)
        lines.removeIf([&](int n) { return n >= line && n <= line + count; });
    for (int& n : lines) {
        if (n > line)
            n -= count;
    }
}

} // namespace text
