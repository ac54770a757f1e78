// The result frame's commands: sorting by header, search, go to column and row, the navigator,
// column order and copying.
#include "TfraGridFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QToolButton>

#include "datamodule/ResultTableModel.h"
#include "controls/ComboHistory.h"
#include "controls/TQoGridHeader.h"
#include "controls/TQoGridStatusBar.h"
#include "datamodule/ErrorText.h"
#include "datamodule/GridCopy.h"
#include "datamodule/GridFinder.h"
#include "datamodule/GridNavigation.h"
#include "datamodule/GridSort.h"

namespace {

QList<GridCopy::Column> copyColumns(const TQoGrid* grid, const ResultTableModel* model)
{
    QList<GridCopy::Column> columns;
    for (const TQoColumn* c : grid->Columns())
        columns.append({c->Fieldname, TfraGridFrame::FieldOf(model, c)});
    return columns;
}

} // namespace

// Returns the main model's table; the record view's model is reached only through TableOf and
// ModelOf.
const db::MemTablePtr& TfraGridFrame::Table() const
{
    return m_model->Table();
}

// Returns by reference, so a grid that belongs to neither model gets the empty function-local
// static pointer rather than a reference to a temporary.
const db::MemTablePtr& TfraGridFrame::TableOf(const TQoGrid* grid) const
{
    static const db::MemTablePtr none;
    const ResultTableModel* model = ModelOf(grid);
    return model ? model->Table() : none;
}

// Gives -1 when either the model or the column is null; otherwise the model resolves the field
// from the column's name and number.
int TfraGridFrame::FieldOf(const ResultTableModel* model, const TQoColumn* column)
{
    return model && column ? model->FieldOf(column->Fieldname, column->FieldNo) : -1;
}

// Only the frame's two grids have models: grRecord maps to the record model and Grid to the main
// model, and any other grid gives nullptr.
ResultTableModel* TfraGridFrame::ModelOf(const TQoGrid* grid) const
{
    if (grid == grRecord)
        return m_recordModel;
    return grid == Grid ? m_model : nullptr;
}

// Called before anything that reorders or changes rows (sorting, edits), so a later search does
// not walk an outdated query.
void TfraGridFrame::CloseFindQuery()
{
    fdlqFind.Close();
}

void TfraGridFrame::ShowError(const db::Error& error)
{
    // The error message goes to the status bar in normalized form; no dialog is shown, unlike the
    // edit file's ShowErrorMessage.
    StatusBar->SetSimpleText(NormalizeErrorText(error.message));
}

// Selection comes first, then scrolling, so the cell is both current and visible.
void TfraGridFrame::GoToCell(TQoGrid* grid, int col, int row)
{
    grid->SelectCell(col, row);
    grid->ScrollToCell(col, row);
}

