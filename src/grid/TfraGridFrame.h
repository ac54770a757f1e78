#pragma once

#include <QRegularExpression>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "controls/Theme.h"
#include "controls/TQoGrid.h"
#include "datamodule/GridCellValue.h"
#include "datamodule/GridFindQuery.h"
#include "datamodule/LocalDataset.h"
#include "TImpExpPanel.h"
#include "TResultCellDelegate.h"
#include "db/MemTable.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPropertyAnimation;
class QToolButton;
class GridFrameHost;
class GridFrameServices;
class TDM;
class TPaintBox;
class TQoGridStatusBar;
class ResultTableModel;

// View modes of a result frame.
enum TGridViewMode { gvmRegular, gvmRecord, gvmFlowCells };

// The result frame: one result set shown in a grid (tabular view), as one line per field of the
// current row (record view) or as coloured boxes (flow-cells view), with a status bar and a tool
// bar of collapsible panels. The result copy is held by the grid's model (ResultTableModel), which
// the frame's own local SQLite connection sees under the name "fdmtQuery"; cells are drawn by
// TResultCellDelegate, headers by the frame.
//
// A creator fills the frame with ShowDataset(). Inside a SQL frame it sets UseInSQLFrame, the
// host (which closing a dataset needs) and the result-set number. The frame's parts are its own;
// other classes use the intent-level methods below. The local SQL engine costs nothing until a
// command (search, copying rows or columns) needs it.
class TfraGridFrame : public QWidget, private TImpExpPanel::Host {
    Q_OBJECT
public:
    // `dm` gives the editor font and the copy settings; without it (a frame on its own) the
    // defaults apply and changed copy settings are not kept. `services` are the main window's
    // (file dialogs, cell hints, new tabs); without them the frame shows the plain file dialogs,
    // no cell hints, and "Query This Dataset..." is disabled.
    explicit TfraGridFrame(QWidget* owner = nullptr, TDM* dm = nullptr, GridFrameServices* services = nullptr);
    ~TfraGridFrame() override;

    // ---- for the creator
    // Makes `table` the result copy and shows it.
    db::Result<> ShowDataset(db::MemTablePtr table);
    // Shows `table` in place of the shown dataset when it holds the same fields and at least its
    // rows (a result growing while it is fetched): the new rows follow, the columns, the
    // position and the selections stay. Otherwise the same as ShowDataset().
    db::Result<> GrowDataset(db::MemTablePtr table);
    // While true the result is still fetched: what needs the whole result (sort, search,
    // editing, export, querying the dataset) waits, its actions disabled with a hint.
    void SetFetching(bool fetching);
    bool Fetching() const { return m_fetching; }
    // Rebuilds Grid's columns and rows for its dataset (nothing when it is not open).
    void UpdateGrid();
    // Refills the record view from Grid's current row.
    void UpdateRecordGrid();
    bool UseInSQLFrame() const { return FUseInSQLFrame; }
    void SetUseInSQLFrame(bool value);
    GridFrameHost* Host() const { return m_host; }
    // The main window's services (see the constructor); null takes them away.
    void SetServices(GridFrameServices* services) { m_services = services; }
    void SetHost(GridFrameHost* host) { m_host = host; }
    // The 1-based number of the result set in its SQL frame (Grid's tag).
    int ResultSetNumber() const;
    void SetResultSetNumber(int number);
    // The tool bar's hint (the statement that gave the result).
    void SetStatementHint(const QString& hint);
    // The status bar's message text.
    QString StatusText() const;
    void SetStatusText(const QString& text);
    bool ShowProgressBar() const { return FShowProgressBar; }
    void SetShowProgressBar(bool value);
    // Closes the datasets, the find query and the local SQL engine.
    void CloseGridFrame();
    // Empties the grid's selected rows, then its column and block selections.
    void DoResetSelection(TQoGrid* grid);

