/*
 * Paints grid cells and creates their in-place editors. Cells use a custom painter if one is set,
 * else the grid's background plus the column's text; editors come from the owner if supplied, else
 * from Qt.
 */
#include "TQoGridDelegate.h"

#include <QPainter>

#include "TQoGrid.h"

TQoGridDelegate::TQoGridDelegate(TQoGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void TQoGridDelegate::PaintCell(QPainter& painter, const QRectF& bounds, const QModelIndex& index,
                                TQoColumn* column, const TCellDrawState& state) const
{
    // A set painter replaces all default drawing, background included.
    if (m_painter) {
        m_painter(painter, bounds, index, column, state);
        return;
    }
    m_grid->DefaultPaintBackground(painter, bounds, index.row(), state);
    if (column)
        column->DefaultDrawCell(painter, bounds, index.row(), index.data(Qt::DisplayRole), state);
}

QWidget* TQoGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    // A null result from the owner's handler falls through to the stock editor.
    if (m_grid->OnCreateEditor) {
        if (QWidget* editor =
                m_grid->OnCreateEditor(m_grid, parent, m_grid->ColumnAtLogical(index.column())))
            return editor;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}
