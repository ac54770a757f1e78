// Mouse and keyboard gestures of the result frame's grids: the cursor, the selections and the
// status bar that follows them.
#include "TfraGridFrame.h"

#include <QEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QAction>
#include <QToolButton>

#include "GridFrameHost.h"
#include "GridFrameServices.h"
#include "datamodule/ResultTableModel.h"
#include "TPaintBox.h"
#include "controls/TQoGridHeader.h"
#include "controls/TQoGridStatusBar.h"
#include "datamodule/GridTexts.h"

namespace {

// The six cursor keys that GridKeyDown and GridKeyUp treat as selection moves. Home, End and Tab
// are not among them, so they neither reset nor extend a block.
bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

} // namespace

// First finds which grid the object belongs to, the grid itself or its viewport. Viewport events
// carry the mouse, while the grid widget carries keys and style changes. Other watched objects are
// the three search boxes and their line edits, the status bar and the tool bar. Returning true
// swallows the event; everything else reaches QWidget's filter.
bool TfraGridFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The tool bar's parts are watched from their creation on, before the grids exist.
    TQoGrid* grid = nullptr;
    if (Grid && (watched == Grid || watched == Grid->viewport()))
        grid = Grid;
    else if (grRecord && (watched == grRecord || watched == grRecord->viewport()))
        grid = grRecord;

    if (grid && watched == grid->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // GridMouseDown's result decides whether the view also receives the press.
            return GridMouseDown(grid, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            // While the left button is down the pointer extends the block; the view must not
            // move the cursor along or scroll.
            return GridMouseMove(grid, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            // The release is never swallowed, so the view finishes its own click handling.
            GridMouseUp(grid, static_cast<QMouseEvent*>(event));
            break;
        case QEvent::Leave:
            // Cell hints belong only to the main grid, so leaving the record grid hides nothing.
            if (grid == Grid) {
                if (GridFrameServices* services = m_services)
                    services->HideGridCellHint();
            }
            break;
        default:
            break;
        }
    } else if (grid) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Menu) {
                const QRect cell = grid->CellRect(grid->ColumnIndex(), grid->Row());
                // The Menu key opens the grid menu at the bottom-left of the current cell. Without
                // a valid cell, the menu opens at the viewport's top-left corner on screen.
                pmGrid->popup(grid->viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint()));
                return true;
            }
            if (key->key() == Qt::Key_F3) {
                // Reached here when the find actions were not yet enabled by the idle update.
                if (key->modifiers() & Qt::ShiftModifier)
                    FindPrev();
                else
                    FindNext();
                return true;
            }
            // Keys other than Menu and F3 update the selection first and are then passed on, so
            // the view still moves the cursor.
            GridKeyDown(grid, key);
            break;
        }
        case QEvent::KeyRelease:
            GridKeyUp(grid, static_cast<QKeyEvent*>(event));
            break;
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            ApplyGridStyle(grid);
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::KeyPress && BoxOf(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool back = key->modifiers() & Qt::ShiftModifier;
            const QComboBox* box = BoxOf(watched);
            // Enable states are refreshed before an action is triggered. Shift+Enter searches or
            // jumps backwards. The row box has no backward direction, so Enter and Shift+Enter
            // both go to the typed row.
            UpdateActions();
            if (box == ceFind)
                (back ? acGoToPrevFoundGrid : acGoToNextFoundGrid)->trigger();
            else if (box == ceGoToCol)
                (back ? acGoToPrevCol : acGoToNextCol)->trigger();
            else
                acGoToRow->trigger();
            // Swallowed so the combo box does not also act on the Enter.
            return true;
        }
    } else if (watched == StatusBar) {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            pbGrid->update(); // the flow cells' colours follow the theme
    } else if (watched == ToolBar) {
        // The progress strip is laid out again on a resize of the tool bar, but only while it is
        // shown.
        if (event->type() == QEvent::Resize && FShowProgressBar)
            LayoutProgressBar();
    }
    return QWidget::eventFilter(watched, event);
}

