#include "ChangedLines.h"

#include <QSet>

namespace text {

void addChangedLine(QList<int>& lines, int line, int count, bool reCalcTail)
{
    if (reCalcTail) {
        for (int& n : lines) {
            if (n > line)
                n += count;
        }
    }
    if (count < 0)
        return;
    // A set for the presence test: a paste of many lines adds as many numbers.
    QSet<int> present(lines.cbegin(), lines.cend());
    for (int n = line; n <= line + count; ++n) {
        if (!present.contains(n)) {
            present.insert(n);
            lines.append(n);
        }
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
