/*
 * Builds a result frame and keeps its three views of one result in step: a tabular grid over the
 * result model, a record grid over a two-field table with one row per column of the current row,
 * and a paint box for the flow-cells view. All three share one cell of a grid layout, with the
 * tool bar above and the status bar below. Both grids get the same cell delegate, which holds a
 * reference to `m_cellLook`, so changing that struct's colours or search state reaches every cell
 * on the next paint. Creators pass tables in through ShowDataset or GrowDataset; each hands the
 * new copy on to the local SQL engine and returns that call's result. Action enable states are
 * recomputed in UpdateActions each time the event loop is about to wait.
 */
#include "TfraGridFrame.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "GridFrameHost.h"
#include "GridFrameServices.h"
#include "datamodule/ResultTableModel.h"
#include "TPaintBox.h"
#include "controls/SQLFontFamily.h"
#include "controls/TQoGridHeader.h"
#include "controls/TQoGridStatusBar.h"
#include "datamodule/ColumnWidthFit.h"
#include "datamodule/FlowCells.h"
#include "datamodule/GridTexts.h"
#include "datamodule/SqlRunMessages.h"
#include "datamodule/TDM.h"
#include "controls/TThemeNotifier.h"
#include "db/FieldType.h"
#include "text/RegexSearch.h"

namespace {

// Lets a TCellVal stand for its text wherever Qt wants one (default editors, default drawing).
void RegisterCellValText()
{
    // A function-local static, so the converter is registered once per process however many frames
    // are built; it converts a cell to its Value text.
    static const bool registered = QMetaType::registerConverter<TCellVal, QString>(
        [](const TCellVal& v) { return v.Value; });
    Q_UNUSED(registered);
}

// The record view's table: a read-only name field of up to 128 characters and an unlimited
// wide-memo value; UpdateRecordGrid adds one row of these per Grid column.
db::FieldDefs RecordFields()
{
    db::FieldDef column{QStringLiteral("Column"), db::FieldType::String, 128};
    column.readOnly = true;
    db::FieldDef value{QStringLiteral("Value"), db::FieldType::WideMemo, db::FieldDef::kUnlimited};
    return {column, value};
}

} // namespace

