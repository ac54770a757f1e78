#pragma once

#include <QList>

namespace text {

// The list of changed line numbers behind the editor's change marks: 0-based, unordered, in the
// order they were added.

// With `reCalcTail`, every number greater than `line` grows by `count`. Then `line` ...
// `line + count` (count + 1 numbers) are added unless present; nothing is added when count < 0.
void addChangedLine(QList<int>& lines, int line, int count, bool reCalcTail);

// Removes the numbers `line` ... `line + count` that are present (none when count < 0); then every
// number greater than `line` shrinks by `count`.
void deleteChangedLine(QList<int>& lines, int line, int count);

// A range of the text replaced in one edit: it began on line `firstLine` and ended on line
// `lastLine` of the text before the edit, and its replacement holds `lineBreaks` line breaks.
struct ReplacedLines {
    int firstLine = 0;
    int lastLine = 0;
    int lineBreaks = 0;
};

// The changed-line list after replacing ranges (in text order, not overlapping; two may share a
// line) in one edit. A number on a line no range touches moves with the lines the ranges before
// it added or removed; one on a replaced line goes to the first line of that range's replacement.
// Then every line a replacement covers is added, in text order, unless present.
QList<int> changedLinesAfterReplace(const QList<int>& lines, const QList<ReplacedLines>& replaced);

} // namespace text