    // ---- state
    // The result copy.
    const db::MemTablePtr& Dataset() const { return Table(); }
    // The tabular grid (the one the navigator moves, whatever the view mode).
    TQoGrid* ResultGrid() const { return Grid; }
    // The record view in record view, Grid otherwise.
    TQoGrid* ActiveGrid() const;
    // 1-based number of the current record in the grid's order, 0 without one.
    int CurrentRecNo() const;
    QString FindText() const;
    // Height of everything but the rows: tool bar, header, status bar and scroll bar.
    int ChromeHeight() const;
    int RowHeight() const;
    TGridViewMode GridViewMode() const { return FGridViewMode; }
    void SetGridViewMode(TGridViewMode mode);
    // The Selection panel's button is pressed: clicks and keys select whole rows and columns.
    bool IsRowSelectionMode() const;
    bool IsSelectedAll() const { return FSelectedAll; }
    bool IsSearchInProgress() const { return FSearchInProgress; }
    // The colour of the index-th box of the flow-cells view, in the current theme.
    QColor FlowCellColor(int index) const;
    // The local SQL engine is open (it opens when a command first needs it).
    bool IsLocalSqlOpen() const { return m_local.isOpen(); }
    // Re-evaluates the actions' enable rules (the frame does so whenever the event loop idles).
    void UpdateActions();
    static bool IsDatasetOpen(const db::MemTablePtr& table);
    // The field of the model's table that `column` shows (-1 without one).
    static int FieldOf(const ResultTableModel* model, const TQoColumn* column);

    // ---- frame-level commands
    void GridSelectAll();
    void ResetSelection();
    void FitColWidths();
    void QueryThisDataset();
    // "Close dataset": removes this frame and its splitter from the SQL frame.
    void CloseDataset();
    // "Find...": shows the Search panel with the focus in its box.
    void ShowFind();
    void FindNext();
    void FindPrev();
    // A left press on the header of `column` of `grid`: sorting, or column selection in
    // row-selection mode.
    void HeaderClick(TQoGrid* grid, TQoColumn* column, bool ctrl);
    void GoToNextCol();
    void GoToPrevCol();
    void GoToRow();
    void NavFirst();
    void NavPrev();
    void NavNext();
    void NavLast();
    void OrderColsAlphabet();
    void OrderColsOriginal();
    void Copy();
    void CopyRows();
    void CopyCols();
    void CopyColName();

    // ---- table editing (TfraGridFrameEdit.cpp)
    // Appends a record and makes its cell in the current column current.
    void NewRecord();
    // Deletes the selected records (or the current one) after the confirmation.
    void DeleteRecord();
    void UndoLastChange();
    // Asks, then writes the pending changes through the host.
    void SaveTable();
    // Re-runs the result's statement through the host (asking about pending changes first).
    void RefreshTable();
    // A save or a refresh is under way (the edit actions and the editors wait).
    bool IsTableBusy() const { return m_tableBusy; }
    // Before pending changes would be lost (a re-run, the tab or the program closing, the result
    // closing): asks whether to save them (Yes), discard them (No) or keep everything (Cancel),
    // naming the table and, with `checkTarget`, warning when it cannot roll back. A save or
    // refresh under way ends first; Save runs `beforeSave` (when set), then the save, and waits
    // for it with user input held back. True when the caller may go on: nothing was pending, or
    // the changes were saved or discarded; false after Cancel or a failed save (whose error was
    // shown; the changes stay pending).
    bool SettlePendingChanges(bool checkTarget = true, const std::function<void()>& beforeSave = nullptr);
    // The delimited text of the active grid (see GridCopy::BuildDelimitedText).
    db::Result<QString> BuildDelimitedText(const QString& separator, bool selectedOnly, bool rowNumbers,
                                           bool headers);

    // ---- import and export (TfraGridFrameImpExp.cpp)
    // "Export...": asks for a file, then writes the result to it off the UI thread.
    void ExportData();
    // "Import...": asks for a file, then appends its records to the result as inserted records.
    void ImportData();
    // An export or import runs (the progress strip shows until it ends); StopImpExp() ends it:
    // an export leaves no file, an import keeps the records added so far.
    bool IsImpExpRunning() const;
    void StopImpExp();

