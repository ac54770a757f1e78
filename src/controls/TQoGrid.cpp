/*
 * Shows a model's rows as a QAbstractItemView grid of fixed-height rows under its own header. A
 * TQoColumn's logical index is its position in m_columns, which is also the model column and the
 * header section. Display order and hidden sections belong to the header, and the DisplayToLogical
 * and LogicalToDisplay helpers convert between the two. Vertical scrolling moves by row, so the
 * scroll bar's value is the top row; horizontal scrolling moves by pixel. updateGeometries sets up
 * both. Painting walks the dirty area's rows and sections and hands each cell to the delegate.
 * BeginUpdate and EndUpdate nest to suspend repaints, and column widths are fitted through
 * ColumnWidthFit with CellWidthMeasure.
 */
#include "TQoGrid.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "TQoGridDelegate.h"
#include "TQoGridHeader.h"
#include "datamodule/ColumnWidthFit.h"
#include "datamodule/GridCellValue.h"

namespace {
// Values are measured up to this many characters: widths are capped far below.
constexpr int kMeasureLimit = 1000;
} // namespace

TQoGrid::TQoGrid(QWidget* owner)
    : QAbstractItemView(owner), m_header(new TQoGridHeader(this))
{
    m_fontColor = palette().color(QPalette::Text);
    m_lineColor = palette().color(QPalette::Mid);
    SetDelegate(new TQoGridDelegate(this));
    setSelectionMode(NoSelection);
    setSelectionBehavior(SelectItems);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    m_header->setDefaultSectionSize(80);
    // Rows are 1.2 times the measuring font's height, at least 8. A 15-pixel font gives 18, and
    // the header starts just as high.
    m_rowHeight = std::max(8, int(std::ceil(MeasureMetrics().height() * 1.2)));
    m_headerHeight = m_rowHeight;
    // The header follows the horizontal scroll bar, so its sections stay over their columns.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_header, &QHeaderView::setOffset);
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });
    // Options are applied last, once the header exists, since they configure it.
    SetOptions(kDefaultOptions);
}

TQoGrid::~TQoGrid()
{
    // The flag makes ColumnDestroyed return at once as each column is deleted. The list is copied
    // and cleared first, so no deletion touches it.
    m_destroying = true;
    const QList<TQoColumn*> columns = m_columns;
    m_columns.clear();
    qDeleteAll(columns);
}

// ---------------------------------------------------------------------------------------------
// model and delegate

void TQoGrid::SetModel(QAbstractItemModel* source)
{
    // The previous model's connections to this grid are dropped, so its shape signals no longer
    // reach this grid.
    if (QAbstractItemModel* old = model(); old && old != source)
        disconnect(old, nullptr, this, nullptr);
    setModel(source);
    m_header->setModel(source);
    if (!source)
        return;
    // UniqueConnection keeps a repeated SetModel with the same model from connecting twice.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(source, signal, this, &TQoGrid::ModelShapeChanged, Qt::UniqueConnection);
    connect(source, &QAbstractItemModel::modelReset, this, &TQoGrid::ModelShapeChanged, Qt::UniqueConnection);
    connect(source, &QAbstractItemModel::layoutChanged, this, &TQoGrid::ModelShapeChanged, Qt::UniqueConnection);
    ModelShapeChanged();
}

void TQoGrid::SetDelegate(TQoGridDelegate* delegate)
{
    if (m_delegate == delegate)
        return;
    TQoGridDelegate* old = m_delegate;
    m_delegate = delegate;
    // The delegate must not be null. Passing the current one returns early, so it is never deleted
    // while in use.
    delegate->setParent(this);
    setItemDelegate(delegate);
    delete old;
}

