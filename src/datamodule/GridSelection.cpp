/*
 * Keeps the selected rows twice, in step: an ordered list for SelectedRows() and a bit vector for
 * constant-time tests. Every list edit is paired with setRowFlag. The block moves from extending
 * to complete to reset. IsCellSelected joins all the selections for painting.
 */
#include "GridSelection.h"

#include <algorithm>

void GridSelection::setRowFlag(int row, bool on)
{
    // Callers pass rows of at least 0. Clearing a flag past the vector's end does nothing, since
    // such rows already read false.
    if (size_t(row) >= m_rowFlags.size()) {
        if (!on)
            return;
        // Example: flags of size 3 and row 7 set: the size becomes 8 and rows 3..6 stay false.
        m_rowFlags.resize(size_t(row) + 1, false);
    }
    m_rowFlags[size_t(row)] = on;
}

void GridSelection::AddOrRemoveSelectedRowNum(int row)
{
    if (row < 0)
        return;
    if (IsRowSelected(row)) {
        m_selectedRows.removeOne(row);
        setRowFlag(row, false);
    } else {
        m_selectedRows.append(row);
        setRowFlag(row, true);
    }
}

void GridSelection::ToggleSelectedRows(int from, int to, int rowCount)
{
    const int lo = std::max(0, std::min(from, to));
    // Example: from 8, to 2, rowCount 5 gives lo 2 and hi 4, walked 4, 3, 2. With rowCount 0, hi
    // is -1 and nothing happens.
    const int hi = std::min(rowCount - 1, std::max(from, to));
    if (lo > hi)
        return;
    // Rows leaving the selection are dropped in one pass; rows joining it are appended in the
    // order of the walk.
    bool removed = false;
    QList<int> added;
    const int step = from <= to ? 1 : -1;
    for (int r = from <= to ? lo : hi; r >= lo && r <= hi; r += step) {
        if (IsRowSelected(r)) {
            // The flag is cleared first so the removeIf below can tell leaving rows by their
            // cleared flag.
            setRowFlag(r, false);
            removed = true;
        } else {
            added.append(r);
        }
    }
    if (removed) {
        // One pass over the list rather than one removeOne per row keeps this linear.
        m_selectedRows.removeIf([this, lo, hi](int r) { return r >= lo && r <= hi && !IsRowSelected(r); });
    }
    for (int r : added) {
        m_selectedRows.append(r);
        setRowFlag(r, true);
    }
}

void GridSelection::ClearSelectedRows()
{
    m_selectedRows.clear();
    // The vector shrinks to nothing and grows again on the next selection.
    m_rowFlags.clear();
}

void GridSelection::SetColumnSelected(const QString& fieldname, bool selected)
{
    if (selected) {
        if (!SelectedCols.contains(fieldname))
            SelectedCols.append(fieldname);
    } else {
        SelectedCols.removeAll(fieldname);
    }
}

void GridSelection::ExtendBlockSelection(TCellCoord current, TCellCoord target)
{
    if (FBlockSelecting) {
        // While extending, `current` is ignored: only the end corner moves.
        FBlockSelectionEnd = target;
        return;
    }
    FBlockSelectionStart = current;
    FBlockSelectionEnd = target;
    FBlockSelecting = true;
    // A new block counts as incomplete until FinishBlockSelection().
    FBlockSelected = false;
}

void GridSelection::FinishBlockSelection()
{
    if (FBlockSelecting)
        FBlockSelected = true;
}

void GridSelection::ResetBlockSelection()
{
    FBlockSelecting = false;
    FBlockSelected = false;
    // {} gives the (-1, -1) defaults of TCellCoord.
    FBlockSelectionStart = {};
    FBlockSelectionEnd = {};
    SelectedCells.clear();
}

bool GridSelection::IsCellSelected(bool columnSelected, int x, int y) const
{
    if (columnSelected || IsRowSelected(y) || SelectedCells.contains(TCellCoord{x, y}))
        return true;
    if (!HasBlock())
        return false;
    // Example: start (5,2) and end (1,4) cover columns 1..5 and rows 2..4.
    const auto [x0, x1] = std::minmax(FBlockSelectionStart.X, FBlockSelectionEnd.X);
    const auto [y0, y1] = std::minmax(FBlockSelectionStart.Y, FBlockSelectionEnd.Y);
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}
