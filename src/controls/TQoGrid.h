#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QFontMetricsF>

#include <functional>
#include <optional>

#include "TQoColumn.h"
#include "datamodule/GridSelection.h"
#include "db/MemTable.h"

class TQoGridDelegate;
class TQoGridHeader;
class TQoGridStatusBar;

// The grid of the program: result sets, the record view, the tree and the completion list. It is a
// view of a table model its owner installs (SetModel) and keeps: rows, values and edits are the
// model's. Its columns (TQoColumn) describe the model's columns one by one, in the model's order,
// with how they look: width, alignment, visibility, header. Cells are drawn by the grid's
// delegate (TQoGridDelegate or a subclass of the owner's), headers by the owner
// (OnDrawColumnHeader); without those the grid draws values as text.
//
// Rows all have the same height and are addressed arithmetically, so the cost of showing, scrolling
// and painting does not depend on the number of rows; only the visible rows are ever touched.
//
// Beside its cursor (current row and column) the grid keeps its own selections (GridSelection):
// selected columns, rows, single cells and one block. Column positions in those lists and in the
// events are display positions ("k"), rows are 0-based.
class TQoGrid : public QAbstractItemView, public GridSelection {
    Q_OBJECT
public:
    enum TGridOption : int {
        goAlternatingRowBackground = 0x1,
        goEditing = 0x2,
        goColumnResize = 0x4,
        goColumnMove = 0x8,
        goColLines = 0x10,
        goRowLines = 0x20,
        goRowSelect = 0x40,
        goAlwaysShowSelection = 0x80,
        goTabs = 0x100,
        goHeader = 0x200,
    };
    static constexpr int kDefaultOptions = goAlternatingRowBackground | goColumnResize |
                                           goColumnMove | goColLines | goRowLines |
                                           goRowSelect | goAlwaysShowSelection | goTabs |
                                           goHeader;

    explicit TQoGrid(QWidget* owner = nullptr);
    ~TQoGrid() override;

    // ---- model and delegate
    // Shows `model` (not owned; null shows nothing). Its columns are the grid's columns.
    void SetModel(QAbstractItemModel* model);
    QAbstractItemModel* Model() const { return model(); }
    // Draws the cells and opens the in-place editors (owned by the grid).
    void SetDelegate(TQoGridDelegate* delegate);
    TQoGridDelegate* Delegate() const { return m_delegate; }

    // ---- events of the owner
    // Paints a column header entirely.
    std::function<void(TQoGrid* grid, QPainter& painter, const QRectF& bounds, TQoColumn* column)>
        OnDrawColumnHeader;
    // A mouse button went down on a column header (not on a resize handle).
    std::function<void(TQoGrid* grid, TQoColumn* column, Qt::MouseButton button,
                       Qt::KeyboardModifiers modifiers, const QPoint& globalPos)>
        OnHeaderPress;
    // The cursor is about to move to (col, row); false refuses the move.
    std::function<bool(TQoGrid* grid, int col, int row)> OnSelectCell;
    // The cursor moved.
    std::function<void(TQoGrid* grid)> OnSelChanged;
    // Supplies the in-place editor of a column (a default line edit without a handler).
    std::function<QWidget*(TQoGrid* grid, QWidget* parent, TQoColumn* column)> OnCreateEditor;

    // ---- companions (not owned)
    TQoGridStatusBar* StatusBar() const { return m_statusBar; }
    void SetStatusBar(TQoGridStatusBar* statusBar) { m_statusBar = statusBar; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    int Options() const { return m_options; }
    void SetOptions(int options);
    bool HighlightsCurrentRow() const;

    // ---- rows and columns
    // The model's rows.
    int RowCount() const;
    // The columns that describe a column of the model.
    int ColumnCount() const;
    // The column at display position `index`; null when out of range.
    TQoColumn* GetColumn(int index) const;
    // The columns in display order.
    QList<TQoColumn*> Columns() const;
    // Removes and frees every column.
    void ClearColumns();

    // ---- cursor
    int Row() const;
    // Display position of the current column, -1 when there is no current cell.
    int ColumnIndex() const;
    // Makes (col, row) the current cell (asking OnSelectCell) and, when `scroll`, scrolls it into
    // view. False when refused or out of range.
    bool SelectCell(int col, int row, bool scroll = true);
    void ScrollToCell(int col, int row);
    int TopRow() const;
    // The last row at least partly visible (-1 without rows).
    int BottomRow() const;
    // Rows that fit the viewport entirely (at least 1).
    int VisibleRows() const;
    // The cell under a point of the viewport; (-1, -1) when there is none.
    TCellCoord CellAt(const QPoint& viewportPos) const;
    // The rectangle of a cell in viewport coordinates (empty when the column is hidden).
    QRect CellRect(int col, int row) const;
    int RowHeight() const { return m_rowHeight; }
    void SetRowHeight(int height);
    int HeaderHeight() const { return m_headerHeight; }
    void SetHeaderHeight(int height);
    TQoGridHeader* Header() const { return m_header; }
    // An in-place editor is open.
    bool IsEditing() const { return state() == EditingState; }

    // ---- look
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor& color) { m_fontColor = color; }
    QColor LineColor() const { return m_lineColor; }
    void SetLineColor(const QColor& color) { m_lineColor = color; }
    // Metrics of the grid's font, used for every text measurement.
    QFontMetricsF MeasureMetrics() const { return QFontMetricsF(font()); }