void TQoGrid::ModelShapeChanged()
{
    // Each section that has a column gets the resize mode of the current options.
    for (int l = 0; l < std::min(ColumnCount(), m_header->count()); ++l)
        m_header->setSectionResizeMode(l, (m_options & goColumnResize) ? QHeaderView::Interactive
                                                                       : QHeaderView::Fixed);
    updateGeometries();
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// options

void TQoGrid::SetOptions(int options)
{
    m_options = options;
    m_header->setSectionsMovable(options & goColumnMove);
    m_header->setSectionResizeMode((options & goColumnResize) ? QHeaderView::Interactive
                                                              : QHeaderView::Fixed);
    m_header->setVisible(options & goHeader);
    setTabKeyNavigation(options & goTabs);
    // Editing starts by double click, the edit key or any typed key only with goEditing; edit()
    // adds the column checks.
    setEditTriggers((options & goEditing) ? (DoubleClicked | EditKeyPressed | AnyKeyPressed)
                                          : NoEditTriggers);
    updateGeometries();
    viewport()->update();
}

bool TQoGrid::HighlightsCurrentRow() const
{
    // The current row is highlighted only in row-select mode, and only with the focus unless
    // goAlwaysShowSelection is set.
    return (m_options & goRowSelect) && (hasFocus() || (m_options & goAlwaysShowSelection));
}

// ---------------------------------------------------------------------------------------------
// rows and columns

int TQoGrid::RowCount() const
{
    return model() ? model()->rowCount() : 0;
}

int TQoGrid::ColumnCount() const
{
    // Only pairs of column and section count. Five columns over a three-column model give 3.
    return int(std::min<qsizetype>(m_columns.size(), m_header->count()));
}

TQoColumn* TQoGrid::GetColumn(int index) const
{
    if (index < 0 || index >= ColumnCount())
        return nullptr;
    // index is a display position; the header turns it into the logical index of the column.
    return ColumnAtLogical(m_header->logicalIndex(index));
}

QList<TQoColumn*> TQoGrid::Columns() const
{
    QList<TQoColumn*> list;
    list.reserve(m_columns.size());
    for (int i = 0; i < ColumnCount(); ++i)
        list.append(GetColumn(i));
    return list;
}

void TQoGrid::ClearColumns()
{
    if (m_columns.isEmpty())
        return;
    // The list is cleared before the deletes, so each column's ColumnDestroyed finds nothing to
    // remove.
    const QList<TQoColumn*> old = m_columns;
    m_columns.clear();
    qDeleteAll(old);
    // The sections go back to the model's order and are all shown, for the columns made next
    // (those set their own widths).
    if (m_header->sectionsMoved() || m_header->hiddenSectionCount() > 0) {
        // Setting the model again makes the header rebuild its sections in model order, none moved
        // or hidden.
        QAbstractItemModel* shown = model();
        m_header->setModel(nullptr);
        m_header->setModel(shown);
    }
    updateGeometries();
    viewport()->update();
}

void TQoGrid::AddColumn(TQoColumn* column)
{
    const int n = int(m_columns.size());
    m_columns.append(column);
    // n is the new column's logical index. When the model has no such section yet,
    // ModelShapeChanged sets the mode once it appears.
    if (n < m_header->count())
        m_header->setSectionResizeMode(n, (m_options & goColumnResize) ? QHeaderView::Interactive
                                                                       : QHeaderView::Fixed);
    updateGeometries();
}

void TQoGrid::ColumnDestroyed(TQoColumn* column)
{
    if (m_destroying)
        return;
    const int i = int(m_columns.indexOf(column));
    if (i < 0)
        return;
    m_columns.removeAt(i);
    updateGeometries();
    viewport()->update();
}

void TQoGrid::ColumnHeaderChanged(TQoColumn* column)
{
    const int l = ColumnLogicalIndex(column);
    // Only a column with a header section has its header text refreshed.
    if (l >= 0 && l < m_header->count())
        m_header->headerDataChanged(Qt::Horizontal, l, l);
}

int TQoGrid::ColumnWidth(const TQoColumn* column) const
{
    const int l = ColumnLogicalIndex(column);
    return l < 0 ? 0 : m_header->sectionSize(l);
}

void TQoGrid::SetColumnWidth(TQoColumn* column, int width)
{
    const int l = ColumnLogicalIndex(column);
    // Negative widths become 0.
    if (l >= 0)
        m_header->resizeSection(l, std::max(0, width));
}

bool TQoGrid::ColumnVisible(const TQoColumn* column) const
{
    const int l = ColumnLogicalIndex(column);
    return l >= 0 && !m_header->isSectionHidden(l);
}

void TQoGrid::SetColumnVisible(TQoColumn* column, bool visible)
{
    const int l = ColumnLogicalIndex(column);
    if (l >= 0)
        m_header->setSectionHidden(l, !visible);
}

int TQoGrid::ColumnDisplayIndex(const TQoColumn* column) const
{
    const int l = ColumnLogicalIndex(column);
    return l < 0 ? -1 : m_header->visualIndex(l);
}

int TQoGrid::ColumnLogicalIndex(const TQoColumn* column) const
{
    // Returns -1 for a column not in the list, which makes every accessor above return its empty
    // value.
    return int(m_columns.indexOf(const_cast<TQoColumn*>(column)));
}

void TQoGrid::MoveColumn(TQoColumn* column, int index)
{
    const int from = ColumnDisplayIndex(column);
    // index is a display position and must be an existing one.
    if (from < 0 || index < 0 || index >= ColumnCount() || from == index)
        return;
    m_header->moveSection(from, index);
}

TQoColumn* TQoGrid::ColumnAtLogical(int logical) const
{
    return logical >= 0 && logical < m_columns.size() ? m_columns[logical] : nullptr;
}

int TQoGrid::DisplayToLogical(int col) const
{
    return col >= 0 && col < ColumnCount() ? m_header->logicalIndex(col) : -1;
}

int TQoGrid::LogicalToDisplay(int logical) const
{
    return logical >= 0 && logical < ColumnCount() ? m_header->visualIndex(logical) : -1;
}

QVariant TQoGrid::CellValue(int col, int row) const
{
    const QModelIndex index = CellIndex(col, row);
    return index.isValid() ? index.data(Qt::DisplayRole) : QVariant();
}

bool TQoGrid::CanSelectCell(int col, int row)
{
    // With no OnSelectCell handler every cell may be selected.
    return !OnSelectCell || OnSelectCell(this, col, row);
}

// ---------------------------------------------------------------------------------------------
// cursor

int TQoGrid::Row() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int TQoGrid::ColumnIndex() const
{
    const QModelIndex i = currentIndex();
    // The current index holds a logical column, which is returned as its display position.
    return i.isValid() ? LogicalToDisplay(i.column()) : -1;
}

QModelIndex TQoGrid::CellIndex(int col, int row) const
{
    const int l = DisplayToLogical(col);
    if (l < 0 || row < 0 || row >= RowCount() || !model())
        return {};
    return model()->index(row, l);
}

bool TQoGrid::SelectCell(int col, int row, bool scroll)
{
    const QModelIndex index = CellIndex(col, row);
    if (!index.isValid() || !CanSelectCell(col, row))
        return false;
    // NoUpdate moves the current cell without changing the selection model's selection.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    if (scroll)
        scrollTo(index);
    return true;
}

void TQoGrid::ScrollToCell(int col, int row)
{
    scrollTo(CellIndex(col, row));
}

int TQoGrid::TopRow() const
{
    // The vertical scroll bar counts rows, so its value is the top row.
    return verticalScrollBar()->value();
}

int TQoGrid::BottomRow() const
{
    const int rows = RowCount();
    if (rows == 0)
        return -1;
    // A partly shown last row counts. With viewport 100, row height 18, top row 10 and 50 rows,
    // shown is 6 and the result is 15; with 12 rows it is 11.
    const int shown = (viewport()->height() + m_rowHeight - 1) / m_rowHeight;
    return std::min(rows - 1, TopRow() + std::max(1, shown) - 1);
}

int TQoGrid::VisibleRows() const
{
    // Only whole rows count: 100 / 18 gives 5, and the result is never below 1.
    return std::max(1, viewport()->height() / m_rowHeight);
}

TCellCoord TQoGrid::CellAt(const QPoint& p) const
{
    if (p.y() < 0 || p.x() < 0)
        return {};
    // Example: top row 10, y 40 and row height 18 give row 12. logicalIndexAt maps x through the
    // header's offset.
    const int row = TopRow() + p.y() / m_rowHeight;
    const int logical = m_header->logicalIndexAt(p.x());
    if (row >= RowCount() || logical < 0)
        return {};
    return {LogicalToDisplay(logical), row};
}

QRect TQoGrid::CellRect(int col, int row) const
{
    const int l = DisplayToLogical(col);
    if (l < 0 || m_header->isSectionHidden(l))
        return {};
    // Rows above the top row get a negative y, and hidden columns get an empty rect.
    return QRect(m_header->sectionViewportPosition(l), (row - TopRow()) * m_rowHeight,
                 m_header->sectionSize(l), m_rowHeight);
}

void TQoGrid::SetRowHeight(int height)
{
    // The height is at least 1, since rows and pixels are divided by it everywhere.
    m_rowHeight = std::max(1, height);
    updateGeometries();
    viewport()->update();
}

void TQoGrid::SetHeaderHeight(int height)
{
    m_headerHeight = std::max(1, height);
    updateGeometries();
}

// ---------------------------------------------------------------------------------------------
// update bracket and selections

void TQoGrid::BeginUpdate()
{
    // Only the outermost BeginUpdate stops repaints; nested calls just count.
    if (m_updateCount++ == 0) {
        viewport()->setUpdatesEnabled(false);
        m_header->setUpdatesEnabled(false);
    }
}

void TQoGrid::EndUpdate()
{
    // An unmatched EndUpdate at count 0 is ignored. Only the last matching call restores geometry
    // and repaints.
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    updateGeometries();
    m_header->setUpdatesEnabled(true);
    viewport()->setUpdatesEnabled(true);
    m_header->viewport()->update();
    viewport()->update();
}

void TQoGrid::SelectAllColumns()
{
    TUpdateBracket bracket(this);
    // SelectedCols is rebuilt from scratch in display order, one field name per column.
    SelectedCols.clear();
    for (TQoColumn* column : Columns()) {
        SelectedCols.append(column->Fieldname);
        column->SetIsSelected(true);
    }
}

void TQoGrid::ResetColumnSelection()
{
    TUpdateBracket bracket(this);
    for (TQoColumn* column : std::as_const(m_columns))
        column->SetIsSelected(false);
    SelectedCols.clear();
}

void TQoGrid::ResetBlockSelection()
{
    TUpdateBracket bracket(this);
    GridSelection::ResetBlockSelection();
}

bool TQoGrid::IsCellSelected(int col, int row) const
{
    const TQoColumn* column = GetColumn(col);
    return GridSelection::IsCellSelected(column && column->IsSelected(), col, row);
}

std::function<std::optional<double>(int, int)> TQoGrid::CellWidthMeasure(const QList<TQoColumn*>& columns,
                                                                        const QList<double>& known)
{
    // The returned function measures cell (row, i), where i indexes `columns`. It returns nullopt
    // when the cell should not count. It captures this grid, so it must not outlive it.
    const QFontMetricsF fm = MeasureMetrics();
    QFont italic = font();
    italic.setItalic(true);
    // A NULL shows as the word NULL in italics: it is measured as such, so it is never cut.
    const double nullWidth = QFontMetricsF(italic).horizontalAdvance(QStringLiteral("NULL"));
    const double widest = fm.maxWidth();
    QList<int> logical;
    for (TQoColumn* column : columns)
        logical.append(ColumnLogicalIndex(column));
    return [this, columns, logical, known, fm, nullWidth,
            widest](int row, int i) -> std::optional<double> {
        if (columns[i]->Fieldname.isEmpty() || !model())
            return std::nullopt;
        const QModelIndex index = model()->index(row, logical[i]);
        QString text;
        // A cell value offered under the measure role is measured from its raw value; NULL counts
        // as the italic word's width.
        if (const QVariant cell = index.data(kMeasureCellValRole); cell.canConvert<TCellVal>()) {
            const TCellVal v = cell.value<TCellVal>();
            if (v.IsNull)
                return nullWidth;
            text = v.Value;
        } else {
            text = index.data(Qt::DisplayRole).toString().left(kMeasureLimit);
        }
        // A text that cannot be wider than a known width, even in the font's widest letters,
        // needs no measuring.
        if (i < known.size() && text.size() * widest + ColumnWidthFit::kPadding <= known[i])
            return std::nullopt;
        // This is reached only when the text could exceed its known width. With known 100, widest
        // letter 10 and 6 characters, the text is skipped if 60 + kPadding <= 100.
        return fm.horizontalAdvance(text);
    };
}

void TQoGrid::AdjustColWidthsByVisibleRows()
{
    TUpdateBracket bracket(this);
    const QFontMetricsF fm = MeasureMetrics();
    const QList<TQoColumn*> columns = Columns();
    QList<double> headers;
    for (TQoColumn* column : columns)
        headers.append(fm.horizontalAdvance(column->Header()));
    // ColumnWidthFit chooses the rows to measure from the row count and the shown top and bottom
    // rows.
    const ColumnWidthFit::RowRange rows =
        ColumnWidthFit::MeasuredRows(RowCount(), TopRow(), BottomRow());
    const QList<double> widths =
        ColumnWidthFit::Fit(headers, rows, isVisible() ? width() : 0, CellWidthMeasure(columns));
    for (qsizetype i = 0; i < columns.size(); ++i) {
        columns[i]->SetWidth(int(std::ceil(widths[i])));
        // FitWidth records the width the header actually took, which WidenColumnsForRows compares
        // against later.
        columns[i]->FitWidth = columns[i]->Width();
    }
}

void TQoGrid::WidenColumnsForRows(const QList<int>& rows)
{
    if (rows.isEmpty())
        return;
    // A column the user sized since the last fit keeps the width the user gave it.
    QList<TQoColumn*> columns;
    QList<double> widths;
    for (TQoColumn* column : Columns()) {
        // A column fitted to 80 and then dragged to 120 no longer matches its FitWidth, so it is
        // left out.
        if (column->FitWidth >= 0 && column->Width() == column->FitWidth) {
            columns.append(column);
            widths.append(column->Width());
        }
    }
    if (columns.isEmpty())
        return;
    // The current widths are passed as known widths, so short cells are not measured.
    const QList<double> wider = ColumnWidthFit::Widen(widths, rows, isVisible() ? width() : 0,
                                                      CellWidthMeasure(columns, widths));
    TUpdateBracket bracket(this);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Columns only ever grow here; a narrower result is ignored.
        if (wider[i] > widths[i]) {
            columns[i]->SetWidth(int(std::ceil(wider[i])));
            columns[i]->FitWidth = columns[i]->Width();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// QAbstractItemView

QRect TQoGrid::visualRect(const QModelIndex& index) const
{
    // The model index's column is logical and is converted to display order for CellRect.
    if (!index.isValid())
        return {};
    return CellRect(LogicalToDisplay(index.column()), index.row());
}

void TQoGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int visible = VisibleRows();
    int top = TopRow();
    // Example: 5 visible rows, top 3, row 12. EnsureVisible gives top 8, PositionAtCenter 10 and
    // PositionAtTop 12.
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - visible + 1;
        break;
    case PositionAtCenter:
        top = row - visible / 2;
        break;
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row >= top + visible)
            top = row - visible + 1;
        break;
    }
    // The scroll bar clamps the value to its range, so row 2 at PositionAtBottom, giving top -2,
    // ends at 0.
    verticalScrollBar()->setValue(top);

    const int l = index.column();
    // A hidden column has no position to scroll to.
    if (m_header->isSectionHidden(l))
        return;
    const int pos = m_header->sectionPosition(l);
    const int size = m_header->sectionSize(l);
    const int offset = horizontalScrollBar()->value();
    const int w = viewport()->width();
    // A column wider than the viewport shows its left edge. With viewport 300 and a column at 500
    // that is 400 wide, min(500, 600) gives 500.
    if (pos < offset)
        horizontalScrollBar()->setValue(pos);
    else if (pos + size > offset + w)
        horizontalScrollBar()->setValue(std::min(pos, pos + size - w));
}

