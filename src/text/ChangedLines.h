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

} // namespace text
