#pragma once

#include <QRegularExpression>
#include <QWidget>

#include <array>
#include <memory>

#include "controls/Theme.h"
#include "controls/TQoGrid.h"
#include "datamodule/GridCellValue.h"
#include "db/Connection.h"
#include "db/LocalSql.h"
#include "db/MemTable.h"
#include "db/Query.h"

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
class TPaintBox;
class TQoGridStatusBar;

// View modes of a result frame.
enum TGridViewMode { gvmRegular, gvmRecord, gvmFlowCells };

// The result frame: one result set shown in a grid (tabular view), as one line per field of the
// current row (record view) or as coloured boxes (flow-cells view), with a status bar and a tool
// bar of collapsible panels. It owns the result copy fdmtQuery, which its own local SQLite
// connection fdcLocal sees under the name "fdmtQuery", and paints every cell and header itself.
//
// A creator fills the frame with ShowDataset() (or sets fdmtQuery, Grid's Query, calls
// UpdateGrid() and ActivateLocalSQL() itself). Inside a SQL frame it sets UseInSQLFrame and the
// host, which closing a dataset needs.
class TfraGridFrame : public QWidget {
    Q_OBJECT
public:
    explicit TfraGridFrame(QWidget* owner = nullptr);
    ~TfraGridFrame() override;

    // ---- for the creator
    // Makes `table` the result copy, shows it and makes it visible to local SQL.
    db::Result<> ShowDataset(db::MemTablePtr table);
    // Opens fdcLocal when needed and shows fdmtQuery on it under the name "fdmtQuery".
    db::Result<> ActivateLocalSQL();
    // Rebuilds Grid's columns and rows for its Query (nothing when the Query is not open).
    void UpdateGrid();
    // Refills the record view from Grid's current row.
    void UpdateRecordGrid();
    bool UseInSQLFrame() const { return FUseInSQLFrame; }
    void SetUseInSQLFrame(bool value);
    GridFrameHost* Host() const { return m_host; }
    void SetHost(GridFrameHost* host) { m_host = host; }
    bool ShowProgressBar() const { return FShowProgressBar; }
    void SetShowProgressBar(bool value);
    // Closes the datasets, the local queries and fdcLocal.
    void CloseGridFrame();
    // Empties the grid's selected rows, then its column and block selections.
    void DoResetSelection(TQoGrid* grid);

    // ---- state
    // The record view in record view, Grid otherwise.
    TQoGrid* ActiveGrid() const;
    TGridViewMode GridViewMode() const { return FGridViewMode; }
    void SetGridViewMode(TGridViewMode mode);
    // The Selection panel's button is pressed: clicks and keys select whole rows and columns.
    bool IsRowSelectionMode() const;
    // Re-evaluates the actions' enable rules (the frame does so whenever the event loop idles).
    void UpdateActions();
    static bool IsDatasetOpen(const db::MemTablePtr& table);

    // ---- frame-level commands
    void GridSelectAll();
    void ResetSelection();
    void FitColWidths();
    void QueryThisDataset();
    // "Close dataset": removes this frame and its splitter from the SQL frame.
    void CloseDataset();

    // ---- handlers of both grids
    QVariant GridGetValue(TQoGrid* grid, int col, int row);
    void GridDrawColumnCell(TQoGrid* grid, QPainter& painter, const QRectF& bounds,
                            TQoColumn* column, int row, const QVariant& value,
                            const TCellDrawState& state);
    void RSDrawColumnHeader(TQoGrid* grid, QPainter& painter, const QRectF& bounds,
                            TQoColumn* column);
    void pbGridPaint(QPainter& painter);

    // ---- owned parts
    TQoGrid* Grid;
    TQoGrid* grRecord;
    TPaintBox* pbGrid;
    TQoGridStatusBar* StatusBar;
    QWidget* ToolBar;
    QWidget* loToolbarHint;
    QToolButton* sbCloseGridFrame;
    QWidget* loPB;
    QWidget* rectPB;
    QPropertyAnimation* aniPB;

    db::MemTablePtr fdmtQuery;
    db::MemTablePtr fdmtRecord;
    db::ConnectionPtr fdcLocal;
    std::unique_ptr<db::LocalSql> FDLocalSQL1;
    db::Query fdqLQuery;
    db::Query fdlqFind;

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
    QWidget* pnImpExp;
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
    QCheckBox* cbExpWithHeader;
    QCheckBox* cbExpWithRowNum;
    QLineEdit* edExpSep;
    QCheckBox* cbExpPrettyPrint;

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

    // ---- state fields
    bool FUseInSQLFrame = false;
    bool FMBLeftIsPressed = false;
    bool FSelectedAll = false;
    bool FSearchInProgress = false;
    std::array<QColor, 8> ArrFlowCellColors;
    TGridViewMode FGridViewMode = gvmRegular;
    bool FShowProgressBar = false;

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

    // style
    void ApplyGridStyle(TQoGrid* grid);
    void StatusBarApplyStyle();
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

    QString LocalConnectionString() const;

    GridFrameHost* m_host = nullptr;
    Theme::Colors m_colors;
    QRegularExpression m_findRe;  // the search text's matcher, invalid while there is none
    QRegularExpression m_goToRe;  // the go-to column text's matcher
    TCellCoord m_pressCell;       // where the left button went down
    QList<QAction*> m_laterActions; // commands that arrive with sorting, copying, editing, import
    QButtonGroup* m_viewButtons = nullptr;
    bool m_switchingMode = false;
};