QModelIndex TQoGrid::indexAt(const QPoint& point) const
{
    const TCellCoord c = CellAt(point);
    return c.Y < 0 ? QModelIndex() : CellIndex(c.X, c.Y);
}

int TQoGrid::FirstVisibleDisplay() const
{
    // The search starts at -1 so that display column 0 is tested first.
    return NextVisibleDisplay(-1, 1);
}

int TQoGrid::LastVisibleDisplay() const
{
    // The search starts at ColumnCount so that the last display column is tested first.
    return NextVisibleDisplay(ColumnCount(), -1);
}

int TQoGrid::NextVisibleDisplay(int col, int step) const
{
    // The walk skips hidden columns and returns -1 when it runs off either end.
    for (int v = col + step; v >= 0 && v < ColumnCount(); v += step) {
        if (!m_header->isSectionHidden(DisplayToLogical(v)))
            return v;
    }
    return -1;
}

QModelIndex TQoGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = RowCount();
    if (rows == 0 || ColumnCount() == 0)
        return {};
    const QModelIndex current = currentIndex();
    // Without a current cell the cursor enters at row 0 in the first visible column, or column 0
    // when all are hidden.
    if (!current.isValid())
        return CellIndex(std::max(0, FirstVisibleDisplay()), 0);
    int row = current.row();
    int col = LogicalToDisplay(current.column());
    // A page move goes one row short of a page, so the row a page key leaves stays in view.
    const int page = std::max(1, VisibleRows() - 1);
    // Example: 20 visible rows give a page of 19.
    switch (action) {
    case MoveUp:
        --row;
        break;
    case MoveDown:
        ++row;
        break;
    case MoveLeft: {
        const int v = NextVisibleDisplay(col, -1);
        if (v >= 0)
            col = v;
        break;
    }
    case MoveRight: {
        const int v = NextVisibleDisplay(col, 1);
        if (v >= 0)
            col = v;
        break;
    }
    case MoveHome:
        if (modifiers & Qt::ControlModifier)
            row = 0;
        else
            col = FirstVisibleDisplay();
        break;
    case MoveEnd:
        if (modifiers & Qt::ControlModifier)
            row = rows - 1;
        else
            col = LastVisibleDisplay();
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row += page;
        break;
    // Tab past the last visible column wraps to the first column of the next row, and stays put on
    // the last row.
    case MoveNext: {
        const int v = NextVisibleDisplay(col, 1);
        if (v >= 0) {
            col = v;
        } else if (row < rows - 1) {
            ++row;
            col = FirstVisibleDisplay();
        }
        break;
    }
    case MovePrevious: {
        const int v = NextVisibleDisplay(col, -1);
        if (v >= 0) {
            col = v;
        } else if (row > 0) {
            --row;
            col = LastVisibleDisplay();
        }
        break;
    }
    }
    // The row is clamped. Row 3 paged up by 19 lands on row 0.
    row = std::clamp(row, 0, rows - 1);
    // col is -1 only after Home or End with no visible column.
    if (col < 0)
        return current;
    // A cell refused by OnSelectCell keeps the cursor where it is.
    if (!CanSelectCell(col, row))
        return current;
    return CellIndex(col, row);
}

