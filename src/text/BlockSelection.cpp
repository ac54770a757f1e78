/*
 * Turns a rectangular block selection into copy text or into per-line edits for delete, paste and
 * tab, without changing the text itself. Each function walks the block's rows, reads row i from
 * `lines[i]` and clips the block's columns to that line with clip(), so short lines give fewer
 * characters or none. The edits carry real line numbers (rect.top + i) for the caller to apply.
 */
#include "BlockSelection.h"

#include <algorithm>

#include "TextLines.h"

namespace text {

namespace {

QString lineOf(const QStringList& lines, int i)
{
    return i >= 0 && i < lines.size() ? lines.at(i) : QString();
}

// The block's columns of `line`, clipped at its end: start and count.
std::pair<int, int> clip(const QString& line, const BlockRect& rect)
{
    const int len = int(line.size());
    const int start = std::min(rect.left, len);
    // Example: for line "abcdef", left 4 and width 5 give start 4 and count 2; for line "ab" they
    // give start 2 (its end) and count 0.
    return {start, std::clamp(len - rect.left, 0, rect.width)};
}

} // namespace

BlockRect blockRect(CaretPos a, CaretPos b)
{
    BlockRect r;
    r.top = std::min(a.Line, b.Line);
    r.bottom = std::max(a.Line, b.Line);
    r.left = std::min(a.Pos, b.Pos);
    r.width = std::max(a.Pos, b.Pos) - r.left;
    return r;
}

QString blockCopyText(const QStringList& lines, const BlockRect& rect)
{
    QStringList parts;
    for (int i = 0; i < rect.height(); ++i) {
        const QString line = lineOf(lines, i);
        const auto [start, count] = clip(line, rect);
        parts << line.mid(start, count);
    }
    return parts.join(QStringLiteral("\r\n"));
}

QList<LineEdit> blockRemoveEdits(const QStringList& lines, const BlockRect& rect)
{
    QList<LineEdit> edits;
    for (int i = 0; i < rect.height(); ++i) {
        const auto [start, count] = clip(lineOf(lines, i), rect);
        // A row whose line ends left of the block gets no edit.
        if (count > 0)
            edits.append({rect.top + i, start, count, QString()});
    }
    return edits;
}

QList<LineEdit> blockPasteEdits(const QStringList& lines, const BlockRect& rect,
                                const QString& clipboardText)
{
    const QStringList parts = splitTextLines(clipboardText);
    QList<LineEdit> edits;
    for (int i = 0; i < rect.height(); ++i) {
        const auto [start, count] = clip(lineOf(lines, i), rect);
        QString insert;
        // A one-line clipboard text repeats on every row; otherwise row i takes text line i, and
        // rows past the text's last line get an empty insert.
        if (parts.size() == 1)
            insert = parts.first();
        else if (i < parts.size())
            insert = parts.at(i);
        // An edit that neither removes nor inserts anything is left out.
        if (count > 0 || !insert.isEmpty())
            edits.append({rect.top + i, start, count, insert});
    }
    return edits;
}

QList<LineEdit> blockIndentEdits(const QStringList& lines, const BlockRect& rect)
{
    QList<LineEdit> edits;
    for (int i = 0; i < rect.height(); ++i) {
        // Nothing is removed, so the block's characters move right by one tab.
        edits.append({rect.top + i, clip(lineOf(lines, i), rect).first, 0, QStringLiteral("\t")});
    }
    return edits;
}

} // namespace text
