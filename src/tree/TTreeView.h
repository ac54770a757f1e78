#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QRegularExpression>
#include <QWidget>

#include <atomic>

#include "datamodule/TTreeItem.h"
#include "datamodule/TTreeLine.h"
#include "datamodule/TreeViewSql.h"
#include "db/Result.h"

class QComboBox;
class QMenu;
class QToolButton;
class TDM;
class TQoColumn;
class TQoRowsModel;
class TQoGrid;
class TQoRowsModel;
class TRunningBar;
class TTreeFilterPanel;
class TTreeHost;
struct TreeRefreshPlan;

// The database tree on the left of the main window: the filter box with its options button, the
// tree grid over the store's visible rows (the data module's query fdqIntDBTree) and the busy
// bar. The grid is virtual: every painted row is read by record number from the query.
//
// Expanding, collapsing and filtering are statements on the store that rewrite the rows' Visible
// and Expanded flags, after which the visible rows are read again (ReInitTree). Refreshing an
// item runs its loader on a background task; while a filter, an expand or a refresh runs the tree
// is busy and refuses the others. UI thread only, except IsTreeBusy().
class TTreeView : public QWidget {
    Q_OBJECT
public:
    TTreeView(TDM& dm, TTreeHost& host, QWidget* parent = nullptr);
    ~TTreeView() override;

    // ---- state
    // The current tree item: the last selected row, empty after a re-query until a row is
    // selected again.
    const TTreeItem& CurrTreeId() const { return FCurrTreeId; }
    bool IsTreeBusy() const { return FIsTreeBusy.load(); } // any thread
    bool TreeFiltered() const { return FTreeFiltered; }
    const QString& TreeIdBeforeFilter() const { return FTreeIdBeforeFilter; }
    // All database paths of the tree in path order, joined by ",".
    const QString& ActualDBList() const { return FActualDBList; }
    bool ShowProgressBar() const { return FShowProgressBar; }
    void SetShowProgressBar(bool show);
    TreeFilterOptions FilterOptions() const;
    QString FilterPrompt() const;
    void SetFilterPrompt(const QString& prompt);
    // The shared hint's text for cut names (empty when none).
    const QString& TreeHint() const { return FGridHint; }

    // ---- rows
    int RowCount() const;
    // The row as the grid's value event gives it (empty when out of range).
    TTreeLine Line(int row) const;
    // The grid's selected row, -1 without one.
    int SelectedRow() const;
    // A row is selected and the tree query is open.
    bool RowSelected() const;
    // Selects `row` (scrolled into view) and makes it the current item.
    void SelectRow(int row);

    // ---- operations
    // Runs `sql` into the tree query (the current item emptied) and shows its rows; then selects
    // `locateId` when it is not empty.
    void ReInitTree(const QString& sql, const QString& locateId = QString());
    // Selects the first visible row whose path equals `id` ignoring case; false when none does.
    bool LocateTreeId(const QString& id);
    // Filters the tree by `text` within the current item (the whole tree without one), or shows
    // the top three levels again for an empty text.
    void ApplyTreeFilter(const QString& text);
    // Expands or collapses the node of `row` (not a column row; not while busy). A connection
    // with nothing loaded below it loads its databases in the background and shows them.
    void ToggleRow(int row);
    // Reloads the current item from its database on a background task (not while busy).
    void DoRefreshCurrTreeItem();
    // Reads every database path of the store and hands the list to the window.
    void LoadActualDBList();
    // Re-reads the theme colours.
    void ApplyTheme();
    void HideFilterSettings();
    // Paints the rows again (the default database or the theme changed).
    void grTreeRepaint();

    // ---- components
    QWidget* loFilter;
    QComboBox* ceTreeFilter;
    QToolButton* sbToggleTreeFilter;
    TQoGrid* grTree;
    TQoColumn* Column1;
    TQoRowsModel* m_rowsModel; // the visible lines of the tree, as grTree shows them
    TRunningBar* loTreePB;
    TTreeFilterPanel* pnFilterSettings;
    QMenu* pmTree = nullptr; // the commands' popup menu (not owned)

Q_SIGNALS:
    // The current item was set from a row, or emptied.
    void CurrentItemChanged();
    // The popup menu is about to open: enable states must be brought up to date.
    void PopupAboutToOpen();
    // A refresh ended (its completion ran, or its loader raised).
    void RefreshFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateFilterRow();
    void CreateGrid();
    void grTreeSelectCell(int row);
    void grTreeResize();
    bool TreeKeyDown(QKeyEvent* event);
    bool TreeMouseDown(QMouseEvent* event);
    void TreeMouseMove(const QPoint& pos);
    bool ceTreeFilterKeyDown(QKeyEvent* event);
    // The filter box refuses the focus while the current tab's editor keeps a Tab for itself.
    bool ceTreeFilterCanFocus() const;
    void ceTreeFilterChangeTracking(const QString& text);
    void sbToggleTreeFilterClick();
    void OpenPopup(const QPoint& globalPos);
    void StartNameEditor();
    // Runs `plan`'s loader on a background task with the busy bar; `expandPath` (when not empty)
    // is a node shown expanded over what was loaded. Afterwards the rows of `keepExpanded` that
    // still exist are opened again, and the first path of `locate` that exists is selected.
    void StartLoad(const TreeRefreshPlan& plan, const QString& expandPath,
                   const QStringList& keepExpanded = {}, const QStringList& locate = {});
    void RefreshCompleted(const QStringList& locate, const db::Result<>& outcome, qint64 elapsedMs,
                          const QString& expandPath, const QStringList& keepExpanded);
    // The store holds rows below `path`.
    bool HasRowsBelow(const QString& path);
    // The filter's statements on the store (the view's savepoint around them).
    db::Result<> WriteFilter(const QString& text, const TreeFilterOptions& options);
    void ReportStoreError(const QString& message);
    void UpdateToggleIcon();
    // The compiled search-mark expression for the filter box's text and options.
    const QRegularExpression& MarkExpression();

    TDM& m_dm;
    TTreeHost& m_host;
    TTreeItem FCurrTreeId;
    QString FTreeIdBeforeFilter;
    bool FTreeFiltered = false;
    std::atomic<bool> FIsTreeBusy{false};
    bool FShowProgressBar = false;
    QString FActualDBList;
    QString FGridHint;
    bool m_hasRows = false;
    bool m_reInit = false; // cursor moves of a re-query do not select
    QFuture<void> m_refreshTask;
    QString m_markText;
    TreeFilterOptions m_markOptions;
    QRegularExpression m_marks;
};
