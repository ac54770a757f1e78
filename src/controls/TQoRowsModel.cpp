/*
 * Implements the one-column row model. SetRowCount clamps the count, announces the rows inserted
 * or removed at the end, and then reports every row as changed. data() asks the owner's callback
 * for a row's value, and only for the display and edit roles.
 */
#include "TQoRowsModel.h"

TQoRowsModel::TQoRowsModel(ValueOf value, QObject* parent)
    : QAbstractTableModel(parent), m_value(std::move(value))
{
}

void TQoRowsModel::SetRowCount(int count)
{
    count = std::max(0, count);
    if (count > m_rows) {
        // A negative count counts as zero. Growing from 3 to 5 inserts rows 3 to 4; shrinking from
        // 5 to 2 removes rows 2 to 4.
        beginInsertRows(QModelIndex(), m_rows, count - 1);
        m_rows = count;
        endInsertRows();
    } else if (count < m_rows) {
        beginRemoveRows(QModelIndex(), count, m_rows - 1);
        m_rows = count;
        endRemoveRows();
    }
    Refresh();
}

void TQoRowsModel::Refresh()
{
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, 0));
}

int TQoRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TQoRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TQoRowsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // Without a callback, every row reads as an empty value.
    return m_value ? m_value(index.row()) : QVariant();
}

Qt::ItemFlags TQoRowsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsEditable;
}