    // ---- handlers of both grids
    void RSDrawColumnHeader(TQoGrid* grid, QPainter& painter, const QRectF& bounds,
                            TQoColumn* column);
    void pbGridPaint(QPainter& painter);

Q_SIGNALS:
    // A save or a refresh began (true) or ended (false).
    void TableBusyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // construction (TfraGridFrameToolBar.cpp)
    void CreateToolBar();
    // The parent of a panel: its expand button and the panel (collapsed).
    QWidget* CreatePanel(QToolButton*& expandButton, QWidget* panel, const QString& name,
                         const QString& hint, int icon, QWidget* focusControl);
    QToolButton* ActionButton(QWidget* parent, QAction* action);
    void CreateActions();
    void CreateMenus();
    void RefreshIcons();
    void ShowToolbarPanel(QToolButton* button, QWidget* panel, QWidget* focusControl);
    void LayoutProgressBar();

    // import and export (TfraGridFrameImpExp.cpp)
    void CreateImpExp();
    void UpdateImpExpActions();
    db::MemTablePtr ShownResult() const override;
    QList<GridCopy::Column> ShownColumns() const override;
    QString ProposedFileName() const override;
    GridFrameServices* FileServices() const override;
    void ImpExpStarted(bool importing) override;
    void ImpExpEnded(bool importing, bool added) override;
    void ImpExpProgress(const QString& text) override;

    // style
    void ApplyGridStyle(TQoGrid* grid);
    // Widens Grid's fitted columns for the values of `rows`.
    void WidenColumnsFor(const QList<int>& rows);
    // The SQL editor's font from the options.
    QFont SqlEditorFont() const;
    void SearchTextChanged();
    void GoToColTextChanged();

    // gestures (TfraGridFrameInput.cpp)
    bool GridMouseDown(TQoGrid* grid, QMouseEvent* event);
    bool GridMouseMove(TQoGrid* grid, QMouseEvent* event);
    void GridMouseUp(TQoGrid* grid, QMouseEvent* event);
    void GridKeyDown(TQoGrid* grid, QKeyEvent* event);
    void GridKeyUp(TQoGrid* grid, QKeyEvent* event);
    void ExtendBlockSelection(TQoGrid* grid, TCellCoord current, TCellCoord target);
    void GridHeaderPress(TQoGrid* grid, TQoColumn* column, Qt::MouseButton button,
                         Qt::KeyboardModifiers modifiers, const QPoint& globalPos);
    bool GridSelectCell(TQoGrid* grid, int col, int row);
    void GridSelChanged(TQoGrid* grid);
    // The cell under a viewport point, with points outside the cells taken to the nearest edge
    // column and row.
    TCellCoord CellNearest(TQoGrid* grid, const QPoint& pos) const;
    // The tool bar's text box (ceFind, ceGoToCol, ceGoToRow) that `watched` is or edits; none
    // for any other object.
    QComboBox* BoxOf(QObject* watched) const;

    // editing (TfraGridFrameEdit.cpp)
    void ConnectEditActions();
    void UpdateEditActions();
    QWidget* GridCreateEditor(TQoGrid* grid, QWidget* parent, TQoColumn* column);
    void SetTableBusy(bool busy);
    // Asks the host whether the save target can roll back (busy meanwhile), then calls `then`
    // unless the frame went.
    void CheckSaveTarget(std::function<void(bool rollsBack)> then);
    void SaveTableChanges(std::function<void(bool saved)> then);
    void DoRefreshTable();
    // The row count and status bar follow the dataset's records.
    void RecordsEdited();
    void EndCellEditing();

    // commands (TfraGridFrameCommands.cpp)
    ResultTableModel* ModelOf(const TQoGrid* grid) const;
    // The result the grid shows, and the table under either grid's model.
    const db::MemTablePtr& Table() const;
    const db::MemTablePtr& TableOf(const TQoGrid* grid) const;

    void Find(bool next);
    // Makes (col, row) of `grid` current and scrolls to it.
    void GoToCell(TQoGrid* grid, int col, int row);
    void SetClipboardText(const QString& text);
    // Shows a failed command's error (normalised) in the status bar.
    void ShowError(const db::Error& error);
    void CloseFindQuery();

