#pragma once

#include <functional>

#include <QString>

namespace text {

// A marked range of a line: 0-based line and position, and a length (all 0 when unset).
struct TTokenSelectPos {
    int Line = 0;
    int Pos = 0;
    int Length = 0;
    bool operator==(const TTokenSelectPos&) const = default;
};

struct BracketMarks {
    TTokenSelectPos open;
    TTokenSelectPos close;
    bool operator==(const BracketMarks&) const = default;
};

// Read access to the lines of a text.
struct LineSource {
    int count = 0;
    std::function<QString(int)> line;
};

// The bracket pair at caret position `pos` of line `line` (both 0-based).
//
// When the character right after the caret is "(", that is the open mark and its partner is the
// first ")" after it that no "(" between them claims (every "(" takes the first unclaimed ")"
// after it); without a partner the close mark falls on the "(" itself. Otherwise, when the
// character right before the caret is ")", that is the close mark and its partner is the last
// "(" before it that no ")" between them claims; without a partner the open mark falls on the ")"
// itself. The search runs through the whole text, across lines, strings and comments alike.
// Neither case: both marks are cleared (all 0).
BracketMarks matchBrackets(const LineSource& text, int line, int pos);

} // namespace text
