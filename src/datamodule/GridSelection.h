#pragma once

#include <QList>
#include <QStringList>

#include <vector>

// A cell address of a grid: X is the column's display position, Y the row, both 0-based.
struct TCellCoord {
    int X = -1;
    int Y = -1;
    bool operator==(const TCellCoord&) const = default;
};

// The selections a grid keeps beside its cursor: selected columns (by field name), selected rows,
// single picked cells and one rectangular block. The lists are independent of each other and of
// the cursor; a cell may be selected several ways at once.
//
// Block states: none (both flags false, corners (-1, -1)); extending (FBlockSelecting: the end
// corner follows the pointer or the keys); complete (FBlockSelected, set when the button or key is
// released). FBlockSelecting stays true until ResetBlockSelection(), so later extensions only move
// the end corner.
class GridSelection {
public:
    QStringList SelectedCols;        // field names of the selected columns, in order of selection
    QList<TCellCoord> SelectedCells; // picked one by one; duplicates possible
    bool FBlockSelecting = false;
    bool FBlockSelected = false;
    TCellCoord FBlockSelectionStart;
    TCellCoord FBlockSelectionEnd;

    // 0-based selected rows, in order of selection, each at most once.
    const QList<int>& SelectedRows() const { return m_selectedRows; }
    // Constant time, whatever the number of selected rows (the painting asks for every cell).
    bool IsRowSelected(int row) const
    {
        return row >= 0 && size_t(row) < m_rowFlags.size() && m_rowFlags[size_t(row)];
    }
    // Removes `row` from the selected rows when it is there, appends it otherwise.
    void AddOrRemoveSelectedRowNum(int row);
    // Toggles every row between `from` and `to` inclusive, walking from `from` to `to`, limited
    // to 0..rowCount-1. Linear in the number of rows toggled and selected.
    void ToggleSelectedRows(int from, int to, int rowCount);
    void ClearSelectedRows();

    // Keeps SelectedCols in step with a column's selected flag: appends `fieldname` when it is
    // selected and not yet listed, removes it when it is deselected.
    void SetColumnSelected(const QString& fieldname, bool selected);

    // Starts a block at `current` reaching to `target`, or, while a block is being extended,
    // moves only its end corner to `target`.
    void ExtendBlockSelection(TCellCoord current, TCellCoord target);
    // The button or key that extended the block was released: the block is complete.
    void FinishBlockSelection();
    // No block, corners (-1, -1), SelectedCells emptied.
    void ResetBlockSelection();
    bool HasBlock() const { return FBlockSelecting || FBlockSelected; }

    // The cell test of the painting, in this order: the column is selected, the row is, the cell
    // was picked, the cell lies inside the block (corners in any order).
    bool IsCellSelected(bool columnSelected, int x, int y) const;

private:
    void setRowFlag(int row, bool on);

    QList<int> m_selectedRows;
    std::vector<bool> m_rowFlags; // m_rowFlags[r]: r is in m_selectedRows
};
