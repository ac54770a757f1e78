#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <vector>

#include "FieldDef.h"

namespace db {

// The in-memory copy of a result: columnar storage (typed arrays, UTF-8 text buffers and null
// bitmaps in chunks of 65,536 rows), so a result costs little more than its raw data.
//
// Rows are appended by drivers with beginRow() / add...() / endRow(): each add call fills the next
// column of the row being built, and a row must receive exactly fieldCount() values. A value whose
// kind does not fit its column's storage (SQLite's dynamic typing) is kept aside with its own type.
//
// Stored rows are addressed 0-based; the cursor uses 1-based record numbers like a dataset's RecNo.
// The stored rows live in a shared block: a clone (see clone()) shares them and keeps its own
// cursor and record order. Not thread-safe: one thread fills the table, then it may be handed to
// another.
class MemTable {
public:
    MemTable();
    explicit MemTable(FieldDefs fields);
    ~MemTable();
    MemTable(const MemTable&) = delete;
    MemTable& operator=(const MemTable&) = delete;

    // A table that shares this one's stored rows, with its own cursor (on the first record) and
    // the same record order.
    std::shared_ptr<MemTable> clone() const;

    // ---- fields
    const FieldDefs& fields() const { return m_data->fields; }
    int fieldCount() const { return static_cast<int>(m_data->fields.size()); }
    const FieldDef& field(int index) const { return m_data->fields[index]; }
    // Index of the field named `name` ignoring case, -1 when there is none.
    int fieldIndex(const QString& name) const;
    // Replaces the field list and drops every row.
    void setFields(FieldDefs fields);
    // Changes the description of a field without touching its values (same storage kind only).
    void updateFieldDef(int index, const FieldDef& def);

    // ---- appending
    void beginRow();
    void addNull();
    void addInt(qint64 value);
    void addDouble(double value);
    void addBool(bool value) { addInt(value ? 1 : 0); }
    void addText(const char* utf8, qsizetype length);
    void addText(QStringView text);
    void addBytes(const char* data, qsizetype length);
    void addDate(QDate date);
    void addTime(QTime time);
    void addDateTime(const QDateTime& dateTime);
    // Adds a value of any type; a null QVariant adds NULL.
    void addValue(const QVariant& value);
    void endRow();
    // Returns over-allocated memory after the last row; call when a fetch is complete.
    void finishAppend();
    // Drops all rows, keeps the fields.
    void clearRows();

    // ---- stored rows, 0-based
    int rowCount() const { return m_data->rowCount; }
    bool isNull(int row, int col) const;
    // NULL gives an invalid QVariant. Types: bool (Boolean), qint64 (integers), double, QString
    // (text, exact decimals), QByteArray (binary), QDate, QTime, QDateTime (in UTC spec: the
    // stored wall-clock value, never converted to local time).
    QVariant value(int row, int col) const;
    qint64 intValue(int row, int col) const;
    double doubleValue(int row, int col) const;
    QString textValue(int row, int col) const;
    // The stored UTF-8 bytes of a text or bytes cell (no copy); empty for other storage kinds
    // and for values kept aside.
    QByteArrayView rawBytes(int row, int col) const;

    // ---- records: the stored rows in this table's order; the cursor is 1-based (0 when empty)
    int recordCount() const;
    // The stored row of record `recNo` (1-based).
    int storedRow(int recNo) const;
    int recNo() const { return m_recNo; }
    bool setRecNo(int recNo);
    void first();
    void last();
    bool next();  // false when it moved past the last record (eof)
    bool prior(); // false when it moved before the first record (bof)
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return recordCount() == 0; }
    // Values of the current record.
    QVariant fieldValue(int col) const;
    QVariant fieldValue(const QString& name) const;
    bool fieldIsNull(int col) const;

    // Stored forms of date and time values, for drivers that decode them without Qt types:
    // the Julian day of a proleptic Gregorian date (-1 when invalid), ms since midnight, and
    // ms since 1970-01-01T00:00 of a wall-clock date-time.
    static qint64 julianDay(int year, int month, int day);
    static qint64 storedTime(int hour, int minute, int second, int msec)
    {
        return ((hour * 60 + minute) * 60 + second) * qint64(1000) + msec;
    }
    static qint64 storedDateTime(qint64 julianDay, qint64 msecOfDay)
    {
        return (julianDay - 2440588) * qint64(86400000) + msecOfDay;
    }

    // Bytes held by the table (capacity of all buffers).
    size_t memoryUsage() const;

    static constexpr int kChunkShift = 16;
    static constexpr int kChunkRows = 1 << kChunkShift;

private:
    struct Chunk {
        std::vector<quint64> nulls; // one bit per row; empty while the chunk has no NULL
        std::vector<qint32> i32;    // Int storage while every value fits 32 bits
        std::vector<qint64> i64;    // Int storage after widening
        std::vector<double> f64;
        std::vector<quint32> ends; // Text/Bytes: end offset of each row's value in `bytes`
        std::vector<char> bytes;
        bool wide = false;
        void shrink();
        size_t memory() const;
    };
    struct Column {
        StorageKind kind = StorageKind::Text;
        std::vector<Chunk> chunks;
        std::unordered_map<int, QVariant> odd; // values that do not fit `kind`
    };

    Chunk& appendChunk(Column& c);
    void pushPlaceholder(Column& c, Chunk& ch);
    Column& nextColumn();
    void setNullBit(Chunk& ch, int offset);
    void putOdd(const QVariant& v);
    QVariant storedValue(const Column& c, int row, int col) const;

    struct Data {
        FieldDefs fields;
        std::vector<Column> columns;
        int rowCount = 0;
        int appendCol = -1; // next column of the row being appended, -1 outside a row
    };

    std::shared_ptr<Data> m_data;
    // Record order: record i (0-based) is stored row m_order[i]; empty means stored order.
    std::vector<int> m_order;
    int m_recNo = 0;
    bool m_eof = true;
    bool m_bof = true;
};

using MemTablePtr = std::shared_ptr<MemTable>;

} // namespace db