int TQoGrid::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int TQoGrid::verticalOffset() const
{
    // The row-based top is turned into pixels for the item view.
    return TopRow() * m_rowHeight;
}

bool TQoGrid::isIndexHidden(const QModelIndex& index) const
{
    // The model column is the logical index, which is the header section.
    return m_header->isSectionHidden(index.column());
}

void TQoGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    // Only the corner cells are resolved; a corner outside any cell selects nothing.
    const QModelIndex tl = indexAt(rect.topLeft());
    const QModelIndex br = indexAt(rect.bottomRight());
    if (tl.isValid() && br.isValid())
        selectionModel()->select(QItemSelection(tl, br), command);
}

QRegion TQoGrid::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int top = TopRow();
    const int bottom = BottomRow();
    // Each range is clipped to the shown rows. When r0 exceeds r1 the range is off screen and adds
    // nothing.
    for (const QItemSelectionRange& range : selection) {
        const int r0 = std::max(range.top(), top);
        const int r1 = std::min(range.bottom(), bottom);
        for (int l = range.left(); l <= range.right(); ++l) {
            const QRect first = visualRect(model()->index(r0, l));
            if (r0 <= r1 && first.isValid())
                region += first.united(visualRect(model()->index(r1, l)));
        }
    }
    return region;
}

