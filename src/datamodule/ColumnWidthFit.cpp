/*
 * Computes grid column widths from header and cell text widths that the caller measures.
 * MeasuredRows picks the rows for a first fit with Fit. While rows keep arriving, ArrivedRows
 * picks a bounded sample of each step and Widen grows the widths found so far.
 */
#include "ColumnWidthFit.h"

#include <algorithm>

namespace ColumnWidthFit {

RowRange MeasuredRows(int rowCount, int firstVisible, int lastVisible)
{
    if (rowCount <= 0)
        return {};
    RowRange r;
    r.first = std::max(0, firstVisible);
    // The row count bounds the result. With 5 rows and rows 0 to 3 visible, the range is 0 to 4:
    // row 10 is wanted at least, but row 4 is the last one.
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
            // The running width keeps the widest text seen so far, and then the caps apply.
            double width = std::min(std::max(*t + kPadding, w[i]), kMaxWidth);
            if (gridWidth > 0)
                width = std::min(width, gridWidth);
            w[i] = width;
        }
    }
    return w;
}

QList<int> ArrivedRows(int oldCount, int newCount, int budget)
{
    QList<int> rows;
    oldCount = std::max(0, oldCount);
    const qint64 arrived = qint64(newCount) - oldCount;
    if (arrived <= 0 || budget <= 0)
        return rows;
    if (arrived <= budget) {
        rows.reserve(int(arrived));
        for (int r = oldCount; r < newCount; ++r)
            rows.append(r);
        return rows;
    }
    rows.reserve(budget);
    // Evenly spaced, ending on the last row that arrived.
    for (int i = 1; i <= budget; ++i)
        rows.append(int(oldCount - 1 + arrived * i / budget));
    return rows;
}

QList<double> Widen(const QList<double>& widths, const QList<int>& rows, double gridWidth,
                    const std::function<std::optional<double>(int row, int column)>& cellWidth)
{
    QList<double> w = widths;
    double cap = kMaxWidth;
    if (gridWidth > 0)
        cap = std::min(cap, gridWidth);
    for (int r : rows) {
        for (qsizetype i = 0; i < w.size(); ++i) {
            const std::optional<double> t = cellWidth(r, int(i));
            if (t)
                w[i] = std::max(w[i], std::min(*t + kPadding, cap));
        }
    }
    return w;
}

} // namespace ColumnWidthFit