TfraGridFrame::TfraGridFrame(QWidget* owner, TDM* dm, GridFrameServices* services)
    : QWidget(owner), m_dm(dm), m_services(services)
{
    RegisterCellValText();
    m_colors = Theme::colors(Theme::isDark());
    m_cellLook.colors = m_colors;
    // Called for every cell painted, so it reads the tool bar's visibility and the find box live.
    // It returns the frame's own matcher only while the tool bar shows and there is search text,
    // and null otherwise.
    m_cellLook.marks = [this]() -> const QRegularExpression* {
        return ToolBar->isVisible() && !ceFind->currentText().isEmpty() ? &m_findRe : nullptr;
    };

    fdmtRecord = std::make_shared<db::MemTable>(RecordFields());
    m_model = new ResultTableModel(this);
    // An empty table has no fields, so IsDatasetOpen stays false and UpdateGrid does nothing until
    // ShowDataset supplies a result.
    m_model->SetTable(std::make_shared<db::MemTable>());
    m_recordModel = new ResultTableModel(this);
    m_recordModel->SetTable(fdmtRecord);
    // The record view's editor lets long values be read and copied; nothing is written back.
    m_recordModel->SetEditing(ResultTableModel::Editing::ReadOnly);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateActions();
    CreateToolBar();
    layout->addWidget(ToolBar);

    auto* area = new QWidget(this);
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    pbGrid = new TPaintBox(area);
    pbGrid->setObjectName(QStringLiteral("pbGrid"));
    pbGrid->OnPaint = [this](QPainter& p) { pbGridPaint(p); };
    Grid = new TQoGrid(area);
    Grid->setObjectName(QStringLiteral("Grid"));
    grRecord = new TQoGrid(area);
    grRecord->setObjectName(QStringLiteral("grRecord"));
    // All three views occupy cell (0,0); only one is visible at a time, as SetGridViewMode
    // switches them.
    stack->addWidget(pbGrid, 0, 0);
    stack->addWidget(Grid, 0, 0);
    stack->addWidget(grRecord, 0, 0);
    layout->addWidget(area, 1);

    StatusBar = new TQoGridStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(22);
    layout->addWidget(StatusBar);

    // Grid's in-place editors write back (TfraGridFrameEdit.cpp); UpdateActions turns them on
    // while the result can be edited.
    Grid->SetOptions(TQoGrid::kDefaultOptions);
    // Only Grid gets the frame's editor factory; grRecord keeps the grid's default editors over
    // its read-only model.
    Grid->OnCreateEditor = [this](TQoGrid* grid, QWidget* parent, TQoColumn* column) {
        return GridCreateEditor(grid, parent, column);
    };
    Grid->SetStatusBar(StatusBar);
    grRecord->SetOptions(TQoGrid::kDefaultOptions | TQoGrid::goEditing);
    grRecord->SetRowHeight(20);
    Grid->SetModel(m_model);
    grRecord->SetModel(m_recordModel);
    // Both grids share the same handlers, and each handler receives the grid that fired it, so the
    // frame can tell the tabular view from the record view.
    for (TQoGrid* g : {Grid, grRecord}) {
        g->SetDelegate(new TResultCellDelegate(g, m_cellLook));
        g->OnDrawColumnHeader = [this](TQoGrid* grid, QPainter& p, const QRectF& b, TQoColumn* c) {
            RSDrawColumnHeader(grid, p, b, c);
        };
        g->OnHeaderPress = [this](TQoGrid* grid, TQoColumn* c, Qt::MouseButton button,
                                  Qt::KeyboardModifiers mods, const QPoint& global) {
            GridHeaderPress(grid, c, button, mods, global);
        };
        g->OnSelectCell = [this](TQoGrid* grid, int col, int row) { return GridSelectCell(grid, col, row); };
        g->OnSelChanged = [this](TQoGrid* grid) { GridSelChanged(grid); };
        g->setFont(SqlEditorFont());
        g->setContextMenuPolicy(Qt::PreventContextMenu);
        g->viewport()->setMouseTracking(true);
        // Filters go on the grid and on its viewport because mouse input reaches the viewport
        // while keys and focus reach the grid itself.
        g->installEventFilter(this);
        g->viewport()->installEventFilter(this);
    }
    grRecord->hide();
    pbGrid->hide();
    // The two record-view columns carry the field names "Column" and "Value" from RecordFields, at
    // 150 and 300 pixels wide.
    TQoColumn::CreateColumn(grRecord, QStringLiteral("Column"), false, true, false, true, 150,
                            QStringLiteral("Column"));
    TQoColumn::CreateColumn(grRecord, QStringLiteral("Value"), false, false, false, true, 300,
                            QStringLiteral("Value"));
    StatusBar->installEventFilter(this);

    CreateMenus();
    const Settings defaults;
    // Without a data module a default-constructed Settings supplies the initial state of the copy
    // check boxes.
    const Settings& settings = m_dm ? m_dm->settings() : defaults;
    cbCopyWithHeaders->setChecked(settings.gridCopyWithHeaders);
    cbCopyWithRowNum->setChecked(settings.gridCopyWithRowNum);

    ApplyGridStyle(Grid);
    ApplyGridStyle(grRecord);
    // A new SQL font sends no palette event: the grids take it when the style changes.
    connect(&TThemeNotifier::instance(), &TThemeNotifier::styleChanged, this, [this] {
        ApplyGridStyle(Grid);
        ApplyGridStyle(grRecord);
        pbGrid->update();
    });
    // Both setters work on tool-bar widgets, so they run only after the actions and the tool bar
    // are built; together they start the frame with the close button and the progress strip
    // hidden.
    SetUseInSQLFrame(false);
    SetShowProgressBar(false);
    CreateImpExp();

    // There may be no dispatcher yet; in that case the actions update only on explicit calls. The
    // connection belongs to this frame and ends with it.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TfraGridFrame::UpdateActions);
    UpdateActions();
}