void TQoGrid::updateGeometries()
{
    // The flag stops a nested call made while this runs from repeating the work.
    if (m_inGeometryUpdate)
        return;
    m_inGeometryUpdate = true;
    // The header sits in the viewport's top margin, which shrinks to 0 when the header is hidden.
    const int hh = m_header->isHidden() ? 0 : m_headerHeight;
    setViewportMargins(0, hh, 0, 0);
    const QRect vg = viewport()->geometry();
    m_header->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);

    const int visible = VisibleRows();
    QScrollBar* v = verticalScrollBar();
    // With 100 rows and 5 visible the range is 0 to 95, so the last page shows rows 95 to 99.
    v->setRange(0, std::max(0, RowCount() - visible));
    v->setPageStep(visible);
    v->setSingleStep(1);

    QScrollBar* h = horizontalScrollBar();
    const int w = viewport()->width();
    // The horizontal range is the part of the header's total length that does not fit the
    // viewport.
    h->setRange(0, std::max(0, m_header->length() - w));
    h->setPageStep(std::max(1, w));
    h->setSingleStep(20);
    m_header->setOffset(h->value());

    QAbstractItemView::updateGeometries();
    m_inGeometryUpdate = false;
}

void TQoGrid::scrollContentsBy(int dx, int dy)
{
    if (dx)
        m_header->setOffset(horizontalScrollBar()->value());
    // dy counts rows, so it is converted to pixels before the viewport scrolls.
    viewport()->scroll(dx, dy * m_rowHeight);
}

