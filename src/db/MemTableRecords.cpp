// MemTable: records, cached updates and value conversion.
#include "MemTable.h"

#include "TextValueReader.h"

#include <QLocale>

namespace db {

// Appends the value at (row, col) of `source` to the row now being built, so several calls in
// column order copy a whole row. A null stays null. A value kept aside in the column's `odd` map
// is handled before the chunk storage is read. Otherwise the cell is read from its chunk: the
// chunk index comes from the row's high bits and the offset within the chunk from its low bits.
void MemTable::addCellFrom(const MemTable& source, int row, int col)
{
    const Column& c = source.m_data->columns[col];
    if (source.isNull(row, col)) {
        addNull();
        return;
    }
    if (!c.odd.empty()) {
        auto it = c.odd.find(row);
        if (it != c.odd.end()) {
            // Within the table it stays aside as it was; another table's column decides anew.
            if (&source == this)
                putOdd(it->second);
            else
                addValue(it->second);
            return;
        }
    }
    const Chunk& ch = *c.chunks[row >> kChunkShift];
    const int offset = row & (kChunkRows - 1);
    switch (c.kind) {
    case StorageKind::Int:
        // Each Int chunk holds either 32-bit or 64-bit integers, according to its `wide` flag.
        addInt(ch.wide ? ch.i64[offset] : ch.i32[offset]);
        break;
    case StorageKind::Double:
        addDouble(ch.f64[offset]);
        break;
    case StorageKind::Text:
    case StorageKind::Bytes: {
        const QByteArrayView raw = source.rawBytes(row, col);
        if (&source == this) {
            // Copied first: appending may move the chunk the bytes live in.
            const QByteArray bytes = raw.toByteArray();
            addBytes(bytes.constData(), bytes.size());
        } else if (c.kind == StorageKind::Text) {
            addText(raw.data(), raw.size());
        } else {
            addBytes(raw.data(), raw.size());
        }
        break;
    }
    }
}

// Opens a row that becomes a new record and must be closed by endInsertedRecord. The record list
// is built first, so the new record can be pushed after the existing ones.
void MemTable::beginInsertedRecord()
{
    materializeRecords();
    m_data->internalAppend = true;
    beginRow();
}

int MemTable::endInsertedRecord()
{
    // The finished row is the last physical row. The record gets -1 in the slot that the
    // materialised records fill with their own row. Its change is flagged as appended, so undo
    // removes the record rather than restoring a snapshot. The cursor moves to the new record.
    endRow();
    m_data->internalAppend = false;
    const int row = m_data->rowCount - 1;
    const int idx = static_cast<int>(m_data->records.size());
    m_data->records.push_back({row, -1, UpdateStatus::Inserted});
    m_data->changes.push_back({idx, true, {row, -1, UpdateStatus::Inserted}});
    const int recNo = recNoOfRecordIndex(idx);
    setRecNo(recNo);
    return recNo;
}

// Builds a new physical row from `row`, with `value` in column `col` in place of the copied cell.
// A negative `row` gives nulls in every other column. Returns the new row's index. Edits never
// overwrite a row: the record is pointed at a fresh one, and the old row stays for undo.
int MemTable::appendRowCopy(int row, int col, const QVariant& value)
{
    m_data->internalAppend = true;
    beginRow();
    for (int c = 0; c < fieldCount(); ++c) {
        if (c == col)
            addValue(value);
        else if (row >= 0)
            addCellCopy(row, c);
        else
            addNull();
    }
    endRow();
    m_data->internalAppend = false;
    return m_data->rowCount - 1;
}

// Builds the record list lazily, one Unchanged record per physical row, each naming its row in
// both slots. For example, 3 rows give {0,0}, {1,1}, {2,2}. It does nothing once the list exists
// or while there are no rows.
void MemTable::materializeRecords()
{
    if (!m_data->records.empty() || m_data->rowCount == 0)
        return;
    m_data->records.reserve(m_data->rowCount);
    for (int r = 0; r < m_data->rowCount; ++r)
        m_data->records.push_back({r, r, UpdateStatus::Unchanged});
}

// Turns `value` into the form stored for `field`, or an error naming the value, field and type. An
// invalid or null input gives an empty QVariant. Text is trimmed before it is parsed.
Result<QVariant> MemTable::convertValue(const FieldDef& field, const QVariant& value)
{
    auto fail = [&] {
        return Error::make(QStringLiteral("Value \"%1\" is not valid for field \"%2\" of type %3")
                               .arg(value.toString(), field.name, fieldTypeName(field.type)));
    };
    if (!value.isValid() || value.isNull())
        return QVariant();
    const bool isText = value.metaType().id() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    switch (storageKindOf(field.type)) {
    case StorageKind::Int: {
        if (field.type == FieldType::Boolean) {
            if (isText) {
                // Every text a boolean is written as (ValueText: t/f, TRUE/FALSE, 1/0, true/false).
                const QString t = text.toLower();
                if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("1") ||
                    t == QLatin1String("t") || t == QLatin1String("y") || t == QLatin1String("on"))
                    return QVariant(true);
                if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("0") ||
                    t == QLatin1String("f") || t == QLatin1String("n") || t == QLatin1String("off"))
                    return QVariant(false);
                // Where a boolean is an integer (MySQL, SQLite), any integer.
                bool ok = false;
                const qint64 n = text.toLongLong(&ok);
                // In these text styles, "2" becomes the integer 2 rather than a boolean. In the
                // other styles, any text not in the word lists fails.
                if (ok && (field.textStyle == TextStyle::MySql || field.textStyle == TextStyle::Sqlite))
                    return QVariant(n);
                return fail();
            }
            return QVariant(value.toBool());
        }
        // If the reader rejects the text, the Qt ISO parsing below gets its turn.
        if (isText && isDateTimeType(field.type)) {
            // The forms ValueText writes, whatever digits of the seconds' fraction they carry.
            const QByteArray utf8 = text.toUtf8();
            qint64 stored = 0;
            if (field.type == FieldType::Date && TextValueReader::toJulianDay(utf8.constData(), utf8.size(), &stored))
                return QVariant(QDate::fromJulianDay(stored));
            if (field.type == FieldType::Time && TextValueReader::toMsecsOfDay(utf8.constData(), utf8.size(), &stored))
                return QVariant(QTime::fromMSecsSinceStartOfDay(int(stored)));
            if (field.type != FieldType::Date && field.type != FieldType::Time &&
                TextValueReader::toMsecsSinceEpoch(utf8.constData(), utf8.size(), &stored))
                return QVariant(QDateTime::fromMSecsSinceEpoch(stored, Qt::UTC));
        }
        if (field.type == FieldType::Date) {
            const QDate d = isText ? QDate::fromString(text, Qt::ISODate) : value.toDate();
            if (!d.isValid())
                return fail();
            return QVariant(d);
        }
        if (field.type == FieldType::Time) {
            QTime t = isText ? QTime::fromString(text, Qt::ISODateWithMs) : value.toTime();
            if (isText && !t.isValid())
                t = QTime::fromString(text, Qt::ISODate);
            if (!t.isValid())
                return fail();
            return QVariant(t);
        }
        if (isDateTimeType(field.type)) {
            QDateTime dt;
            if (isText) {
                QString t = text;
                // A space after a ten-character date becomes 'T', so "YYYY-MM-DD hh:mm:ss" parses
                // as ISO.
                if (t.size() > 10 && t[10] == QLatin1Char(' '))
                    t[10] = QLatin1Char('T');
                dt = QDateTime::fromString(t, Qt::ISODateWithMs);
                if (!dt.isValid())
                    dt = QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
            } else {
                dt = value.toDateTime();
            }
            if (!dt.isValid())
                return fail();
            // Rebuilt from its date and time fields tagged as UTC: the wall-clock fields are kept
            // and not converted between zones.
            return QVariant(QDateTime(dt.date(), dt.time(), Qt::UTC));
        }
        bool ok = false;
        const qint64 n = isText ? text.toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok)
            return fail();
        return QVariant(n);
    }
    case StorageKind::Double: {
        bool ok = false;
        double d = isText ? text.toDouble(&ok) : value.toDouble(&ok);
        // Falls back to the default locale's form, such as a comma as the decimal separator.
        if (!ok && isText)
            d = QLocale().toDouble(text, &ok);
        if (!ok)
            return fail();
        return QVariant(d);
    }
    case StorageKind::Text: {
        // Decimals are stored as their own text. Parsing as a double only checks that the text is
        // a number, so digits beyond a double's precision are kept.
        if (field.type == FieldType::BCD || field.type == FieldType::FMTBcd) {
            QString t = isText ? text : value.toString();
            bool ok = false;
            t.toDouble(&ok);
            if (!ok)
                return fail();
            return QVariant(t);
        }
        return QVariant(value.metaType().id() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                               : value.toString());
    }
    case StorageKind::Bytes:
        return QVariant(value.metaType().id() == QMetaType::QByteArray ? value.toByteArray()
                                                               : value.toString().toUtf8());
    }
    // Reached only when the storage kind is none of the four handled above.
    return fail();
}