TfraGridFrame::~TfraGridFrame()
{
    // The grids ask their models while they go; let them go first.
    Grid->SetModel(nullptr);
    grRecord->SetModel(nullptr);
    // The local engine closes only after both grids have let go of their models.
    m_local.close();
}

bool TfraGridFrame::IsDatasetOpen(const db::MemTablePtr& table)
{
    // A null table or one with no fields counts as closed; a table that has fields but no rows
    // counts as open.
    return table && table->fieldCount() > 0;
}

// ---------------------------------------------------------------------------------------------
// creator interface

db::Result<> TfraGridFrame::ShowDataset(db::MemTablePtr table)
{
    // Find results point into the old table, so they are dropped before the model changes.
    CloseFindQuery();
    // A null table becomes an empty one, which leaves the frame closed. The grid is rebuilt even
    // if the local engine later fails.
    m_model->SetTable(table ? std::move(table) : std::make_shared<db::MemTable>());
    UpdateGrid();
    UpdateActions();
    // The local SQL engine sees the new copy when it is open; it opens when a command needs it.
    return m_local.setTable(Table());
}

db::Result<> TfraGridFrame::GrowDataset(db::MemTablePtr table)
{
    // Example: with 100 rows of 5 fields shown, a 150-row, 5-field table grows in place. An 80-row
    // table, or one with 6 fields, rebuilds through ShowDataset.
    if (!table || !IsDatasetOpen(Table()) || table->fieldCount() != Table()->fieldCount() ||
        table->recordCount() < Table()->recordCount())
        return ShowDataset(std::move(table));
    CloseFindQuery();
    // Read before GrowTable so that ArrivedRows covers only the new rows, for example 100 to 150.
    const int before = Grid->RowCount();
    m_model->GrowTable(std::move(table));
    // The widths follow the widest values seen while the rows arrive, a bounded sample per step.
    WidenColumnsFor(ColumnWidthFit::ArrivedRows(before, Grid->RowCount()));
    if (TQoGridStatusBar* sb = Grid->StatusBar())
        sb->SetRowCount(Grid->RowCount());
    UpdateActions();
    return m_local.setTable(Table());
}

void TfraGridFrame::SetFetching(bool fetching)
{
    m_fetching = fetching;
    UpdateActions();
}

int TfraGridFrame::ResultSetNumber() const
{
    // The grid's tag stores the result-set number.
    return Grid->Tag();
}

void TfraGridFrame::SetResultSetNumber(int number)
{
    Grid->SetTag(number);
}

void TfraGridFrame::SetStatementHint(const QString& hint)
{
    loToolbarHint->setToolTip(hint);
}

QString TfraGridFrame::StatusText() const
{
    return StatusBar->SimpleText();
}

void TfraGridFrame::SetStatusText(const QString& text)
{
    StatusBar->SetSimpleText(text);
}

int TfraGridFrame::CurrentRecNo() const
{
    // Row() is 0-based, so no current row (-1) gives 0, as the header promises.
    return Grid->Row() + 1;
}

QString TfraGridFrame::FindText() const
{
    return ceFind->currentText();
}

int TfraGridFrame::ChromeHeight() const
{
    // The tool bar is as high as its wrapped rows of panels at the frame's width.
    const int toolBar = ToolBar->hasHeightForWidth() && width() > 0 ? ToolBar->heightForWidth(width())
                                                                     : ToolBar->sizeHint().height();
    return std::max(toolBar, ToolBar->minimumHeight()) + Grid->HeaderHeight() + StatusBar->height() +
           Grid->horizontalScrollBar()->sizeHint().height();
}

int TfraGridFrame::RowHeight() const
{
    return Grid->RowHeight();
}

