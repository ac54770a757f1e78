#include "GridCellValue.h"

#include <algorithm>
#include <exception>

#include "GridTexts.h"
#include "db/FieldType.h"
#include "db/ValueText.h"

QString BinaryDataText()
{
    return QStringLiteral("BINARY DATA");
}

namespace {

quint8 statusByte(db::UpdateStatus status)
{
    switch (status) {
    case db::UpdateStatus::Unchanged:
        return 0;
    case db::UpdateStatus::Modified:
        return 1;
    case db::UpdateStatus::Inserted:
        return 2;
    case db::UpdateStatus::Deleted:
        return 3;
    }
    return 0;
}

bool isBytes(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QByteArray;
}

// The display text of the current record's field, which is not NULL. Text held in the table's
// own UTF-8 buffer is decoded only as far as the limit needs, so a huge memo costs no more to
// show than its first characters.
QString currentText(const db::MemTable& table, int field, int limit, bool* binary)
{
    *binary = false;
    const int row = table.storedRow(table.recNo());
    if (db::storageKindOf(table.field(field).type) == db::StorageKind::Text) {
        const QByteArrayView raw = table.rawBytes(row, field);
        if (!raw.isEmpty()) {
            qsizetype start = 0;
            while (start < raw.size() && static_cast<uchar>(raw[start]) < 33)
                ++start;
            // Every UTF-16 unit takes at most 3 bytes, so this many bytes give at least `limit`
            // whole units; a sequence cut at the end lies beyond them.
            const qsizetype enough = qsizetype(limit) * 3 + 4;
            const QByteArrayView head = raw.sliced(start, std::min(raw.size() - start, enough));
            return CellDisplayText(QString::fromUtf8(head), limit);
        }
    }
    const db::FieldType type = table.field(field).type;
    if (db::isBinaryType(type) || db::storageKindOf(type) == db::StorageKind::Bytes ||
        (table.isKeptAside(row, field) && isBytes(table.value(row, field)))) {
        *binary = true;
        return BinaryDataText();
    }
    return CellDisplayText(db::ValueText::text(table, row, field), limit);
}

} // namespace

TCellVal ReadCellVal(db::MemTable& table, int row, int field, int limit)
{
    TCellVal cell;
    try {
        if (field < 0 || field >= table.fieldCount() || !table.setRecNo(row + 1)) {
            cell.IsError = true;
            cell.Value = QStringLiteral("ERROR");
            return cell;
        }
        cell.UpdateStatus = statusByte(table.updateStatus(row + 1));
        if (table.fieldIsNull(field)) {
            cell.IsNull = true;
            return cell;
        }
        cell.Value = currentText(table, field, limit, &cell.IsBinary);
    } catch (const std::exception&) {
        cell = TCellVal{};
        cell.IsError = true;
        cell.Value = QStringLiteral("ERROR");
    }
    return cell;
}

int ColumnFieldIndex(const db::MemTable& table, const QString& fieldname, int hint)
{
    if (hint >= 0 && hint < table.fieldCount() &&
        table.field(hint).name.compare(fieldname, Qt::CaseInsensitive) == 0)
        return hint;
    return table.fieldIndex(fieldname);
}

QString CurrentFieldDisplayText(const db::MemTable& table, int field, int limit)
{
    if (field < 0 || field >= table.fieldCount() || table.fieldIsNull(field))
        return {};
    bool binary = false;
    return currentText(table, field, limit, &binary);
}