// Typing does not jump to a matching row.
void TQoGrid::keyboardSearch(const QString&) {}

void TQoGrid::mousePressEvent(QMouseEvent* event)
{
    const TCellCoord c = CellAt(event->position().toPoint());
    // A press on a cell OnSelectCell refuses is accepted and not passed on, so the base class does
    // not act on it. The current cell itself is not checked again.
    if (c.Y >= 0 && !(c.X == ColumnIndex() && c.Y == Row()) && !CanSelectCell(c.X, c.Y)) {
        event->accept();
        return;
    }
    QAbstractItemView::mousePressEvent(event);
}

bool TQoGrid::focusNextPrevChild(bool next)
{
    // A grid being hidden passes the focus on; with Tab navigation the item view would instead
    // move its cursor as if Tab had been pressed.
    if (!isVisible())
        return QWidget::focusNextPrevChild(next);
    return QAbstractItemView::focusNextPrevChild(next);
}

void TQoGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // The current row is drawn differently: repaint the rows it left and entered.
    const auto rowRect = [this](const QModelIndex& i) {
        // The whole row width is repainted, since the row highlight spans every column.
        return QRect(0, (i.row() - TopRow()) * m_rowHeight, viewport()->width(), m_rowHeight);
    };
    if (previous.isValid())
        viewport()->update(rowRect(previous));
    if (current.isValid())
        viewport()->update(rowRect(current));
    // OnSelChanged is called after the repaint is queued, on every change of the current cell.
    if (OnSelChanged)
        OnSelChanged(this);
}