void TfraGridFrame::UpdateGrid()
{
    const db::MemTablePtr query = Table();
    if (!IsDatasetOpen(query))
        return;
    TQoGrid::TUpdateBracket bracket(Grid);
    Grid->ClearColumns();
    // clear() would drop the typed go-to text, so it is saved here and restored.
    const QString goToText = ceGoToCol->currentText();
    ceGoToCol->clear();
    ceGoToCol->setEditText(goToText);
    DoResetSelection(Grid);
    for (int i = 0; i < query->fieldCount(); ++i) {
        const db::FieldDef& f = query->field(i);
        // Columns start 80 pixels wide with numeric fields flagged, then are fitted below.
        TQoColumn* column = TQoColumn::CreateColumn(Grid, f.name, false, false,
                                                    db::isNumericType(f.type), true, 80, f.name);
        // FieldNo ties the column to field i of the table, whatever order the columns are later
        // put in.
        column->FieldNo = i;
        ceGoToCol->addItem(f.name);
    }
    // Restored again because adding the first item to an empty combo box makes it current and
    // replaces the edit text.
    ceGoToCol->setEditText(goToText);
    Grid->AdjustColWidthsByVisibleRows();
    // Wider values further down widen the fit too, measured on a bounded sample of the rows.
    WidenColumnsFor(ColumnWidthFit::ArrivedRows(0, Grid->RowCount()));
    // Moves to the top-left cell only when there are rows and the grid is not already on row 0.
    if (Grid->RowCount() > 0 && Grid->Row() != 0)
        Grid->SelectCell(0, 0);
    if (TQoGridStatusBar* sb = Grid->StatusBar()) {
        sb->SetRowCount(Grid->RowCount());
        sb->SetFieldCount(Grid->ColumnCount());
    }
}

void TfraGridFrame::WidenColumnsFor(const QList<int>& rows)
{
    // Measuring reads the rows through the model; the result's cursor is left where it was.
    const db::MemTablePtr& table = Table();
    // Restored only when it is still a valid 1-based record; for example, 0 on an empty table is
    // left alone.
    const int recNo = table->recNo();
    Grid->WidenColumnsForRows(rows);
    if (recNo >= 1 && recNo <= table->recordCount())
        table->setRecNo(recNo);
}

void TfraGridFrame::UpdateRecordGrid()
{
    const db::MemTablePtr query = Table();
    if (!IsDatasetOpen(query))
        return;
    TQoGrid::TUpdateBracket bracket(grRecord);
    fdmtRecord->clearRows();
    if (Grid->Row() >= 0)
        query->setRecNo(Grid->Row() + 1);
    // One record row per Grid column, in Grid's current column order, with each value capped at
    // kGridTextLimit characters.
    for (TQoColumn* column : Grid->Columns()) {
        fdmtRecord->beginRow();
        fdmtRecord->addText(QStringView(column->Fieldname));
        fdmtRecord->addText(QStringView(m_model->CurrentText(FieldOf(m_model, column), kGridTextLimit)));
        fdmtRecord->endRow();
    }
    m_recordModel->RecordsChanged();
    if (grRecord->RowCount() > 0)
        grRecord->SelectCell(0, std::clamp(Grid->ColumnIndex(), 0, grRecord->RowCount() - 1));
    // The status bar counts Grid's rows and fields even when the record view is shown.
    StatusBar->SetRowCount(Grid->RowCount());
    StatusBar->SetFieldCount(Grid->ColumnCount());
}

void TfraGridFrame::SetUseInSQLFrame(bool value)
{
    FUseInSQLFrame = value;
    sbCloseGridFrame->setVisible(value);
}

void TfraGridFrame::SetShowProgressBar(bool value)
{
    FShowProgressBar = value;
    loPB->setVisible(value);
    LayoutProgressBar();
    if (value)
        aniPB->start();
    else
        aniPB->stop();
    ToolBar->update();
}

void TfraGridFrame::LayoutProgressBar()
{
    // A 4-pixel strip along the tool bar's bottom edge.
    loPB->setGeometry(0, ToolBar->height() - 4, ToolBar->width(), 4);
    const int w = loPB->width();
    rectPB->resize(w, 4);
    // The animation runs from one strip width left of the strip to one width right of it, so the
    // full-width bar slides across the strip.
    aniPB->setStartValue(QPoint(-w, 0));
    aniPB->setEndValue(QPoint(w, 0));
    loPB->raise();
}