// Returns nullptr for any object that is none of the three boxes or their line edits.
QComboBox* TfraGridFrame::BoxOf(QObject* watched) const
{
    for (QComboBox* box : {ceFind, ceGoToCol, ceGoToRow})
        if (watched == box || watched == box->lineEdit())
            return box;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// mouse

bool TfraGridFrame::GridMouseDown(TQoGrid* grid, QMouseEvent* event)
{
    // A right click opens the grid menu at the pointer and swallows the press. It also clears the
    // pressed flag, so a later move cannot extend a block.
    if (event->button() == Qt::RightButton) {
        FMBLeftIsPressed = false;
        pmGrid->popup(event->globalPosition().toPoint());
        return true;
    }
    // Middle and other buttons go to the view untouched.
    if (event->button() != Qt::LeftButton)
        return false;
    const db::MemTablePtr& query = TableOf(grid);
    // A closed or empty result leaves the click entirely to the view.
    if (!IsDatasetOpen(query) || query->recordCount() == 0)
        return false;
    const TCellCoord cell = grid->CellAt(event->position().toPoint());
    // A negative row means the click was below the rows or off the grid.
    if (cell.Y < 0)
        return false;
    // The old cursor is taken before SelectCell moves it, because it is the anchor for
    // Shift+click.
    const TCellCoord before{grid->ColumnIndex(), grid->Row()};
    grid->setFocus(Qt::MouseFocusReason);
    grid->SelectCell(cell.X, cell.Y);
    if (m_host)
        m_host->SetLastActiveControl(grid);
    TQoGrid::TUpdateBracket bracket(grid);
    FMBLeftIsPressed = true;
    m_pressCell = cell;
    // A select-all is dropped before any new selection is built.
    if (FSelectedAll)
        ResetSelection();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // In row mode, Ctrl toggles the clicked row and Shift toggles the range from the old row to
    // the clicked one. For example, with the cursor on row 3, Shift+click on row 7 toggles rows 3
    // to 7. A plain click leaves the row selection as it is.
    if (IsRowSelectionMode()) {
        if (mods & Qt::ControlModifier)
            grid->AddOrRemoveSelectedRowNum(cell.Y);
        else if (mods & Qt::ShiftModifier)
            grid->ToggleSelectedRows(before.Y >= 0 ? before.Y : cell.Y, cell.Y, grid->RowCount());
    } else {
        if (mods & Qt::ShiftModifier) {
            // A new block is anchored at the cell that was current before the click.
            ExtendBlockSelection(grid, before.Y >= 0 ? before : cell, cell);
        } else if (mods & Qt::ControlModifier) {
            grid->SelectedCells.append(cell);
        } else {
            // A plain click drops any block selection.
            grid->ResetBlockSelection();
        }
    }
    // The view still sees the press (double-clicks open the editor); the cell is current already.
    return false;
}

// Maps a drag position, possibly outside the viewport, to the nearest cell. Above the viewport
// gives row 0 and below it gives the last row. Inside, with TopRow 10, RowHeight 20 and y 45, the
// row is 10 + 2 = 12, capped at rows - 1. An empty grid yields a default-constructed coordinate.
TCellCoord TfraGridFrame::CellNearest(TQoGrid* grid, const QPoint& pos) const
{
    const int rows = grid->RowCount();
    const int cols = grid->ColumnCount();
    if (rows == 0 || cols == 0)
        return {};
    int row = rows - 1; // below the rows (or below the grid)
    if (pos.y() < 0)
        row = 0;
    else if (pos.y() < grid->viewport()->height())
        row = std::min(rows - 1, grid->TopRow() + pos.y() / grid->RowHeight());
    int col = cols - 1; // right of the columns (or of the grid)
    // Past the last section logicalIndexAt gives -1, so the column stays the last one. A found
    // section is converted from the header's logical index to its display position.
    const int logical = grid->Header()->logicalIndexAt(pos.x());
    if (pos.x() < 0)
        col = 0;
    else if (logical >= 0 && pos.x() < grid->viewport()->width())
        col = grid->LogicalToDisplay(logical);
    return {col, row};
}

bool TfraGridFrame::GridMouseMove(TQoGrid* grid, QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Without the left button held, the move only shows a cell hint and is left to the view.
    if (!FMBLeftIsPressed) {
        if (GridFrameServices* services = m_services)
            services->ShowGridCellHint(grid, pos);
        return false;
    }
    const TCellCoord cell = CellNearest(grid, pos);
    // A pointer that has not left the pressed cell starts no block.
    if (cell.Y >= 0 && (grid->FBlockSelecting || !(cell == m_pressCell)))
        ExtendBlockSelection(grid, {grid->ColumnIndex(), grid->Row()}, cell);
    return true;
}

void TfraGridFrame::GridMouseUp(TQoGrid* grid, QMouseEvent*)
{
    // Ends the drag. A block that was being built is finished and the viewport is repainted to
    // show it.
    FMBLeftIsPressed = false;
    if (grid->FBlockSelecting) {
        grid->FinishBlockSelection();
        grid->viewport()->update();
    }
}

void TfraGridFrame::ExtendBlockSelection(TQoGrid* grid, TCellCoord current, TCellCoord target)
{
    TQoGrid::TUpdateBracket bracket(grid);
    // The qualified call runs GridSelection's version on the grid, whatever TQoGrid itself
    // declares under that name.
    grid->GridSelection::ExtendBlockSelection(current, target);
}

// ---------------------------------------------------------------------------------------------
// keys

void TfraGridFrame::GridKeyDown(TQoGrid* grid, QKeyEvent* event)
{
    const int key = event->key();
    // Only the six navigation keys affect the selection.
    if (!isNavigationKey(key))
        return;
    if (FSelectedAll)
        ResetSelection();
    // Without Shift, a navigation key drops the block and leaves the move to the view.
    if (!(event->modifiers() & Qt::ShiftModifier)) {
        grid->ResetBlockSelection();
        return;
    }
    const int rows = grid->RowCount();
    const int row = grid->Row();
    const int col = grid->ColumnIndex();
    // Nothing is selected in an empty grid or when there is no current row.
    if (rows == 0 || row < 0)
        return;
    const int visible = grid->VisibleRows();
    if (IsRowSelectionMode()) {
        // The key then moves the cursor as usual: with the extra row, a page key ends on the row
        // after the toggled ones, so repeated presses toggle adjacent pages.
        if (key == Qt::Key_PageUp) {
            {
                TQoGrid::TUpdateBracket bracket(grid);
                // With the cursor on row 40 and 20 visible rows, PageUp toggles rows 21 to 40 and
                // moves the cursor to 39.
                grid->ToggleSelectedRows(row - visible + 1, row, rows);
            }
            grid->SelectCell(col, std::max(0, row - 1));
        } else if (key == Qt::Key_PageDown) {
            {
                TQoGrid::TUpdateBracket bracket(grid);
                // With the cursor on row 10 and 20 visible rows, PageDown toggles rows 10 to 29,
                // then the cursor is set to 11 before the view's own move.
                grid->ToggleSelectedRows(row, row + visible - 1, rows);
            }
            grid->SelectCell(col, std::min(rows - 1, row + 1));
        } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
            TQoGrid::TUpdateBracket bracket(grid);
            grid->AddOrRemoveSelectedRowNum(row);
        }
        return;
    }
    // In cell mode, the target is one step, or one page minus one row, away from the cursor.
    // Example: PageDown on row 5 with 12 visible rows targets row 16; in a 10-row result that is
    // clamped to row 9.
    TCellCoord target{col, row};
    switch (key) {
    case Qt::Key_PageUp:
        target.Y = row - visible + 1;
        break;
    case Qt::Key_PageDown:
        target.Y = row + visible - 1;
        break;
    case Qt::Key_Left:
        target.X = col - 1;
        break;
    case Qt::Key_Up:
        target.Y = row - 1;
        break;
    case Qt::Key_Right:
        target.X = col + 1;
        break;
    case Qt::Key_Down:
        target.Y = row + 1;
        break;
    default:
        break;
    }
    target.X = std::clamp(target.X, 0, grid->ColumnCount() - 1);
    target.Y = std::clamp(target.Y, 0, rows - 1);
    // The block is anchored at the cell the cursor is on before the view moves it.
    ExtendBlockSelection(grid, {col, row}, target);
}

