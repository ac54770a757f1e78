// The result frame's side of its Import/Export panel (TImpExpPanel): the actions' enable rules and
// what the panel asks of the frame.
#include "TfraGridFrame.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>

#include "GridFrameServices.h"
#include "TImpExpPanel.h"
#include "controls/TQoGridStatusBar.h"
#include "datamodule/ResultTableModel.h"

// Connects the two actions to the frame's handlers and puts the panel's stop button into the tool
// bar, just left of the close button. If the tool bar's layout is not a QHBoxLayout, the stop
// button is not placed at all. ToolBar, sbCloseGridFrame and pnImpExp must already exist when this
// runs.
void TfraGridFrame::CreateImpExp()
{
    connect(acExport, &QAction::triggered, this, &TfraGridFrame::ExportData);
    connect(acImport, &QAction::triggered, this, &TfraGridFrame::ImportData);
    if (auto* bar = qobject_cast<QHBoxLayout*>(ToolBar->layout()))
        bar->insertWidget(bar->indexOf(sbCloseGridFrame), pnImpExp->StopButton());
}

void TfraGridFrame::UpdateImpExpActions()
{
    // Both actions need the tabular view, an open dataset and an idle frame: no fetch under way
    // and no import or export running. Export additionally needs at least one row, so an empty
    // open result can still be imported into.
    const bool tabular = FGridViewMode == gvmRegular;
    const bool open = IsDatasetOpen(Table());
    const bool idle = !m_fetching && !IsImpExpRunning();
    acExport->setEnabled(tabular && open && Grid->RowCount() > 0 && idle);
    acImport->setEnabled(tabular && open && idle);
}

bool TfraGridFrame::IsImpExpRunning() const
{
    return pnImpExp->IsRunning();
}

void TfraGridFrame::ExportData()
{
    // Enable states are recomputed before the panel starts, so the actions reflect the state at
    // the moment of the click.
    UpdateImpExpActions();
    pnImpExp->ExportData();
}

void TfraGridFrame::ImportData()
{
    UpdateImpExpActions();
    pnImpExp->ImportData();
}

void TfraGridFrame::StopImpExp()
{
    pnImpExp->Stop();
}

db::MemTablePtr TfraGridFrame::ShownResult() const
{
    return Table();
}

QList<GridCopy::Column> TfraGridFrame::ShownColumns() const
{
    QList<GridCopy::Column> columns;
    for (const TQoColumn* c : Grid->Columns())
        columns.append({c->Fieldname, FieldOf(m_model, c)});
    return columns;
}

QString TfraGridFrame::ProposedFileName() const
{
    return FUseInSQLFrame && m_services ? m_services->CurrentSQLTabCaption() : QString();
}

GridFrameServices* TfraGridFrame::FileServices() const
{
    return m_services;
}

void TfraGridFrame::ImpExpStarted(bool importing)
{
    // Only an import locks the grid; during an export the grid stays usable.
    if (importing)
        Grid->setEnabled(false);
    SetShowProgressBar(true);
    UpdateActions();
}

void TfraGridFrame::ImpExpProgress(const QString& text)
{
    StatusBar->SetSimpleText(text);
}

void TfraGridFrame::ImpExpEnded(bool importing, bool added)
{
    // Undoes ImpExpStarted in reverse: the progress strip and the status text go, and an import
    // unlocks the grid.
    SetShowProgressBar(false);
    StatusBar->SetSimpleText(QString());
    if (importing)
        Grid->setEnabled(true);
    if (added) {
        // The grid shows the records added, also after a cancel or a stop.
        TQoGrid::TUpdateBracket bracket(Grid);
        // The model is told about the new records while the update bracket is alive, and the grid
        // status bar's row count is refreshed to match.
        m_model->RecordsChanged();
        if (TQoGridStatusBar* sb = Grid->StatusBar())
            sb->SetRowCount(Grid->RowCount());
        // Moves to column 0 of the last row, where the added records end; with 120 rows that is
        // row 119. An empty grid is left where it is.
        if (Grid->RowCount() > 0)
            GoToCell(Grid, 0, Grid->RowCount() - 1);
    }
    UpdateActions();
}
