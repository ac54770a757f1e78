#pragma once

#include <QList>
#include <QRectF>

#include <array>

// The flow-cells view of a result row: every field as a rounded box "name = value", boxes placed
// left to right and wrapped onto new lines.
namespace FlowCells {

inline constexpr double kMargin = 6;

// The eight box colours (ARGB) of a theme; column i uses colour i mod 8.
std::array<quint32, 8> Colors(bool dark);

// Boxes for texts of the given widths in a paint box `boxWidth` wide, with line height
// `lineHeight` (text height + margin). A box is its text plus the margin on both sides; one that
// would pass the right edge starts a new line unless it already starts one; a box wider than the
// paint box is cut at the paint box width minus the margin.
QList<QRectF> Layout(const QList<double>& textWidths, double lineHeight, double boxWidth);

} // namespace FlowCells