void TfraGridFrame::SetClipboardText(const QString& text)
{
    // With no clipboard the text is dropped silently.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// ---------------------------------------------------------------------------------------------
// sorting

void TfraGridFrame::HeaderClick(TQoGrid* grid, TQoColumn* column, bool ctrl)
{
    // Sorting reorders rows, so an open search query would point at stale positions.
    CloseFindQuery();
    TQoGrid::TUpdateBracket bracket(grid);
    // In row selection mode a header click selects columns and never sorts: Ctrl toggles this
    // column; a plain click on a selected column clears every selection; a plain click on an
    // unselected one leaves it as the only selected column.
    if (IsRowSelectionMode()) {
        if (ctrl) {
            column->SetIsSelected(!column->IsSelected());
        } else if (column->IsSelected()) {
            grid->ResetColumnSelection();
        } else {
            grid->ResetColumnSelection();
            column->SetIsSelected(true);
        }
        return;
    }
    ResultTableModel* model = ModelOf(grid);
    if (!model || !model->IsOpen() || m_fetching)
        return; // a result still fetched is sorted once it is complete
    const db::MemTablePtr& table = model->Table();
    // The new sort spec, direction and sort index come from the table's current spec, this
    // column's marker and position, and whether Ctrl was held.
    const GridSort::ClickResult r =
        GridSort::HeaderClick(table->sortSpec(), column->Fieldname,
                              static_cast<GridSort::Direction>(column->SortDirection),
                              column->SortIndex(), ctrl);
    // The table is sorted before any header marker changes, so a failed sort leaves both the
    // markers and the order as they were.
    if (auto sorted = table->setSort(r.spec); !sorted.ok()) {
        ShowError(sorted.error());
        return;
    }
    // A plain click starts a new single-column sort, so every other column loses its direction
    // marker.
    if (r.clearOthers) {
        for (TQoColumn* other : grid->Columns())
            if (other != column)
                other->SortDirection = sdNone;
    }
    column->SortDirection = static_cast<TSortDirection>(r.direction);
    column->SetSortIndex(r.index);
    // The model is told the records moved so the views repaint in the new order.
    model->RecordsChanged();
    // The record and flow-cells views follow Grid's cursor, so they are refreshed once its rows
    // have moved.
    if (grid == Grid && FGridViewMode != gvmRegular)
        GridSelChanged(Grid);
}

// ---------------------------------------------------------------------------------------------
// search

void TfraGridFrame::ShowFind()
{
    sbSearchPanel->setChecked(true);
    // The checked button and the shown panel go together; the search combo is passed so it can
    // take focus.
    ShowToolbarPanel(sbSearchPanel, pnSearch, ceFind);
    ceFind->lineEdit()->selectAll();
}

void TfraGridFrame::FindNext()
{
    Find(true);
}

void TfraGridFrame::FindPrev()
{
    Find(false);
}

void TfraGridFrame::Find(bool next)
{
    const QString text = ceFind->currentText();
    // The search runs over the result copy in the tabular grid (the record view's lines are not
    // records of it); the record and flow-cells views follow Grid's cursor.
    if (FSearchInProgress || text.isEmpty() || !m_model->IsOpen())
        return;
    // The flag blocks re-entry and disables actions; the Done guard's destructor clears it and
    // updates the actions on every return path, early error returns included.
    FSearchInProgress = true;
    UpdateActions();
    struct Done {
        TfraGridFrame* f;
        ~Done()
        {
            f->FSearchInProgress = false;
            f->UpdateActions();
        }
    } done{this};

    // One field index per Grid column, in display order; the same list goes to the query and to
    // the request, so column positions in results match the grid.
    QList<int> fields;
    for (const TQoColumn* c : Grid->Columns())
        fields.append(FieldOf(m_model, c));
    // Case sensitivity, regular expression and whole-word options are read from the toggle buttons
    // at the moment the search starts.
    const GridFindQuery::Switches switches{sbFRSCaseSens->isChecked(), sbFRSRegEx->isChecked(),
                                           sbFRSWholeWord->isChecked()};
    GridFinder finder(
        fdlqFind, [&] { return fdlqFind.Open(m_local, fields, text, switches); },
        [this](const QString& status) {
            // Shown at once: a search over many rows takes a while.
            StatusBar->SetSimpleText(status);
            // Repainting at once shows the status before the long search blocks the event loop.
            StatusBar->lbSimpleText->repaint();
        });
    GridFinder::Request rq;
    rq.table = m_model->Table().get();
    rq.fields = fields;
    // The search starts from the current cell, so repeated FindNext calls step from match to
    // match.
    rq.col = Grid->ColumnIndex();
    rq.row = Grid->Row();
    rq.matcher = m_findRe;
    rq.wrapAround = sbFRSWrapAround->isChecked();
    const db::Result<GridFinder::Outcome> outcome = next ? finder.FindNext(rq) : finder.FindPrev(rq);
    if (!outcome.ok()) {
        ShowError(outcome.error());
        return;
    }
    // Only a successful search moves the cursor and stores the text in the combo history; a miss
    // leaves both unchanged.
    if (outcome.value().found) {
        GoToCell(Grid, outcome.value().cell.X, outcome.value().cell.Y);
        AddNewItemToComboEdit(ceFind, text);
    }
}

// ---------------------------------------------------------------------------------------------
// go to, navigator, column order

void TfraGridFrame::GoToNextCol()
{
    // Works on whichever grid is active, so in record view it steps through that grid's field
    // names rather than Grid's.
    TQoGrid* g = ActiveGrid();
    QStringList names;
    for (const TQoColumn* c : g->Columns())
        names << c->Fieldname;
    const int k = GridNavigation::NextColumn(names, g->ColumnIndex(), m_goToRe);
    if (k < 0) {
        StatusBar->SetSimpleText(QStringLiteral("Not found"));
        return;
    }
    // Row() can be -1 when no row is current; clamping to 0 still lets the column jump happen.
    GoToCell(g, k, std::max(0, g->Row()));
    StatusBar->SetSimpleText(QStringLiteral("Found"));
    AddNewItemToComboEdit(ceGoToCol, ceGoToCol->currentText());
}

void TfraGridFrame::GoToPrevCol()
{
    TQoGrid* g = ActiveGrid();
    QStringList names;
    for (const TQoColumn* c : g->Columns())
        names << c->Fieldname;
    // Same as GoToNextCol, but searching backwards from the current column.
    const int k = GridNavigation::PrevColumn(names, g->ColumnIndex(), m_goToRe);
    if (k < 0) {
        StatusBar->SetSimpleText(QStringLiteral("Not found"));
        return;
    }
    GoToCell(g, k, std::max(0, g->Row()));
    StatusBar->SetSimpleText(QStringLiteral("Found"));
    AddNewItemToComboEdit(ceGoToCol, ceGoToCol->currentText());
}

void TfraGridFrame::GoToRow()
{
    const QString text = ceGoToRow->currentText();
    // The typed text is checked against the row count; a negative row means it was rejected, and
    // the status then says why.
    const GridNavigation::RowTarget t = GridNavigation::GoToRow(text, Grid->RowCount());
    if (t.row < 0) {
        StatusBar->SetSimpleText(t.status);
        return;
    }
    // A column index of -1 becomes column 0; a successful jump clears any earlier status message.
    GoToCell(Grid, std::max(0, Grid->ColumnIndex()), t.row);
    AddNewItemToComboEdit(ceGoToRow, text);
    StatusBar->SetSimpleText(QString());
}

void TfraGridFrame::NavFirst()
{
    // An empty grid or a cursor already on the first row moves nothing.
    if (Grid->RowCount() > 0 && Grid->Row() != 0)
        GoToCell(Grid, std::max(0, Grid->ColumnIndex()), 0);
}

void TfraGridFrame::NavPrev()
{
    // Stepping back from row 0 or from no current row (-1) does nothing.
    if (Grid->Row() > 0)
        GoToCell(Grid, std::max(0, Grid->ColumnIndex()), Grid->Row() - 1);
}

void TfraGridFrame::NavNext()
{
    // With no current row (-1) and 5 rows, -1 < 4 holds and the cursor goes to row 0; with 0 rows,
    // -1 < -1 fails and nothing moves.
    if (Grid->Row() < Grid->RowCount() - 1)
        GoToCell(Grid, std::max(0, Grid->ColumnIndex()), Grid->Row() + 1);
}

void TfraGridFrame::NavLast()
{
    if (Grid->RowCount() > 0 && Grid->Row() < Grid->RowCount() - 1)
        GoToCell(Grid, std::max(0, Grid->ColumnIndex()), Grid->RowCount() - 1);
}

void TfraGridFrame::OrderColsAlphabet()
{
    TQoGrid::TUpdateBracket bracket(Grid);
    QStringList names;
    for (const TQoColumn* c : Grid->Columns())
        names << c->Fieldname;
    // The moves are applied in the order given, each one on the grid as the previous moves left
    // it; the bracket repaints only once at the end.
    for (const auto& [from, to] : GridNavigation::AlphabeticalMoves(names))
        Grid->MoveColumn(Grid->GetColumn(from), to);
}

void TfraGridFrame::OrderColsOriginal()
{
    TQoGrid::TUpdateBracket bracket(Grid);
    QList<int> creation;
    for (const TQoColumn* c : Grid->Columns())
        creation << c->FCreationIndex;
    // Restores the order in which the columns were created, using each column's FCreationIndex.
    for (const auto& [from, to] : GridNavigation::CreationMoves(creation))
        Grid->MoveColumn(Grid->GetColumn(from), to);
}

// ---------------------------------------------------------------------------------------------
// copying

void TfraGridFrame::Copy()
{
    // When everything is selected, the copy goes through the column path, so all of each selected
    // column is copied.
    if (FSelectedAll) {
        CopyCols();
        return;
    }
    TQoGrid* g = ActiveGrid();
    ResultTableModel* model = ModelOf(g);
    if (!model || !model->IsOpen())
        return;
    // The table, the resolved columns, the grid's selection and the current cell together decide
    // the text; the header and row-number checkboxes are read now.
    SetClipboardText(GridCopy::CellsText(*model->Table(), copyColumns(g, model), *g,
                                         {g->ColumnIndex(), g->Row()}, cbCopyWithHeaders->isChecked(),
                                         cbCopyWithRowNum->isChecked()));
}

db::Result<QString> TfraGridFrame::BuildDelimitedText(const QString& separator, bool selectedOnly,
                                                      bool rowNumbers, bool headers)
{
    // The options are filled in before the open check, but a closed model still returns the "No
    // dataset" error and nothing is built.
    GridCopy::DelimitedTextOptions o;
    o.separator = separator;
    o.selectedOnly = selectedOnly;
    o.selectedRows = Grid->SelectedRows();
    o.rowNumbers = rowNumbers;
    o.headers = headers;
    if (!m_model->IsOpen())
        return db::Error::make(QStringLiteral("No dataset"));
    return GridCopy::BuildDelimitedText(*m_model->Table(), copyColumns(Grid, m_model), o);
}

void TfraGridFrame::CopyRows()
{
    // Rows and columns are those of the result copy: in record view too, they come from Grid.
    if (Grid->SelectedRows().isEmpty() || !m_model->IsOpen())
        return;
    // Tab-separated, selected rows only; the header and row-number options follow the same
    // checkboxes as Copy.
    const db::Result<QString> text = BuildDelimitedText(QStringLiteral("\t"), true,
                                                        cbCopyWithRowNum->isChecked(),
                                                        cbCopyWithHeaders->isChecked());
    if (!text.ok()) {
        ShowError(text.error());
        return;
    }
    SetClipboardText(text.value());
}

void TfraGridFrame::CopyCols()
{
    if (Grid->SelectedCols.isEmpty() || !m_model->IsOpen())
        return;
    QList<GridCopy::Column> columns;
    const QList<TQoColumn*> all = Grid->Columns();
    // The columns keep the order of SelectedCols, not the display order. A name with no matching
    // grid column falls back to the table's own field index for that name.
    for (const QString& name : std::as_const(Grid->SelectedCols)) {
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const TQoColumn* c) { return c->Fieldname == name; });
        columns.append({name, it == all.end() ? m_model->Table()->fieldIndex(name) : FieldOf(m_model, *it)});
    }
    const db::Result<QString> text = GridCopy::ColumnsText(*m_model->Table(), columns, cbCopyWithHeaders->isChecked(),
                                                           cbCopyWithRowNum->isChecked());
    if (!text.ok()) {
        ShowError(text.error());
        return;
    }
    SetClipboardText(text.value());
}

void TfraGridFrame::CopyColName()
{
    TQoGrid* g = ActiveGrid();
    // GetColumn gives null for a missing column, such as index -1, and then the clipboard is left
    // unchanged.
    if (const TQoColumn* c = g->GetColumn(g->ColumnIndex()))
        SetClipboardText(c->Fieldname);
}