    // owned parts
    TQoGrid* Grid = nullptr;
    TQoGrid* grRecord = nullptr;
    TPaintBox* pbGrid;
    TQoGridStatusBar* StatusBar = nullptr;
    QWidget* ToolBar = nullptr;
    QWidget* loToolbarHint;
    QToolButton* sbCloseGridFrame;
    QWidget* loPB;
    QWidget* rectPB;
    QPropertyAnimation* aniPB;

    bool m_fetching = false;
    db::MemTablePtr fdmtRecord;
    TResultCellLook m_cellLook;      // what both grids' cell delegates draw with
    ResultTableModel* m_model;       // the result
    ResultTableModel* m_recordModel; // over fdmtRecord
    // fdcLocal with FDLocalSQL1: the result copy as local SQL sees it, opened on first need.
    LocalDataset m_local;
    GridFindQuery fdlqFind;

    QMenu* pmGrid;
    QMenu* pmHeader;

    // Tool-bar panels: each an expand button beside its panel.
    QToolButton* sbSearchPanel;
    QToolButton* sbSelectionPanel;
    QToolButton* sbGoToPanel;
    QToolButton* sbGridViewPanel;
    QToolButton* sbEditTablePanel;
    QToolButton* sbImpExpPanel;
    QToolButton* sbNavigatorPanel;
    QWidget* pnSearch;
    QWidget* pnSelection;
    QWidget* pnGoTo;
    QWidget* pnGridView;
    QWidget* pnEditTable;
    TImpExpPanel* pnImpExp;
    QWidget* pnNavigator;

    QComboBox* ceFind;
    QToolButton* sbFRSCaseSens;
    QToolButton* sbFRSWholeWord;
    QToolButton* sbFRSRegEx;
    QToolButton* sbFRSWrapAround;
    QCheckBox* cbCopyWithHeaders;
    QCheckBox* cbCopyWithRowNum;
    QComboBox* ceGoToCol;
    QComboBox* ceGoToRow;
    QToolButton* sbTabularView;
    QToolButton* sbFlowCellsView;
    QToolButton* sbRecordView;

    QAction* acGoToNextFoundGrid;
    QAction* acGoToPrevFoundGrid;
    QAction* acFind;
    QAction* acGoToNextCol;
    QAction* acGoToPrevCol;
    QAction* acShowGoToPanel;
    QAction* acGoToRow;
    QAction* acNavFirst;
    QAction* acNavPrev;
    QAction* acNavNext;
    QAction* acNavLast;
    QAction* acOrderColsAlphabet;
    QAction* acOrderColsOriginal;
    QAction* acCopy;
    QAction* acCopyRows;
    QAction* acCopyCols;
    QAction* acCopyColName;
    QAction* acGridSelectAll;
    QAction* acResetSelection;
    QAction* acFitColWidths;
    QAction* acIntQuery;
    QAction* acNewRecord;
    QAction* acDeleteRecord;
    QAction* acRefreshTable;
    QAction* acUndoLastChange;
    QAction* acSaveTable;
    QAction* acPostRecord;
    QAction* acExport;
    QAction* acImport;

    // state fields
    bool FUseInSQLFrame = false;
    bool FMBLeftIsPressed = false;
    bool FSelectedAll = false;
    bool FSearchInProgress = false;
    TGridViewMode FGridViewMode = gvmRegular;
    bool FShowProgressBar = false;

    TDM* const m_dm;
    GridFrameHost* m_host = nullptr;
    GridFrameServices* m_services; // not owned; may be null
    Theme::Colors m_colors;
    QRegularExpression m_findRe;  // the search text's matcher, invalid while there is none
    QRegularExpression m_goToRe;  // the go-to column text's matcher
    TCellCoord m_pressCell;       // where the left button went down
    QList<QAction*> m_laterActions; // commands that stay disabled
    QButtonGroup* m_viewButtons = nullptr;
    bool m_switchingMode = false;
    bool m_tableBusy = false;
};