void TfraGridFrame::GridKeyUp(TQoGrid* grid, QKeyEvent* event)
{
    // Releasing the key ends a block built by Shift+arrows, as GridMouseUp does for a drag.
    if (isNavigationKey(event->key()) && grid->FBlockSelecting) {
        grid->FinishBlockSelection();
        grid->viewport()->update();
    }
}

// ---------------------------------------------------------------------------------------------
// headers, cursor and status bar

void TfraGridFrame::GridHeaderPress(TQoGrid* grid, TQoColumn* column, Qt::MouseButton button,
                                    Qt::KeyboardModifiers modifiers, const QPoint& globalPos)
{
    // A right click puts the cursor in the clicked column, keeping the row (row 0 if none), then
    // opens the header menu. Nothing happens when the grid has no columns.
    if (button == Qt::RightButton) {
        if (grid->ColumnCount() > 0) {
            if (grid->RowCount() > 0)
                grid->SelectCell(column->Index(), std::max(0, grid->Row()));
            pmHeader->popup(globalPos);
        }
        return;
    }
    // Any other button sorts through HeaderClick, with Ctrl passed on to it.
    HeaderClick(grid, column, modifiers & Qt::ControlModifier);
}

bool TfraGridFrame::GridSelectCell(TQoGrid* grid, int col, int row)
{
    // Always returns true, so the cell change is never refused.
    TQoGrid* active = ActiveGrid();
    if (active->IsEditing()) {
        // Focusing the grid ends the editing and keeps the typed value.
        active->setFocus(Qt::OtherFocusReason);
    }
    const db::MemTablePtr& query = TableOf(grid);
    if (!IsDatasetOpen(query) || col < 0 || row < 0)
        return true;
    // Edits of the in-memory result are applied at once: leaving a row has nothing to post.
    query->setRecNo(row + 1);
    const db::MemTablePtr& shown = Table();
    int field = -1;
    if (grid == grRecord) {
        // A line of the record view stands for the column at that display position of Grid.
        const TQoColumn* column = Grid->GetColumn(row);
        if (column && IsDatasetOpen(shown))
            field = FieldOf(m_model, column);
    } else if (const TQoColumn* column = grid->GetColumn(col)) {
        field = FieldOf(ModelOf(grid), column);
    }
    // Field types in the record view come from the shown table, and in other grids from that
    // grid's own table.
    const db::MemTablePtr& described = grid == grRecord ? shown : query;
    // The status bar's field type is left unchanged when no field was found.
    if (field >= 0 && StatusBar)
        StatusBar->FieldType = FieldTypeText(described->field(field));
    return true;
}

void TfraGridFrame::GridSelChanged(TQoGrid* grid)
{
    // Positions are shown 1-based. In the record view the field number is the record grid's row,
    // because each of its lines is a column.
    StatusBar->SetRow(Grid->Row() + 1);
    StatusBar->SetField(FGridViewMode == gvmRecord ? grRecord->Row() + 1 : Grid->ColumnIndex() + 1);
    // Only cursor moves in the main grid redraw the record grid or the flow cells, since both show
    // Grid's current row.
    if (grid == Grid) {
        if (FGridViewMode == gvmRecord)
            UpdateRecordGrid();
        else if (FGridViewMode == gvmFlowCells)
            pbGrid->update();
    }
}
