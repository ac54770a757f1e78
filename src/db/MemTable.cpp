/*
 * Holds a query result column by column in chunks of kChunkRows rows, and serves reads by stored
 * row, by record index or through a 1-based cursor. A driver appends a row with beginRow, then one
 * add call per column, then endRow. Each add call moves m_data->appendCol on by one, and only
 * endRow raises rowCount. A value that does not fit its column's storage goes into the column's
 * odd map under its row number, and a placeholder slot keeps chunk offsets lined up with rows.
 * Reads split a row into a chunk index and an offset, then check the null bitmap, the odd map and
 * the typed arrays in that order. Rows, records and changes sit in a shared Data block: clone
 * shares it, copy duplicates it with its chunks, and snapshot shares only the full chunks.
 */
#include "MemTable.h"

#include <QStringEncoder>

#include <limits>

namespace db {

namespace {
// kChunkRows is a power of two, so row & kChunkMask is the offset inside a chunk and row >>
// kChunkShift is the chunk; for example, row 70000 is chunk 1, offset 4464.
constexpr int kChunkMask = MemTable::kChunkRows - 1;

// For example, 1970-01-02 00:00 gives 86400000. addDate and addDateTime store this form, and
// storedValue reads it back with Qt::UTC.
qint64 dateTimeToStored(const QDateTime& dt)
{
    // The wall-clock value is kept as if it were UTC, so no time-zone rule can shift it.
    return QDateTime(dt.date(), dt.time(), Qt::UTC).toMSecsSinceEpoch();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Chunk

void MemTable::Chunk::shrink()
{
    // The typed arrays and offsets are always shrunk, while bytes is shrunk only above a slack
    // threshold; for example, 1,000,000 used bytes may keep up to 1,000,000/64 + 4096 = 19,721
    // spare bytes.
    nulls.shrink_to_fit();
    i32.shrink_to_fit();
    i64.shrink_to_fit();
    f64.shrink_to_fit();
    ends.shrink_to_fit();
    // Shrinking copies the bytes: worth it for room left by growing, not for the little a value
    // written in place leaves (a long value would be held twice meanwhile).
    if (bytes.capacity() - bytes.size() > bytes.size() / 64 + 4096)
        bytes.shrink_to_fit();
}

// Counts capacities, not sizes, so room that was reserved but not used is included; memoryUsage
// adds the Chunk struct itself.
size_t MemTable::Chunk::memory() const
{
    return nulls.capacity() * sizeof(quint64) + i32.capacity() * sizeof(qint32) +
           i64.capacity() * sizeof(qint64) + f64.capacity() * sizeof(double) +
           ends.capacity() * sizeof(quint32) + bytes.capacity();
}

// ---------------------------------------------------------------------------------------------
// construction, fields

MemTable::MemTable() : m_data(std::make_shared<Data>()) {}

// setFields builds a fresh Data of its own, so the block made in the initializer is replaced.
MemTable::MemTable(FieldDefs fields) : m_data(std::make_shared<Data>())
{
    setFields(std::move(fields));
}

MemTable::~MemTable() = default;

std::shared_ptr<MemTable> MemTable::clone() const
{
    // The clone points at the same Data object, so rows and edits made through either table are
    // seen by both. The order is copied together with its generation, so it stays in force only
    // while the shared generation does not move on.
    auto c = std::make_shared<MemTable>();
    c->m_data = m_data;
    c->m_order = m_order;
    c->m_orderGeneration = m_orderGeneration;
    c->m_sortSpec = m_sortSpec;
    c->m_sortedRowCount = m_sortedRowCount;
    c->first();
    return c;
}

std::shared_ptr<MemTable> MemTable::copy() const
{
    // Starts from clone so the order, sort spec and cursor carry over. The member-wise Data copy
    // duplicates records, changes and odd maps but still holds the same chunk pointers, which is
    // why the loop below replaces them.
    auto c = clone();
    c->m_data = std::make_shared<Data>(*m_data);
    // The copy appends and edits on its own: no chunk is shared with it.
    for (Column& col : c->m_data->columns)
        for (auto& ch : col.chunks)
            ch = std::make_shared<Chunk>(*ch);
    return c;
}

std::shared_ptr<MemTable> MemTable::snapshot() const
{
    // Must be called between rows; otherwise the last chunk would hold a partial row and rowCount
    // would not match it.
    Q_ASSERT(m_data->appendCol < 0);
    // Only fields, rows, records and generation are carried over. The change log stays empty and
    // the snapshot starts in record order with its cursor on the first record.
    auto d = std::make_shared<Data>();
    d->fields = m_data->fields;
    d->rowCount = m_data->rowCount;
    d->records = m_data->records;
    d->generation = m_data->generation;
    d->columns.resize(m_data->columns.size());
    for (size_t i = 0; i < m_data->columns.size(); ++i) {
        const Column& from = m_data->columns[i];
        Column& to = d->columns[i];
        to.kind = from.kind;
        to.odd = from.odd;
        to.chunks = from.chunks;
        // The last chunk is still filled (or, when full, shrunk before the next one starts).
        if (!to.chunks.empty()) {
            // The copy, not the original, is shrunk, so the appending table keeps its spare
            // capacity for the rows still to come.
            to.chunks.back() = std::make_shared<Chunk>(*to.chunks.back());
            to.chunks.back()->shrink();
        }
    }
    auto s = std::make_shared<MemTable>();
    s->m_data = std::move(d);
    s->first();
    return s;
}

int MemTable::fieldIndex(const QString& name) const
{
    // A linear scan: with names that differ only in case, the first one wins.
    const FieldDefs& f = m_data->fields;
    for (int i = 0; i < f.size(); ++i)
        if (f[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void MemTable::setFields(FieldDefs fields)
{
    // A new Data block leaves clones that shared the old one with their rows; each column's
    // storage kind follows from its field type.
    m_data = std::make_shared<Data>();
    m_data->fields = std::move(fields);
    m_data->columns.resize(m_data->fields.size());
    for (int i = 0; i < m_data->fields.size(); ++i)
        m_data->columns[i].kind = storageKindOf(m_data->fields[i].type);
    m_order.clear();
    m_sortSpec.clear();
    first();
}

void MemTable::updateFieldDef(int index, const FieldDef& def)
{
    // A definition whose type maps to another storage kind is silently ignored, since the stored
    // arrays are laid out for the old kind.
    if (storageKindOf(def.type) == m_data->columns[index].kind)
        m_data->fields[index] = def;
}

// ---------------------------------------------------------------------------------------------
// appending

MemTable::Chunk& MemTable::appendChunk(Column& c)
{
    // rowCount still counts only finished rows, so every column of the row being built gets the
    // same offset. Offset 0, including the very first row, starts a new chunk: at rowCount 65536
    // the second chunk begins and the first is shrunk.
    const int offset = m_data->rowCount & kChunkMask;
    if (offset == 0) {
        if (!c.chunks.empty())
            c.chunks.back()->shrink();
        c.chunks.push_back(std::make_shared<Chunk>());
        if (c.chunks.size() > 1) {
            // A result that filled a chunk is likely to fill the next one alike: room for it is
            // made at once instead of growing (and copying) step by step.
            const Chunk& prev = *c.chunks[c.chunks.size() - 2];
            Chunk& ch = *c.chunks.back();
            switch (c.kind) {
            case StorageKind::Int:
                // When the previous chunk had to widen to 64 bits, the new one starts wide and
                // avoids converting again later.
                ch.wide = prev.wide;
                if (ch.wide)
                    ch.i64.reserve(kChunkRows);
                else
                    ch.i32.reserve(kChunkRows);
                break;
            case StorageKind::Double:
                ch.f64.reserve(kChunkRows);
                break;
            case StorageKind::Text:
            case StorageKind::Bytes:
                ch.ends.reserve(kChunkRows);
                // For example, a previous chunk holding 1,600,000 bytes reserves 1,700,000 for
                // this one.
                ch.bytes.reserve(prev.bytes.size() + prev.bytes.size() / 16);
                break;
            }
        }
    }
    return *c.chunks.back();
}

void MemTable::beginRow()
{
    Q_ASSERT(m_data->appendCol < 0);
    // appendCol 0 marks a row in progress; the assertion above refuses a second beginRow before
    // endRow.
    m_data->appendCol = 0;
}

MemTable::Column& MemTable::nextColumn()
{
    Q_ASSERT(m_data->appendCol >= 0 && m_data->appendCol < fieldCount());
    // Returns the current column and moves appendCol on, so each value lands in the next field.
    return m_data->columns[m_data->appendCol++];
}

void MemTable::setNullBit(Chunk& ch, int offset)
{
    // The bitmap is allocated only on the chunk's first NULL, as kChunkRows/64 = 1024 words;
    // offset 130 sets word 2, bit 2.
    if (ch.nulls.empty())
        ch.nulls.resize(kChunkRows / 64, 0);
    ch.nulls[offset >> 6] |= quint64(1) << (offset & 63);
}

// Every column gets one slot per row so that offsets stay aligned with row numbers.
void MemTable::pushPlaceholder(Column& c, Chunk& ch)
{
    switch (c.kind) {
    case StorageKind::Int:
        if (ch.wide)
            ch.i64.push_back(0);
        else
            ch.i32.push_back(0);
        break;
    case StorageKind::Double:
        ch.f64.push_back(0);
        break;
    case StorageKind::Text:
    case StorageKind::Bytes:
        // A text or bytes placeholder repeats the previous end offset, so its slot has zero length
        // and the next value's start stays right.
        ch.ends.push_back(ch.ends.empty() ? 0 : ch.ends.back());
        break;
    }
}

void MemTable::addNull()
{
    // The null bit is set at the row's offset, and the placeholder still fills the slot so later
    // offsets stay aligned.
    Column& c = nextColumn();
    Chunk& ch = appendChunk(c);
    setNullBit(ch, m_data->rowCount & kChunkMask);
    pushPlaceholder(c, ch);
}

void MemTable::putOdd(const QVariant& v)
{
    Column& c = nextColumn();
    Chunk& ch = appendChunk(c);
    pushPlaceholder(c, ch);
    // Keyed by the global stored row, not the chunk offset: rowCount is the number this row
    // receives at endRow.
    c.odd[m_data->rowCount] = v;
}

void MemTable::addInt(qint64 value)
{
    // The column is read without advancing; appendCol moves here only for Int storage, since
    // addDouble and putOdd advance it themselves, so each call advances it exactly once.
    Column& c = m_data->columns[m_data->appendCol];
    switch (c.kind) {
    case StorageKind::Int: {
        ++m_data->appendCol;
        Chunk& ch = appendChunk(c);
        if (!ch.wide) {
            if (value >= std::numeric_limits<qint32>::min() &&
                value <= std::numeric_limits<qint32>::max()) {
                ch.i32.push_back(static_cast<qint32>(value));
                return;
            }
            // The first value outside the 32-bit range, such as 3,000,000,000, converts the
            // chunk's existing values to i64 once. Assigning {} to i32 releases its memory, and
            // later values go straight to i64.
            ch.i64.assign(ch.i32.begin(), ch.i32.end());
            ch.i32 = {};
            ch.wide = true;
        }
        ch.i64.push_back(value);
        return;
    }
    case StorageKind::Double:
        // Integers beyond 2^53 lose precision in a double column.
        addDouble(static_cast<double>(value));
        return;
    default:
        putOdd(QVariant(value));
        return;
    }
}

void MemTable::addDouble(double value)
{
    Column& c = m_data->columns[m_data->appendCol];
    // A double in an integer or text column is kept aside with its own type instead of being
    // truncated or formatted.
    if (c.kind != StorageKind::Double) {
        putOdd(QVariant(value));
        return;
    }
    ++m_data->appendCol;
    appendChunk(c).f64.push_back(value);
}

void MemTable::addText(const char* utf8, qsizetype length)
{
    Column& c = m_data->columns[m_data->appendCol];
    // In a Bytes column the text is kept aside as a QString so that it reads back as text. In a
    // Text column the UTF-8 bytes are stored as given, without checking them.
    if (c.kind != StorageKind::Text) {
        putOdd(QVariant(QString::fromUtf8(utf8, length)));
        return;
    }
    addBytes(utf8, length);
}

void MemTable::addText(QStringView text)
{
    const Column& c = m_data->columns[m_data->appendCol];
    if (c.kind != StorageKind::Text) {
        putOdd(QVariant(text.toString()));
        return;
    }
    // Encoded into a buffer that lives with the thread: no allocation per value.
    thread_local QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    thread_local std::vector<char> buffer;
    // requiredSpace gives an upper bound for the encoded size, and the stateless encoder carries
    // no state from one value to the next.
    const size_t need = size_t(encoder.requiredSpace(text.size()));
    if (buffer.size() < need)
        buffer.resize(need);
    const char* end = encoder.appendToBuffer(buffer.data(), text);
    addBytes(buffer.data(), end - buffer.data());
    // A buffer grown beyond 16 MiB (16 << 20 bytes) is released, so one huge value does not keep
    // that memory for the rest of the thread's life.
    if (buffer.size() > (size_t(16) << 20))
        std::vector<char>().swap(buffer);
}

void MemTable::addBytes(const char* data, qsizetype length)
{
    Column& c = m_data->columns[m_data->appendCol];
    if (c.kind != StorageKind::Text && c.kind != StorageKind::Bytes) {
        putOdd(QVariant(QByteArray(data, length)));
        return;
    }
    ++m_data->appendCol;
    Chunk& ch = appendChunk(c);
    // ends holds cumulative end offsets: after "ab" and "cde", ends is 2 and 5, and the second
    // value is bytes [2, 5).
    const quint64 start = ch.bytes.size();
    if (start + quint64(length) > std::numeric_limits<quint32>::max()) {
        // A chunk's offsets are 32-bit; an oversized value is kept aside instead.
        ch.ends.push_back(static_cast<quint32>(start));
        c.odd[m_data->rowCount] = c.kind == StorageKind::Text
                                      ? QVariant(QString::fromUtf8(data, length))
                                      : QVariant(QByteArray(data, length));
        return;
    }
    ch.bytes.insert(ch.bytes.end(), data, data + length);
    ch.ends.push_back(static_cast<quint32>(start + length));
}

char* MemTable::reserveValue(qsizetype maxLength)
{
    // Does not move appendCol: after nullptr the caller adds the value another way into the same
    // column, and commitValue advances it.
    Column& c = m_data->columns[m_data->appendCol];
    if (c.kind != StorageKind::Text && c.kind != StorageKind::Bytes)
        return nullptr;
    Chunk& ch = appendChunk(c);
    const quint64 start = ch.bytes.size();
    if (start + quint64(maxLength) > std::numeric_limits<quint32>::max())
        return nullptr;
    // bytes.size() equals the last end offset here, which commitValue relies on to find the
    // value's start.
    ch.bytes.resize(size_t(start + maxLength));
    return ch.bytes.data() + start;
}

void MemTable::commitValue(qsizetype length)
{
    Column& c = m_data->columns[m_data->appendCol++];
    // The chunk is the one reserveValue already made for this row, so commitValue must follow
    // reserveValue on the same column.
    Chunk& ch = *c.chunks.back();
    const quint32 start = ch.ends.empty() ? 0 : ch.ends.back();
    // Cuts the bytes back from start + maxLength to the length actually written.
    ch.bytes.resize(size_t(start) + size_t(length));
    ch.ends.push_back(static_cast<quint32>(start + length));
}

void MemTable::addDate(QDate date)
{
    const FieldType t = m_data->fields[m_data->appendCol].type;
    // An invalid date becomes NULL. A Date field stores the Julian day, and a date-time type other
    // than Time stores midnight UTC in ms. Anything else, including a Time field, keeps the QDate
    // aside.
    if (!date.isValid())
        addNull();
    else if (t == FieldType::Date)
        addInt(date.toJulianDay());
    else if (isDateTimeType(t) && t != FieldType::Time)
        addInt(dateTimeToStored(QDateTime(date, QTime(0, 0), Qt::UTC)));
    else
        putOdd(QVariant(date));
}

void MemTable::addTime(QTime time)
{
    const FieldType t = m_data->fields[m_data->appendCol].type;
    // Stored as ms since midnight, so 01:00:00 becomes 3600000.
    if (!time.isValid())
        addNull();
    else if (t == FieldType::Time)
        addInt(time.msecsSinceStartOfDay());
    else
        putOdd(QVariant(time));
}

void MemTable::addDateTime(const QDateTime& dateTime)
{
    const FieldType t = m_data->fields[m_data->appendCol].type;
    // A Date field drops the time part and a Time field drops the date part. Date-time fields keep
    // the wall-clock value whatever its zone.
    if (!dateTime.isValid())
        addNull();
    else if (t == FieldType::Date)
        addInt(dateTime.date().toJulianDay());
    else if (t == FieldType::Time)
        addInt(dateTime.time().msecsSinceStartOfDay());
    else if (isDateTimeType(t))
        addInt(dateTimeToStored(dateTime));
    else
        putOdd(QVariant(dateTime));
}

void MemTable::addValue(const QVariant& value)
{
    // An invalid or null QVariant of any type becomes NULL.
    if (!value.isValid() || value.isNull()) {
        addNull();
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        addInt(value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
        addInt(value.toLongLong());
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = value.toULongLong();
        // Values above 9223372036854775807 do not fit qint64 and are added as decimal text; in a
        // non-text column addText keeps them aside as a QString.
        if (u > quint64(std::numeric_limits<qint64>::max()))
            addText(QString::number(u));
        else
            addInt(static_cast<qint64>(u));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        addDouble(value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        addBytes(b.constData(), b.size());
        return;
    }
    case QMetaType::QDate:
        addDate(value.toDate());
        return;
    case QMetaType::QTime:
        addTime(value.toTime());
        return;
    case QMetaType::QDateTime:
        addDateTime(value.toDateTime());
        return;
    // Covers QString and every other type: the string is parsed for numeric columns, so "42"
    // enters an integer column as 42 while "4x" is kept aside. Date-typed integer columns are not
    // parsed and keep the string aside.
    default: {
        const Column& c = m_data->columns[m_data->appendCol];
        const QString s = value.toString();
        if (c.kind == StorageKind::Text) {
            addText(s);
        } else if (c.kind == StorageKind::Int && storageKindOf(m_data->fields[m_data->appendCol].type) ==
                                                       StorageKind::Int &&
                   !isDateTimeType(m_data->fields[m_data->appendCol].type)) {
            bool ok = false;
            const qint64 n = s.toLongLong(&ok);
            if (ok)
                addInt(n);
            else
                putOdd(QVariant(s));
        } else if (c.kind == StorageKind::Double) {
            bool ok = false;
            const double d = s.toDouble(&ok);
            if (ok)
                addDouble(d);
            else
                putOdd(QVariant(s));
        } else {
            putOdd(QVariant(s));
        }
        return;
    }
    }
}

void MemTable::endRow()
{
    // Every column must have received exactly one value.
    Q_ASSERT(m_data->appendCol == fieldCount());
    m_data->appendCol = -1;
    const int row = m_data->rowCount++;
    // While records is empty, row i is record i, so no Record is needed. Once records exist, each
    // new row gets an unchanged record whose current and original rows are the same. A row copy
    // (internalAppend) is not a record.
    if (!m_data->records.empty() && !m_data->internalAppend)
        m_data->records.push_back({row, row, UpdateStatus::Unchanged});
    // When the table was empty (recNo 0), the cursor moves onto the first row.
    if (m_recNo == 0 && !m_data->internalAppend)
        first();
}

void MemTable::finishAppend()
{
    // Only the last chunk needs this; appendChunk already shrank the earlier ones when it started
    // the next.
    for (Column& c : m_data->columns)
        if (!c.chunks.empty())
            c.chunks.back()->shrink();
}

void MemTable::clearRows()
{
    // A fresh block drops rows, records and changes, and clones keep the old block; storage kinds
    // are copied, not derived again.
    auto d = std::make_shared<Data>();
    d->fields = m_data->fields;
    d->columns.resize(d->fields.size());
    for (int i = 0; i < d->fields.size(); ++i)
        d->columns[i].kind = m_data->columns[i].kind;
    m_data = std::move(d);
    m_order.clear();
    m_sortSpec.clear();
    first();
}

// ---------------------------------------------------------------------------------------------
// reading

bool MemTable::isNull(int row, int col) const
{
    const Column& c = m_data->columns[col];
    // The row must be below rowCount: the chunk vector is indexed without a check. A chunk without
    // a bitmap has no NULL.
    const Chunk& ch = *c.chunks[row >> kChunkShift];
    if (ch.nulls.empty())
        return false;
    const int offset = row & kChunkMask;
    return (ch.nulls[offset >> 6] >> (offset & 63)) & 1;
}

QVariant MemTable::storedValue(const Column& c, int row, int col) const
{
    const Chunk& ch = *c.chunks[row >> kChunkShift];
    const int offset = row & kChunkMask;
    const FieldType type = m_data->fields[col].type;
    switch (c.kind) {
    case StorageKind::Int: {
        const qint64 v = ch.wide ? ch.i64[offset] : ch.i32[offset];
        // The integer is decoded by field type. In a Boolean field, 0 and 1 become bool and 2
        // stays qint64 2. Times fit an int because they are ms of one day.
        switch (type) {
        case FieldType::Boolean:
            // Where a boolean is an integer (MySQL, SQLite), another integer stays itself.
            return v == 0 || v == 1 ? QVariant(v != 0) : QVariant(v);
        case FieldType::Date:
            return QVariant(QDate::fromJulianDay(v));
        case FieldType::Time:
            return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(v)));
        case FieldType::DateTime:
        case FieldType::TimeStamp:
        case FieldType::OraTimeStamp:
            return QVariant(QDateTime::fromMSecsSinceEpoch(v, Qt::UTC));
        default:
            return QVariant(v);
        }
    }
    case StorageKind::Double:
        return QVariant(ch.f64[offset]);
    case StorageKind::Text:
    case StorageKind::Bytes: {
        // The first value in a chunk starts at 0, and every other value starts at the previous
        // end.
        const quint32 start = offset == 0 ? 0 : ch.ends[offset - 1];
        const quint32 end = ch.ends[offset];
        if (c.kind == StorageKind::Text)
            return QVariant(QString::fromUtf8(ch.bytes.data() + start, end - start));
        return QVariant(QByteArray(ch.bytes.data() + start, end - start));
    }
    }
    return {};
}

QVariant MemTable::value(int row, int col) const
{
    // NULL is checked first and the odd map before storage, because the storage holds only a
    // placeholder for a kept-aside value.
    if (isNull(row, col))
        return {};
    const Column& c = m_data->columns[col];
    if (!c.odd.empty()) {
        auto it = c.odd.find(row);
        if (it != c.odd.end())
            return it->second;
    }
    return storedValue(c, row, col);
}

qint64 MemTable::storedInt(int row, int col) const
{
    // Checks neither NULL nor the odd map: such a cell gives its placeholder, 0.
    const Chunk& ch = *m_data->columns[col].chunks[row >> kChunkShift];
    const int offset = row & kChunkMask;
    return ch.wide ? ch.i64[offset] : ch.i32[offset];
}

qint64 MemTable::intValue(int row, int col) const
{
    const Column& c = m_data->columns[col];
    // A cell held in the column's storage gives its stored integer (for dates and times their
    // stored form, which their QVariant would not convert to), also beside kept-aside ones.
    if (c.kind == StorageKind::Int && !isNull(row, col) && (c.odd.empty() || !c.odd.count(row))) {
        const Chunk& ch = *c.chunks[row >> kChunkShift];
        const int offset = row & kChunkMask;
        return ch.wide ? ch.i64[offset] : ch.i32[offset];
    }
    return value(row, col).toLongLong();
}

double MemTable::doubleValue(int row, int col) const
{
    const Column& c = m_data->columns[col];
    if (c.kind == StorageKind::Double && !isNull(row, col) && (c.odd.empty() || !c.odd.count(row)))
        return c.chunks[row >> kChunkShift]->f64[row & kChunkMask];
    return value(row, col).toDouble();
}

QString MemTable::textValue(int row, int col) const
{
    const QVariant v = value(row, col);
    // Bytes become lowercase hex (0x0A 0xFF gives "0aff"), and NULL gives an empty string.
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    return v.toString();
}

bool MemTable::isKeptAside(int row, int col) const
{
    const Column& c = m_data->columns[col];
    // The emptiness test skips the hash lookup for columns with nothing kept aside.
    return !c.odd.empty() && c.odd.count(row);
}

QByteArrayView MemTable::rawBytes(int row, int col) const
{
    const Column& c = m_data->columns[col];
    if (c.kind != StorageKind::Text && c.kind != StorageKind::Bytes)
        return {};
    if (!c.odd.empty() && c.odd.count(row))
        return {};
    const Chunk& ch = *c.chunks[row >> kChunkShift];
    const int offset = row & kChunkMask;
    // The view points into the chunk's buffer; appending to the chunk still being filled can move
    // that buffer. A NULL cell gives an empty view because its placeholder has zero length.
    const quint32 start = offset == 0 ? 0 : ch.ends[offset - 1];
    return QByteArrayView(ch.bytes.data() + start, ch.ends[offset] - start);
}

qint64 MemTable::julianDay(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Out-of-range months, days below 1 and years outside -4700..999999 give -1, and so do days
    // past the month's end, such as 2023-02-29.
    if (m < 1 || m > 12 || d < 1 || y < -4700 || y > 999999)
        return -1;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > days[m - 1] + (m == 2 && leap ? 1 : 0))
        return -1;
    // January and February count as months 13 and 14 of the previous year, so the leap day falls
    // at the end of the shifted year. For 2000-03-01, a = 0, yy = 6800, mm = 0, and the result is
    // 2451605.
    const qint64 a = (14 - m) / 12;
    const qint64 yy = y + 4800 - a;
    const qint64 mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// ---------------------------------------------------------------------------------------------
// cursor

int MemTable::recordSlotCount() const
{
    // Without records each stored row is one record.
    return m_data->records.empty() ? m_data->rowCount : static_cast<int>(m_data->records.size());
}

int MemTable::recordCount() const
{
    return recordSlotCount();
}

int MemTable::recordIndex(int recNo) const
{
    const int i = recNo - 1;
    // The order applies only to record numbers it covers and only while its generation matches.
    // With m_order {2, 0, 1}, recNo 1 is index 2, and recNo 4 (appended after the sort) is index
    // 3.
    if (i < static_cast<int>(m_order.size()) && m_orderGeneration == m_data->generation)
        return m_order[i];
    return i;
}

int MemTable::recNoOfRecordIndex(int recordIndex) const
{
    if (recordIndex < 0 || recordIndex >= recordSlotCount())
        return 0;
    if (recordIndex >= static_cast<int>(m_order.size()) || m_orderGeneration != m_data->generation)
        return recordIndex + 1;
    // A linear search of the order, so each call costs time in proportion to the sorted record
    // count.
    for (size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i] == recordIndex)
            return static_cast<int>(i) + 1;
    return 0;
}

int MemTable::rowOfRecord(int recordIndex) const
{
    return m_data->records.empty() ? recordIndex : m_data->records[recordIndex].row;
}

int MemTable::originalRowOfRecord(int recordIndex) const
{
    return m_data->records.empty() ? recordIndex : m_data->records[recordIndex].origRow;
}

UpdateStatus MemTable::statusOfRecord(int recordIndex) const
{
    return m_data->records.empty() ? UpdateStatus::Unchanged : m_data->records[recordIndex].status;
}

int MemTable::storedRow(int recNo) const
{
    return rowOfRecord(recordIndex(recNo));
}

bool MemTable::setRecNo(int recNo)
{
    // Out-of-range numbers leave the cursor as it is; a valid one clears both bof and eof.
    if (recNo < 1 || recNo > recordCount())
        return false;
    m_recNo = recNo;
    m_eof = m_bof = false;
    return true;
}

void MemTable::first()
{
    const bool empty = recordCount() == 0;
    // On an empty table recNo becomes 0, with bof and eof both set.
    m_recNo = empty ? 0 : 1;
    m_bof = true;
    m_eof = empty;
}

void MemTable::last()
{
    const int n = recordCount();
    // recNo becomes the record count, 0 when the table is empty.
    m_recNo = n;
    m_bof = n == 0;
    m_eof = true;
}

bool MemTable::next()
{
    // At the last record the cursor stays put: with 3 records at recNo 3, eof is set and false is
    // returned.
    if (m_recNo < recordCount()) {
        ++m_recNo;
        m_bof = false;
        return true;
    }
    m_eof = true;
    return false;
}

bool MemTable::prior()
{
    // At record 1 the cursor stays put and only bof is set.
    if (m_recNo > 1) {
        --m_recNo;
        m_eof = false;
        return true;
    }
    m_bof = true;
    return false;
}

QVariant MemTable::fieldValue(int col) const
{
    // No current record (recNo 0) or a column out of range gives an invalid QVariant; an unknown
    // name reaches here as -1.
    if (m_recNo < 1 || col < 0 || col >= fieldCount())
        return {};
    return value(storedRow(m_recNo), col);
}

QVariant MemTable::fieldValue(const QString& name) const
{
    return fieldValue(fieldIndex(name));
}

bool MemTable::fieldIsNull(int col) const
{
    // Without a current record or with a bad column, the field counts as NULL.
    if (m_recNo < 1 || col < 0 || col >= fieldCount())
        return true;
    return isNull(storedRow(m_recNo), col);
}

size_t MemTable::memoryUsage() const
{
    size_t total = 0;
    for (const Column& c : m_data->columns) {
        // Chunks shared with clones or snapshots are counted in every table that holds them. Each
        // kept-aside value is counted as a QVariant plus a flat 32 bytes.
        for (const auto& ch : c.chunks)
            total += ch->memory() + sizeof(Chunk);
        total += c.chunks.capacity() * sizeof(c.chunks[0]);
        total += c.odd.size() * (sizeof(QVariant) + 32);
    }
    total += m_order.capacity() * sizeof(int);
    total += m_data->records.capacity() * sizeof(Record) + m_data->changes.capacity() * sizeof(Change);
    return total;
}

} // namespace db