// Writes one cell of the 1-based record `recNo`. Every check and the conversion run before
// anything changes, so an error leaves the table as it was.
Result<> MemTable::setValue(int recNo, int col, const QVariant& value)
{
    if (recNo < 1 || recNo > recordCount() || col < 0 || col >= fieldCount())
        return Error::make(QStringLiteral("No record %1 or field %2").arg(recNo).arg(col));
    const FieldDef& f = field(col);
    if (f.readOnly)
        return Error::make(QStringLiteral("Cannot modify \"%1\" field. Perhaps, it belongs to joined table")
                               .arg(f.name));
    const Result<QVariant> convertedValue = convertValue(f, value);
    if (!convertedValue.ok())
        return convertedValue.error();
    const QVariant& converted = convertedValue.value();
    materializeRecords();
    const int idx = recordIndex(recNo);
    Record& r = m_data->records[idx];
    if (r.status == UpdateStatus::Deleted)
        return Error::make(QStringLiteral("The record is deleted"));
    // The snapshot lets undo point the record back at its old row.
    const Record before = r;
    const int row = appendRowCopy(r.row, col, converted);
    Record& rec = m_data->records[idx]; // appending a row does not move records, but be plain
    rec.row = row;
    // An Inserted record stays Inserted, so undoing its insertion and committing still treat it as
    // new.
    if (rec.status == UpdateStatus::Unchanged)
        rec.status = UpdateStatus::Modified;
    m_data->changes.push_back({idx, false, before});
    return {};
}

