/*
 * Serves a grid's cells to Qt views without storing them. The row count is a stored number,
 * columns come from the grid, and values, edits and header text go through the grid's callbacks,
 * with each logical column mapped to its display column first. Row and column changes must pass
 * through SetRowCount, InsertColumns, RemoveColumns or Reset, so views get the matching begin and
 * end notifications around them.
 */
#include "TQoGridModel.h"

#include "TQoGrid.h"

TQoGridModel::TQoGridModel(TQoGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

int TQoGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : m_rows;
}

int TQoGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid->ColumnCount();
}

QVariant TQoGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // An owner-supplied edit value takes precedence for EditRole; without one, editing starts from
    // the display value.
    if (role == Qt::EditRole && m_grid->OnGetEditValue)
        return m_grid->OnGetEditValue(m_grid, m_grid->LogicalToDisplay(index.column()), index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_grid->CellValue(m_grid->LogicalToDisplay(index.column()), index.row());
    case Qt::TextAlignmentRole: {
        const TQoColumn* column = m_grid->ColumnAtLogical(index.column());
        return QVariant::fromValue(Qt::Alignment(column->HorzAlign() | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

bool TQoGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only EditRole writes reach the owner's OnSetValue, and success is reported without checking
    // what the handler did.
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) ||
        !m_grid->OnSetValue)
        return false;
    m_grid->OnSetValue(m_grid, m_grid->LogicalToDisplay(index.column()), index.row(), value);
    return true;
}

QVariant TQoGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_grid->ColumnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_grid->ColumnAtLogical(section)->Header();
    return {};
}

Qt::ItemFlags TQoGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TQoColumn* column = m_grid->ColumnAtLogical(index.column());
    if ((m_grid->Options() & TQoGrid::goEditing) && column->Enabled() && !column->ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

void TQoGridModel::SetRowCount(int count)
{
    // Negative counts clamp to 0. For example, going from 5 to 3 rows announces removal of rows
    // 3..4, and from 3 to 5 announces insertion of rows 3..4.
    count = std::max(0, count);
    if (count == m_rows)
        return;
    if (count > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), count, m_rows - 1);
        m_rows = count;
        endRemoveRows();
    }
}

void TQoGridModel::InsertColumns(int first, int last, const std::function<void()>& change)
{
    // The change runs between the begin and end calls, so views see the column list only before or
    // after it, never halfway.
    beginInsertColumns(QModelIndex(), first, last);
    change();
    endInsertColumns();
}

void TQoGridModel::RemoveColumns(int first, int last, const std::function<void()>& change)
{
    beginRemoveColumns(QModelIndex(), first, last);
    change();
    endRemoveColumns();
}

void TQoGridModel::Reset(const std::function<void()>& change)
{
    beginResetModel();
    change();
    endResetModel();
}

void TQoGridModel::HeaderChanged(int logical)
{
    Q_EMIT headerDataChanged(Qt::Horizontal, logical, logical);
}
