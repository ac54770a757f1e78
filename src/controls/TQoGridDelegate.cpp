#include "TQoGridDelegate.h"

#include "TQoGrid.h"

TQoGridDelegate::TQoGridDelegate(TQoGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget* TQoGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    if (m_grid->OnCreateEditor) {
        if (QWidget* editor =
                m_grid->OnCreateEditor(m_grid, parent, m_grid->ColumnAtLogical(index.column())))
            return editor;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}
