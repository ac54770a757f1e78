#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace text {

// A caret place as a reader names it: 1-based line and column.
struct LineColumn {
    int line = 1;
    int column = 1;
    bool operator==(const LineColumn&) const = default;
};

// Reads what a user types into "go to line": a line number, optionally followed by a column
// after ":" or "," ("12", "12:5", " 12 , 5 "). Nothing for any other text, for numbers below 1
// and for numbers that do not fit an int.
std::optional<LineColumn> parseGoToLine(QStringView text);

// `wanted` moved into the text: the line into 1..lineCount, the column into 1..(length of that
// line + 1), where `lineLength(line)` gives the length of a 1-based line.
template <typename LineLength>
LineColumn clampGoToLine(LineColumn wanted, int lineCount, LineLength lineLength)
{
    LineColumn c;
    c.line = std::clamp(wanted.line, 1, std::max(1, lineCount));
    c.column = std::clamp(wanted.column, 1, std::max(0, int(lineLength(c.line))) + 1);
    return c;
}

} // namespace text
