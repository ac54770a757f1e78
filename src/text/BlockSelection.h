#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace text {

// A caret position: 0-based line and position in the line; (-1, -1) when unset.
struct CaretPos {
    int Line = -1;
    int Pos = -1;
    bool operator==(const CaretPos&) const = default;
};

// A rectangular block of characters: lines `top` to `bottom` (inclusive) and, on each of them,
// columns `left` up to but excluding `left + width`.
struct BlockRect {
    int top = 0;
    int bottom = -1;
    int left = 0;
    int width = 0;
    int height() const { return bottom - top + 1; }
    bool operator==(const BlockRect&) const = default;
};

// The block spanned by two corners, in either order.
BlockRect blockRect(CaretPos a, CaretPos b);

// One edit of a line: remove `remove` characters at `pos` and insert `insert` there. Positions and
// counts are already clipped to the line.
struct LineEdit {
    int line = 0;
    int pos = 0;
    int remove = 0;
    QString insert;
    bool operator==(const LineEdit&) const = default;
};

// The texts of the block's lines: `lines[i]` is line `rect.top + i`; lines missing at the end of
// the text count as empty.
//
// Copy: the block's columns of every line (fewer or none where a line is short), joined by CR LF.
QString blockCopyText(const QStringList& lines, const BlockRect& rect);
// Delete or cut: every line loses the block's columns (clipped at its end).
QList<LineEdit> blockRemoveEdits(const QStringList& lines, const BlockRect& rect);
// Paste: a one-line text replaces the block's columns of every line; a text of several lines
// replaces them line by line (block lines without a text line just lose their columns, text lines
// beyond the block are dropped).
QList<LineEdit> blockPasteEdits(const QStringList& lines, const BlockRect& rect,
                                const QString& clipboardText);
// Tab: a Tab character at the block's left column of every line (at the end of a short line).
QList<LineEdit> blockIndentEdits(const QStringList& lines, const BlockRect& rect);

} // namespace text