int MemTable::appendRecord()
{
    return appendConvertedRecord({});
}

// Expects values already converted. Missing trailing values become null, and values beyond the
// field count are ignored.
int MemTable::appendConvertedRecord(const QVariantList& values)
{
    beginInsertedRecord();
    for (int c = 0; c < fieldCount(); ++c)
        addValue(c < values.size() ? values[c] : QVariant());
    return endInsertedRecord();
}

Result<int> MemTable::appendRecord(const QVariantList& values)
{
    QVariantList converted;
    converted.reserve(fieldCount());
    for (int c = 0; c < fieldCount(); ++c) {
        const QVariant v = c < values.size() ? values[c] : QVariant();
        // Nulls skip the read-only check and the conversion, so a read-only field accepts null.
        if (!v.isValid() || v.isNull()) {
            converted << QVariant();
            continue;
        }
        const FieldDef& f = field(c);
        if (f.readOnly)
            return Error::make(QStringLiteral("Cannot modify \"%1\" field. Perhaps, it belongs to joined table").arg(f.name));
        // Every value is converted before the row is begun, so a failure appends nothing.
        Result<QVariant> one = convertValue(f, v);
        if (!one.ok())
            return one.error();
        converted << one.value();
    }
    return appendConvertedRecord(converted);
}

Result<> MemTable::deleteRecord(int recNo)
{
    if (recNo < 1 || recNo > recordCount())
        return Error::make(QStringLiteral("No record %1").arg(recNo));
    materializeRecords();
    const int idx = recordIndex(recNo);
    Record& r = m_data->records[idx];
    // Deleting twice records a single change. The record keeps its slot until a commit drops it.
    if (r.status == UpdateStatus::Deleted)
        return {};
    m_data->changes.push_back({idx, false, r});
    r.status = UpdateStatus::Deleted;
    return {};
}

// Undoes changes in reverse order of making them. Appended row data stays in column storage; only
// the record and its place in the order go.
bool MemTable::undoLastChange()
{
    if (m_data->changes.empty())
        return false;
    const Change c = m_data->changes.back();
    m_data->changes.pop_back();
    if (c.appended) {
        // The appended record is always the last one while its insertion is the latest change.
        m_data->records.pop_back();
        std::erase(m_order, c.record);
        // Keeps the cursor within the shrunken record count.
        if (m_recNo > recordCount())
            m_recNo = recordCount();
    } else {
        m_data->records[c.record] = c.before;
    }
    return true;
}