bool TQoGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A column shown as read-only or disabled opens no editor, whatever the model allows.
    const TQoColumn* column = index.isValid() ? ColumnAtLogical(index.column()) : nullptr;
    // goEditing and a known, enabled, writable column are all required before the base class may
    // open an editor.
    if (!(m_options & goEditing) || !column || !column->Enabled() || column->ReadOnly())
        return false;
    return QAbstractItemView::edit(index, trigger, event);
}

// ---------------------------------------------------------------------------------------------
// painting

void TQoGrid::paintEvent(QPaintEvent* event)
{
    // Nothing is painted without rows, sections or columns, so the viewport keeps only its
    // background.
    QPainter painter(viewport());
    const int rows = RowCount();
    const int cols = m_header->count();
    if (rows == 0 || cols == 0 || ColumnCount() == 0)
        return;
    const QRect area = event->rect();
    const int top = TopRow();
    // Example: top row 10, area top 40 and row height 18 make row 12 the first painted row.
    const int first = top + std::max(0, area.top()) / m_rowHeight;
    const int last = std::min(rows - 1, top + std::max(0, area.bottom()) / m_rowHeight);
    // The header returns -1 for a point past its last section.
    int v0 = m_header->visualIndexAt(std::max(0, area.left()));
    if (v0 < 0)
        return; // the area lies right of the last column
    int v1 = m_header->visualIndexAt(area.right());
    if (v1 < 0)
        v1 = cols - 1;
    const int currentRow = Row();
    const int currentCol = ColumnIndex();
    painter.setFont(font());
    for (int row = first; row <= last; ++row) {
        for (int v = v0; v <= v1; ++v) {
            const int l = m_header->logicalIndex(v);
            // Hidden sections and sections without a TQoColumn are skipped.
            if (m_header->isSectionHidden(l) || l >= m_columns.size())
                continue;
            const QRect rect(m_header->sectionViewportPosition(l), (row - top) * m_rowHeight,
                             m_header->sectionSize(l), m_rowHeight);
            PaintCell(painter, rect, m_columns[l], v, row, currentRow, currentCol);
        }
    }
    // Grid lines over the cells, within the rows and columns that exist.
    const int right = std::min(viewport()->width(), m_header->length() - horizontalScrollBar()->value());
    // Column lines stop at the bottom of the last painted row.
    const int bottom = (last - top + 1) * m_rowHeight;
    painter.setPen(m_lineColor);
    if (m_options & goColLines) {
        for (int v = v0; v <= v1; ++v) {
            const int l = m_header->logicalIndex(v);
            if (m_header->isSectionHidden(l))
                continue;
            const int x = m_header->sectionViewportPosition(l) + m_header->sectionSize(l) - 1;
            painter.drawLine(x, (first - top) * m_rowHeight, x, bottom - 1);
        }
    }
    if (m_options & goRowLines) {
        for (int row = first; row <= last; ++row) {
            const int y = (row - top + 1) * m_rowHeight - 1;
            painter.drawLine(0, y, right - 1, y);
        }
    }
}