    // ---- update bracket: repainting waits until the outermost EndUpdate()
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return m_updateCount > 0; }
    class TUpdateBracket {
    public:
        explicit TUpdateBracket(TQoGrid* grid) : m_grid(grid) { m_grid->BeginUpdate(); }
        ~TUpdateBracket() { m_grid->EndUpdate(); }
        TUpdateBracket(const TUpdateBracket&) = delete;
        TUpdateBracket& operator=(const TUpdateBracket&) = delete;

    private:
        TQoGrid* m_grid;
    };

    // ---- selection operations (each in an update bracket)
    void SelectAllColumns();
    void ResetColumnSelection();
    void ResetBlockSelection();
    // The painting's cell test for display position `col`, row `row`.
    bool IsCellSelected(int col, int row) const;
    // Fits every column's width to its header and the visible rows' values (at least rows 0 to
    // 10), at most 600 and at most the grid's width. A NULL counts as the word NULL it shows
    // (a model answering kCellValRole says which values are NULL).
    void AdjustColWidthsByVisibleRows();
    // Widens the columns a fit sized (not those the user sized since) so that the cells of
    // `rows` fit, within the same caps; never narrows. Run for the rows of a growing result.
    void WidenColumnsForRows(const QList<int>& rows);

    // ---- used by TQoColumn, TQoGridDelegate and TQoGridHeader
    void AddColumn(TQoColumn* column);
    void ColumnDestroyed(TQoColumn* column);
    void ColumnHeaderChanged(TQoColumn* column);
    int ColumnWidth(const TQoColumn* column) const;
    void SetColumnWidth(TQoColumn* column, int width);
    bool ColumnVisible(const TQoColumn* column) const;
    void SetColumnVisible(TQoColumn* column, bool visible);
    int ColumnDisplayIndex(const TQoColumn* column) const;
    int ColumnLogicalIndex(const TQoColumn* column) const;
    void MoveColumn(TQoColumn* column, int index);
    TQoColumn* ColumnAtLogical(int logical) const;
    int DisplayToLogical(int col) const;
    int LogicalToDisplay(int logical) const;
    // The display value of the cell at display position `col`, row `row`.
    QVariant CellValue(int col, int row) const;
    bool CanSelectCell(int col, int row);
    // The model index of the cell at display position `col`, row `row` (invalid outside).
    QModelIndex CellIndex(int col, int row) const;
    void DefaultPaintBackground(QPainter& painter, const QRectF& bounds, int row,
                                const TCellDrawState& state);

    // ---- QAbstractItemView
    using QAbstractItemView::edit;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

public:
    // Searching the model by typed text would walk every row; the grid has its own search.
    void keyboardSearch(const QString& search) override;

private:
    // The text width of cell (row, i) of `columns` as the fit measures it, none for a column
    // bound to no field, and none when the text cannot exceed `known`[i] (when given).
    std::function<std::optional<double>(int, int)> CellWidthMeasure(const QList<TQoColumn*>& columns,
                                                                     const QList<double>& known = {});
    void PaintCell(QPainter& painter, const QRect& rect, TQoColumn* column, int col, int row,
                   int currentRow, int currentCol);
    // The model's rows or columns changed in number: scroll ranges and the picture follow.
    void ModelShapeChanged();
    int FirstVisibleDisplay() const;
    int LastVisibleDisplay() const;
    int NextVisibleDisplay(int col, int step) const;

    TQoGridHeader* m_header;
    TQoGridDelegate* m_delegate = nullptr;
    QList<TQoColumn*> m_columns; // in order of creation: column i describes the model's column i
    TQoGridStatusBar* m_statusBar = nullptr;
    int m_tag = 0;
    int m_options = kDefaultOptions;
    int m_rowHeight = 20;
    int m_headerHeight = 22;
    int m_updateCount = 0;
    bool m_destroying = false;
    bool m_inGeometryUpdate = false;
    QColor m_fontColor;
    QColor m_lineColor;
};