void TfraGridFrame::CloseGridFrame()
{
    // The result becomes an empty table, the record rows are emptied and the record model is told,
    // then the find query and the local engine close.
    m_model->SetTable(std::make_shared<db::MemTable>());
    fdmtRecord->clearRows();
    m_recordModel->RecordsChanged();
    CloseFindQuery();
    m_local.close();
}

void TfraGridFrame::DoResetSelection(TQoGrid* grid)
{
    TQoGrid::TUpdateBracket bracket(grid);
    grid->ClearSelectedRows();
    grid->ResetColumnSelection();
    grid->ResetBlockSelection();
}

// ---------------------------------------------------------------------------------------------
// view modes and state

TQoGrid* TfraGridFrame::ActiveGrid() const
{
    return FGridViewMode == gvmRecord ? grRecord : Grid;
}

bool TfraGridFrame::IsRowSelectionMode() const
{
    return sbSelectionPanel->isChecked();
}

// A call that arrives while a switch is running returns at once, so nested calls from the steps
// below cannot start a second switch.
void TfraGridFrame::SetGridViewMode(TGridViewMode mode)
{
    if (m_switchingMode)
        return;
    m_switchingMode = true;
    // A record-view row is the index of a Grid column, so leaving the record view makes that
    // column current in Grid while keeping Grid's row.
    if (mode == gvmRegular && FGridViewMode == gvmRecord && grRecord->Row() >= 0 && Grid->Row() >= 0)
        Grid->SelectCell(grRecord->Row(), Grid->Row());
    FGridViewMode = mode;
    Grid->setVisible(mode == gvmRegular);
    grRecord->setVisible(mode == gvmRecord);
    pbGrid->setVisible(mode == gvmFlowCells);
    if (mode == gvmRecord)
        UpdateRecordGrid();
    if (mode == gvmFlowCells)
        pbGrid->update();
    QToolButton* button = mode == gvmRecord ? sbRecordView
                          : mode == gvmFlowCells ? sbFlowCellsView
                                                 : sbTabularView;
    button->setChecked(true);
    // Selection-driven state is refreshed for whichever grid is now active.
    GridSelChanged(ActiveGrid());
    m_switchingMode = false;
}

void TfraGridFrame::UpdateActions()
{
    TQoGrid* g = ActiveGrid();
    // Select All, Reset Selection and Copy act on the active grid only while it has focus.
    const bool focused = g->hasFocus();
    const bool open = IsDatasetOpen(TableOf(g));
    const bool gridOpen = IsDatasetOpen(Table());
    const bool hasRows = g->RowCount() > 0;
    acGridSelectAll->setEnabled(focused);
    acResetSelection->setEnabled(focused);
    acFitColWidths->setEnabled(hasRows);
    acIntQuery->setEnabled(Grid->RowCount() > 0 && m_services != nullptr);

    const bool canFind = !ceFind->currentText().isEmpty() && !FSearchInProgress && open;
    acGoToNextFoundGrid->setEnabled(canFind);
    acGoToPrevFoundGrid->setEnabled(canFind);
    acFind->setEnabled(hasRows);
    const bool canGoToCol = !ceGoToCol->currentText().isEmpty() && open;
    acGoToNextCol->setEnabled(canGoToCol);
    acGoToPrevCol->setEnabled(canGoToCol);
    acShowGoToPanel->setEnabled(hasRows);
    acGoToRow->setEnabled(!ceGoToRow->currentText().isEmpty() && hasRows);
    // Navigation always follows Grid, even in record view. With 10 rows, row 0 disables First and
    // Prev, and row 9 disables Next and Last.
    const int row = Grid->Row();
    const int rows = Grid->RowCount();
    acNavFirst->setEnabled(gridOpen && row > 0);
    acNavPrev->setEnabled(gridOpen && row > 0);
    acNavNext->setEnabled(gridOpen && row < rows - 1);
    acNavLast->setEnabled(gridOpen && row < rows - 1);
    acOrderColsAlphabet->setEnabled(FGridViewMode == gvmRegular);
    acOrderColsOriginal->setEnabled(FGridViewMode == gvmRegular);
    acCopy->setEnabled(focused);
    acCopyRows->setEnabled(!g->SelectedRows().isEmpty());
    acCopyCols->setEnabled(!g->SelectedCols.isEmpty());
    acCopyColName->setEnabled(g->ColumnIndex() >= 0 && g->GetColumn(g->ColumnIndex()) != nullptr);
    // These actions are disabled again on every pass.
    for (QAction* a : std::as_const(m_laterActions))
        a->setEnabled(false);
    // Edit actions are set first, so the fetching override below takes precedence over them.
    UpdateEditActions();
    // Actions that need the whole result wait for the end of its fetch.
    const QList<QAction*> whole{acIntQuery,    acFind,         acGoToNextFoundGrid, acGoToPrevFoundGrid,
                                acNewRecord,   acDeleteRecord, acPostRecord,        acUndoLastChange,
                                acSaveTable,   acRefreshTable, acExport,            acImport};
    // Any earlier hint suffix is stripped before it is re-added, so repeated passes never stack "
    // (hint)" twice; once fetching ends, the plain tip and an empty status tip return.
    for (QAction* a : whole) {
        if (m_fetching)
            a->setEnabled(false);
        a->setStatusTip(m_fetching ? WholeResultHintText() : QString());
        QString tip = a->toolTip();
        const QString hint = QStringLiteral(" (") + WholeResultHintText() + QLatin1Char(')');
        if (tip.endsWith(hint))
            tip.chop(hint.size());
        a->setToolTip(m_fetching ? tip + hint : tip);
    }
    UpdateImpExpActions();
}

