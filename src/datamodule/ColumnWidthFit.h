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

// Rows measured per step while a result's rows arrive: the cost of a step stays bounded
// however many rows it brings.
inline constexpr int kGrowthBudget = 512;

// The rows of a growth step to measure: every row that arrived, [oldCount, newCount), when they
// are at most `budget`; otherwise `budget` of them spread evenly over the step, its last row
// always among them (values that grow with the row number, such as ids, are widest there).
QList<int> ArrivedRows(int oldCount, int newCount, int budget = kGrowthBudget);

// `widths` widened so that every measured cell of `rows` fits: to its text width + padding,
// capped at 600 and at `gridWidth` (no grid cap when `gridWidth` <= 0). A width is never narrowed,
// so a fit only ever grows while rows arrive.
QList<double> Widen(const QList<double>& widths, const QList<int>& rows, double gridWidth,
                    const std::function<std::optional<double>(int row, int column)>& cellWidth);

} // namespace ColumnWidthFit
