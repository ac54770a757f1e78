/*
 * Implements the grid's model over a db::MemTable, reading each cell from the table through its
 * record cursor only when a view asks for it. m_rows and m_fields hold what the views have been
 * told. SetTable, GrowTable and RecordsChanged compare the table's current counts with them and
 * emit a reset, an insertion, a removal or a layout change, so the views stay in step. Reading
 * goes through shared helpers (ReadCellVal, CurrentFieldDisplayText, ColumnFieldIndex). Writing
 * happens only in setData under Editing::Write.
 */
#include "ResultTableModel.h"

#include <QStringDecoder>

#include "datamodule/TableEditing.h"
#include "db/FieldType.h"
#include "db/ValueText.h"

namespace {
// An in-place editor starts with at most this many characters of a value.
constexpr int kEditorTextLimit = 100000;
} // namespace

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultTableModel::SetTable(db::MemTablePtr table)
{
    beginResetModel();
    m_table = std::move(table);
    m_rows = m_table ? m_table->recordCount() : 0;
    m_fields = m_table ? m_table->fieldCount() : 0;
    endResetModel();
}

void ResultTableModel::GrowTable(db::MemTablePtr table)
{
    const int after = table ? table->recordCount() : 0;
    // A full reset is used when nothing is open, the new table is null, the field count differs or
    // the table shrank. For example, with 50 rows shown and 80 now and the same fields, only rows
    // 50..79 are inserted.
    if (!IsOpen() || !table || table->fieldCount() != m_fields || after < m_rows) {
        SetTable(std::move(table));
        return;
    }
    m_table = std::move(table);
    if (after > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, after - 1);
        m_rows = after;
        endInsertRows();
    }
}

void ResultTableModel::RecordsChanged()
{
    const int now = m_table ? m_table->recordCount() : 0;
    // A change in field count cannot be told as row changes, so the same table is shown again
    // through a reset.
    if (!m_table || m_table->fieldCount() != m_fields) {
        SetTable(m_table);
        return;
    }
    // For example, with 100 rows announced and 60 now, rows 60..99 are removed before the layout
    // change. With 60 announced and 100 now, rows 60..99 are inserted.
    if (now < m_rows) {
        beginRemoveRows(QModelIndex(), now, m_rows - 1);
        m_rows = now;
        endRemoveRows();
    } else if (now > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, now - 1);
        m_rows = now;
        endInsertRows();
    }
    // The rows that stay may hold other records now: a layout change keeps the views' columns.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ResultTableModel::FieldOf(const QString& fieldname, int hint) const
{
    if (!IsOpen())
        return -1;
    return ColumnFieldIndex(*m_table, fieldname, hint);
}

TCellVal ResultTableModel::CellVal(int field, int row, int limit) const
{
    // A row past m_rows may exist in the table but is not announced yet, so it reads as an error
    // cell rather than from the table.
    if (!IsOpen() || row < 0 || row >= m_rows) {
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
    return parent.isValid() ? 0 : m_rows;
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_fields;
}

QString ResultTableModel::EditText(int field, int row) const
{
    // The table's record numbers start at 1, hence row + 1. If the move fails, the editor opens
    // empty.
    if (!m_table->setRecNo(row + 1))
        return {};
    const QVariant v = m_table->fieldValue(field);
    if (v.metaType().id() == QMetaType::QByteArray) {
        // Bytes that are no UTF-8 text are shown as UTF-16 (two bytes a character).
        const QByteArray bytes = v.toByteArray();
        QStringDecoder decode(QStringDecoder::Utf8);
        QString text = decode(bytes);
        if (decode.hasError())
            text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        return text.left(kEditorTextLimit);
    }
    return db::ValueText::variantText(v, m_table->field(field)).left(kEditorTextLimit);
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const TCellVal v = CellVal(index.column(), index.row());
        return v.IsNull ? QString() : v.Value;
    }
    case Qt::EditRole:
        return EditText(index.column(), index.row());
    case kCellValRole:
        return QVariant::fromValue(CellVal(index.column(), index.row()));
    case kMeasureCellValRole:
        // The same value read with a limit of 1000 characters, for measuring a cell.
        return QVariant::fromValue(CellVal(index.column(), index.row(), 1000));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (db::isNumericType(m_table->field(index.column()).type) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter));
    default:
        return {};
    }
}

bool ResultTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || m_editing != Editing::Write || !value.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int field = index.column();
    const int recNo = index.row() + 1;
    // Nothing is written and no signal is sent when the move fails, the text is no change, or the
    // record is marked deleted.
    if (!m_table->setRecNo(recNo) ||
        !TableEditing::IsValueChange(m_table->fieldValue(field), m_table->field(field), value.toString()) ||
        m_table->updateStatus(recNo) == db::UpdateStatus::Deleted)
        return false;
    const db::Result<> set = m_table->setValue(recNo, field, value.toString());
    // A failed write may still have marked the record: the row is repainted either way.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), m_fields - 1));
    if (!set.ok()) {
        Q_EMIT EditFailed(set.message());
        return false;
    }
    return true;
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A read-only field opens an editor too: writing its value says why it cannot be changed.
    if (m_editing != Editing::None)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_table)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_fields ? QVariant(m_table->field(section).name) : QVariant();
    // Row headers show the 1-based record number.
    return section + 1;
}
