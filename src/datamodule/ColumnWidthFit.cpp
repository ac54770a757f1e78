#include "ColumnWidthFit.h"

#include <algorithm>

namespace ColumnWidthFit {

RowRange MeasuredRows(int rowCount, int firstVisible, int lastVisible)
{
    if (rowCount <= 0)
        return {};
    RowRange r;
    r.first = std::max(0, firstVisible);
    r.last = std::min(std::max(lastVisible, kMinLastRow), rowCount - 1);
    return r;
}

QList<double> Fit(const QList<double>& headerWidths, RowRange rows, double gridWidth,
                  const std::function<std::optional<double>(int row, int column)>& cellWidth)
{
    QList<double> w;
    w.reserve(headerWidths.size());
    for (double h : headerWidths)
        w.append(h + kPadding);
    for (int r = rows.first; r <= rows.last; ++r) {
        for (qsizetype i = 0; i < w.size(); ++i) {
            const std::optional<double> t = cellWidth(r, int(i));
            if (!t)
                continue;
            double width = std::min(std::max(*t + kPadding, w[i]), kMaxWidth);
            if (gridWidth > 0)
                width = std::min(width, gridWidth);
            w[i] = width;
        }
    }
    return w;
}

} // namespace ColumnWidthFit