// ---------------------------------------------------------------------------------------------
// frame-level commands

void TfraGridFrame::GridSelectAll()
{
    ActiveGrid()->SelectAllColumns();
    // Copying and deleting then act on everything until ResetSelection clears this flag.
    FSelectedAll = true;
}

void TfraGridFrame::ResetSelection()
{
    DoResetSelection(ActiveGrid());
    // "Select All" is over too: what is copied or deleted next follows the selections again.
    FSelectedAll = false;
}

void TfraGridFrame::FitColWidths()
{
    ActiveGrid()->AdjustColWidthsByVisibleRows();
}

void TfraGridFrame::QueryThisDataset()
{
    GridFrameServices* services = m_services;
    if (!services)
        return; // no main window to open a tab in (the action is disabled then)
    // Outside a SQL frame no caption is used. A tab captioned "Query1" gives "Local Query1", and
    // an empty caption gives "Local Query".
    const QString caption = FUseInSQLFrame ? services->CurrentSQLTabCaption() : QString();
    const QString fileName = caption.isEmpty() ? QStringLiteral("Local Query")
                                               : QString(QStringLiteral("Local ") + caption);
    services->DoNewQuery(QStringLiteral("Local Dataset"), fileName, Table(),
                         m_local.connectionString(), true);
}

void TfraGridFrame::CloseDataset()
{
    // The command works only inside a SQL frame that has a host; with a single result the host
    // just hides the results instead of removing the frame.
    if (!FUseInSQLFrame || !m_host)
        return;
    if (m_host->ResultSetsCount() <= 1) {
        m_host->ShowHideResults();
        return;
    }
    // The frame goes with its rows: their pending edits are saved or dropped first.
    if (!SettlePendingChanges())
        return;
    GridFrameHost* host = m_host;
    host->BeginResultsUpdate();
    QWidget* area = host->ResultsArea();
    const auto named = [area](const QString& prefix, int n) {
        return area->findChild<QWidget*>(prefix + QString::number(n));
    };
    // The frame's number identifies its own widgets by name: splitter "splGrids" plus n and frame
    // "fraRS" plus n.
    const int n = Grid->Tag();
    if (QWidget* splitter = named(QStringLiteral("splGrids"), n)) {
        delete splitter;
    } else {
        // The last frame fills the remaining space and has no splitter of its own: the one
        // before it goes, and the frame before it fills the space instead.
        for (int k = n - 1; k >= 1; --k) {
            if (QWidget* before = named(QStringLiteral("splGrids"), k)) {
                delete before;
                if (QWidget* frame = named(QStringLiteral("fraRS"), k))
                    host->FillRemainingSpace(frame);
                break;
            }
        }
    }
    CloseGridFrame();
    // This runs inside the frame's own button: leave the results area now, go when idle.
    hide();
    // Detached from the results area at once and destroyed when control returns to the event loop;
    // the host's count then drops by one inside its update bracket.
    setParent(nullptr);
    deleteLater();
    host->SetResultSetsCount(host->ResultSetsCount() - 1);
    host->EndResultsUpdate();
}

