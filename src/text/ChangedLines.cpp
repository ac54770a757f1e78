/*
 * Keeps the editor's changed-line numbers up to date as lines are inserted, deleted or replaced.
 * Numbers below an edit are shifted and the edited lines are added. Presence is tested with a QSet
 * built beside the list, so the list keeps its insertion order and holds no duplicates.
 */
#include "ChangedLines.h"

#include <QSet>

#include <algorithm>

namespace text {

void addChangedLine(QList<int>& lines, int line, int count, bool reCalcTail)
{
    if (reCalcTail) {
        for (int& n : lines) {
            if (n > line)
                n += count;
        }
    }
    // A negative count only shifts numbers; the range line ... line + count would be empty.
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

QList<int> changedLinesAfterReplace(const QList<int>& lines, const QList<ReplacedLines>& replaced)
{
    // Where each range's replacement starts, and the line shift below each range.
    QList<int> newFirst, shiftAfter;
    newFirst.reserve(replaced.size());
    shiftAfter.reserve(replaced.size());
    int shift = 0;
    for (const ReplacedLines& r : replaced) {
        newFirst.append(r.firstLine + shift);
        shift += r.lineBreaks - (r.lastLine - r.firstLine);
        shiftAfter.append(shift);
    }
    QList<int> out;
    out.reserve(lines.size() + replaced.size());
    QSet<int> present;
    auto add = [&](int n) {
        if (!present.contains(n)) {
            present.insert(n);
            out.append(n);
        }
    };
    for (int n : lines) {
        // The last range starting on or above the line.
        const auto it = std::upper_bound(replaced.cbegin(), replaced.cend(), n,
                                         [](int line, const ReplacedLines& r) { return line < r.firstLine; });
        if (it == replaced.cbegin()) {
            add(n);
            continue;
        }
        const qsizetype i = (it - replaced.cbegin()) - 1;
        add(n <= replaced[i].lastLine ? newFirst[i] : n + shiftAfter[i]);
    }
    for (qsizetype i = 0; i < replaced.size(); ++i) {
        // A replacement with k line breaks covers k + 1 lines.
        for (int n = newFirst[i]; n <= newFirst[i] + replaced[i].lineBreaks; ++n)
            add(n);
    }
    return out;
}

} // namespace text
