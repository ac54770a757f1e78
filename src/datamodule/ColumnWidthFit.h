#pragma once

#include <QList>

#include <functional>
#include <optional>

// Arithmetic of fitting grid column widths to their contents.
namespace ColumnWidthFit {

inline constexpr double kPadding = 10;
inline constexpr double kMaxWidth = 600;
// Rows 0 to this index are measured even when fewer are visible.
inline constexpr int kMinLastRow = 10;

// The rows to measure: from the first visible row to the last visible one, but at least to row
// 10, and never past the last row. Empty (first > last) without rows.
struct RowRange {
    int first = 0;
    int last = -1;
};
RowRange MeasuredRows(int rowCount, int firstVisible, int lastVisible);

// Widths of `headerWidths.size()` columns: each starts at its header text width + padding
// (uncapped); every measured row may widen it to its text width + padding, capped at 600 and at
// `gridWidth` (no grid cap when `gridWidth` <= 0). `cellWidth(row, column)` gives a cell's text
// width, or nothing for a column that is not bound to a field.
QList<double> Fit(const QList<double>& headerWidths, RowRange rows, double gridWidth,
                  const std::function<std::optional<double>(int row, int column)>& cellWidth);

} // namespace ColumnWidthFit