// ---------------------------------------------------------------------------------------------
// style

QFont TfraGridFrame::SqlEditorFont() const
{
    // Sizes are pixels.
    QString family;
    // Used when there is no data module; the family then stays empty and SQLFontFamily chooses
    // one.
    int size = 14;
    if (m_dm) {
        family = m_dm->settings().sqlFontFamily;
        size = m_dm->settings().sqlFontSize;
    }
    QFont font(SQLFontFamily(family));
    // Sizes below 1 are raised to 1 pixel.
    font.setPixelSize(std::max(1, size));
    return font;
}

void TfraGridFrame::ApplyGridStyle(TQoGrid* grid)
{
    // Colours are read again on each call, so a theme switch reaches the delegates through
    // m_cellLook.
    m_colors = Theme::colors(Theme::isDark());
    m_cellLook.colors = m_colors;
    pnImpExp->SetFrameColor(m_colors.gray);
    grid->SetFontColor(m_colors.treeText);
    const QFont font = SqlEditorFont();
    grid->setFont(font);
    // Rows and header are 1.2 times the font height, rounded up: a height of 17 gives 20.4, so 21.
    const int rowHeight = int(std::ceil(1.2 * QFontMetricsF(font).height()));
    grid->SetRowHeight(rowHeight);
    grid->SetHeaderHeight(rowHeight);
    QColor line = m_colors.gray;
    // Grid lines use the theme's gray at 35% opacity.
    line.setAlphaF(0.35f);
    grid->SetLineColor(line);
    QPalette palette = grid->viewport()->palette();
    palette.setColor(QPalette::Base, m_colors.treeBG);
    grid->viewport()->setPalette(palette);
    RefreshIcons();
    if (GridFrameServices* services = m_services)
        services->UpdateImages(this);
    grid->viewport()->update();
    grid->Header()->viewport()->update();
}

// Read from the theme at every use rather than kept: a theme switch reaches the frame through
// palette and style events only when they are delivered, and a kept copy would go stale before.
QColor TfraGridFrame::FlowCellColor(int index) const
{
    // Indexes cycle through eight theme colours: index 9 takes colour 1.
    return QColor::fromRgba(FlowCells::Colors(Theme::isDark())[size_t(index % 8)]);
}

void TfraGridFrame::SearchTextChanged()
{
    const QString text = ceFind->currentText();
    // The matcher is rebuilt from the text and the case, regex and whole-word buttons each time
    // the text or a switch changes.
    m_findRe = text.isEmpty() ? QRegularExpression()
                              : text::searchExpression(text, sbFRSCaseSens->isChecked(),
                                                       sbFRSRegEx->isChecked(),
                                                       sbFRSWholeWord->isChecked());
    // The matches of the old text or switches are out of date.
    CloseFindQuery();
    // Both grids repaint so that the cell marks follow the new matcher.
    Grid->viewport()->update();
    grRecord->viewport()->update();
}

void TfraGridFrame::GoToColTextChanged()
{
    const QString text = ceGoToCol->currentText();
    // Column names are matched case-insensitively, as plain text, with no whole-word limit.
    m_goToRe = text.isEmpty() ? QRegularExpression()
                              : text::searchExpression(text, false, false, false);
    // Only the headers repaint, because they draw the go-to marks.
    Grid->Header()->viewport()->update();
    grRecord->Header()->viewport()->update();
}
