/*
 * Answers every cell, flag and header request by reading the shared MemTable at that moment, with
 * model rows as records and model columns as fields. SetTable and RecordsChanged reset the whole
 * view, while GrowTable announces only the appended rows. Methods that touch fields check IsOpen
 * first, so a null or field-less table gives empty results or an error cell.
 */
#include "ResultTableModel.h"

#include "controls/TQoColumn.h"
#include "db/FieldType.h"

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultTableModel::SetTable(db::MemTablePtr table)
{
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

void ResultTableModel::GrowTable(db::MemTablePtr table)
{
    const int before = rowCount();
    const int after = table ? table->recordCount() : 0;
    // A table of another shape, or one with fewer records, cannot be shown as an append, so the
    // model falls back to a full reset. For example, 100 shown rows and a new table of 80 records
    // gives a reset.
    if (!IsOpen() || !table || table->fieldCount() != m_table->fieldCount() || after < before) {
        SetTable(std::move(table));
        return;
    }
    // The insert is announced before the swap, so views still see the old rowCount at that point.
    // With 100 shown rows and 150 records in the new table, rows 100 to 149 are inserted.
    if (after > before)
        beginInsertRows(QModelIndex(), before, after - 1);
    m_table = std::move(table);
    if (after > before)
        endInsertRows();
}

void ResultTableModel::RecordsChanged()
{
    beginResetModel();
    endResetModel();
}

int ResultTableModel::FieldOf(const TQoColumn* column) const
{
    if (!IsOpen() || !column)
        return -1;
    return ColumnFieldIndex(*m_table, column->Fieldname, column->FieldNo);
}

TCellVal ResultTableModel::CellVal(int field, int row, int limit) const
{
    // A closed table or a negative row gives an error cell reading "ERROR", and the table is not
    // read.
    if (!IsOpen() || row < 0) {
        TCellVal error;
        error.IsError = true;
        error.Value = QStringLiteral("ERROR");
        return error;
    }
    return ReadCellVal(*m_table, row, field, limit);
}

QString ResultTableModel::CurrentText(int field, int limit) const
{
    if (!IsOpen())
        return {};
    return CurrentFieldDisplayText(*m_table, field, limit);
}

bool ResultTableModel::IsBinaryField(int field) const
{
    return IsOpen() && field >= 0 && field < m_table->fieldCount() &&
           db::isBinaryType(m_table->field(field).type);
}

bool ResultTableModel::IsReadOnlyField(int field) const
{
    return IsOpen() && field >= 0 && field < m_table->fieldCount() && m_table->field(field).readOnly;
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_table ? 0 : m_table->recordCount();
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_table ? 0 : m_table->fieldCount();
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    // Only valid top-level indexes inside the row and column counts get past this check, so
    // m_table->field() below never sees a column outside the table.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const TCellVal v = CellVal(index.column(), index.row());
        return v.IsNull ? QString() : v.Value;
    }
    case CellValRole:
        return QVariant::fromValue(CellVal(index.column(), index.row()));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (db::isNumericType(m_table->field(index.column()).type) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_table)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_table->fieldCount() ? QVariant(m_table->field(section).name)
                                                                : QVariant();
    // Vertical headers number the rows from 1, so section 0 shows 1.
    return section + 1;
}