void MemTable::cancelUpdates()
{
    // Each call removes one change, so the loop ends when the change list is empty.
    while (undoLastChange()) {
    }
}

int MemTable::changeCount() const
{
    return static_cast<int>(m_data->changes.size());
}

int MemTable::lastChangeRecordIndex() const
{
    // -1 when there is no change to undo.
    return m_data->changes.empty() ? -1 : m_data->changes.back().record;
}

// Drops deleted records and makes every other record Unchanged at its current row, then clears the
// undo list. The order is remapped through `newIndex`. For example, records A, B (deleted), C give
// newIndex {0, -1, 1}, and an order [2, 1, 0] becomes [1, 0].
void MemTable::commitUpdates()
{
    if (m_data->records.empty())
        return;
    std::vector<int> newIndex(m_data->records.size(), -1);
    std::vector<Record> kept;
    kept.reserve(m_data->records.size());
    for (size_t i = 0; i < m_data->records.size(); ++i) {
        const Record& r = m_data->records[i];
        if (r.status == UpdateStatus::Deleted)
            continue;
        newIndex[i] = static_cast<int>(kept.size());
        kept.push_back({r.row, r.row, UpdateStatus::Unchanged});
    }
    m_data->records = std::move(kept);
    m_data->changes.clear();
    ++m_data->generation;
    // Keeping both generations equal lets setSort treat the remapped order as still matching the
    // records.
    m_orderGeneration = m_data->generation;
    std::vector<int> order;
    order.reserve(m_order.size());
    for (int idx : m_order)
        if (newIndex[idx] >= 0)
            order.push_back(newIndex[idx]);
    m_order = std::move(order);
    if (m_recNo > recordCount())
        m_recNo = recordCount();
    // With no records left, the cursor is reset through first().
    if (recordCount() == 0)
        first();
}

// Commits only the listed record indexes and ignores those out of range. Unlisted records keep
// their status and their changes, which are remapped to the records' new indexes.
void MemTable::commitUpdates(const QList<int>& recordIndexes)
{
    if (m_data->records.empty() || recordIndexes.isEmpty())
        return;
    const int count = static_cast<int>(m_data->records.size());
    std::vector<bool> saved(count, false);
    for (int idx : recordIndexes)
        if (idx >= 0 && idx < count)
            saved[idx] = true;
    // An inserted record still pending stays behind every other record, as undoing its
    // insertion expects of the last change of its kind.
    std::vector<int> newIndex(count, -1);
    std::vector<Record> kept;
    kept.reserve(count);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i) {
            const Record& r = m_data->records[i];
            const bool pendingInsert = !saved[i] && r.status == UpdateStatus::Inserted;
            // Pass 0 takes every record except unsaved Inserted ones, and pass 1 appends those.
            // For example, [pending insert, saved, pending insert] becomes [saved, first insert,
            // second insert], with newIndex {1, 0, 2}.
            if (pendingInsert != (pass == 1))
                continue;
            // A saved deletion removes the record.
            if (saved[i] && r.status == UpdateStatus::Deleted)
                continue;
            newIndex[i] = static_cast<int>(kept.size());
            kept.push_back(saved[i] ? Record{r.row, r.row, UpdateStatus::Unchanged} : r);
        }
    std::vector<Change> changes;
    for (const Change& c : m_data->changes)
        if (!saved[c.record])
            changes.push_back({newIndex[c.record], c.appended, c.before});
    m_data->records = std::move(kept);
    m_data->changes = std::move(changes);
    ++m_data->generation;
    m_orderGeneration = m_data->generation;
    std::vector<int> order;
    order.reserve(m_order.size());
    for (int idx : m_order)
        if (newIndex[idx] >= 0)
            order.push_back(newIndex[idx]);
    // Records the order did not cover follow it in record order; the moves may have put some of
    // them inside the range it covers, so it now names them all.
    if (!order.empty()) {
        // Only done when there was an order to keep. An empty order stays empty, which leaves
        // records in their plain order.
        std::vector<bool> listed(m_data->records.size(), false);
        for (int idx : order)
            listed[idx] = true;
        for (size_t i = 0; i < listed.size(); ++i)
            if (!listed[i])
                order.push_back(static_cast<int>(i));
    }
    m_order = std::move(order);
    if (m_recNo > recordCount())
        m_recNo = recordCount();
    if (recordCount() == 0)
        first();
}

} // namespace db