void TQoGrid::PaintCell(QPainter& painter, const QRect& rect, TQoColumn* column, int col, int row,
                        int currentRow, int currentCol)
{
    // Bounds give up the last pixel column or row when those lines are drawn. An 80 by 18 cell
    // with both lines yields 79 by 17, so the cell never paints over its line.
    const QRectF bounds(rect.adjusted(0, 0, (m_options & goColLines) ? -1 : 0,
                                      (m_options & goRowLines) ? -1 : 0));
    TCellDrawState state;
    state.CurrentRow = row == currentRow;
    state.CurrentCell = state.CurrentRow && col == currentCol;
    state.Selected = IsCellSelected(col, row);
    state.Focused = hasFocus();
    painter.save();
    // The painter is saved and restored so one cell's state cannot leak into the next.
    m_delegate->PaintCell(painter, bounds, CellIndex(col, row), column, state);
    painter.restore();
}

void TQoGrid::DefaultPaintBackground(QPainter& painter, const QRectF& bounds, int row,
                                     const TCellDrawState& state)
{
    const QPalette& pal = palette();
    // Odd rows take the alternate base colour only with goAlternatingRowBackground.
    QColor background = ((m_options & goAlternatingRowBackground) && (row % 2))
                            ? pal.color(QPalette::AlternateBase)
                            : pal.color(QPalette::Base);
    // A highlighted current row replaces the background, striped or not.
    if (state.CurrentRow && HighlightsCurrentRow())
        background = pal.color(QPalette::Highlight);
    painter.fillRect(bounds, background);
    // Selected cells get a 30 percent highlight tint over whatever background they have.
    if (state.Selected) {
        QColor tint = pal.color(QPalette::Highlight);
        tint.setAlphaF(0.3f);
        painter.fillRect(bounds, tint);
    }
}
