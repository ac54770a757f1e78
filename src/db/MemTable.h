#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <vector>

#include "Result.h"
#include "FieldDef.h"

namespace db {

// Cached-update state of a record.
enum class UpdateStatus { Unchanged, Modified, Inserted, Deleted };

// The in-memory copy of a result: columnar storage (typed arrays, UTF-8 text buffers and null
// bitmaps in chunks of 65,536 rows), so a result costs little more than its raw data.
//
// Rows are appended by drivers with beginRow() / add...() / endRow(): each add call fills the next
// column of the row being built, and a row must receive exactly fieldCount() values. A value whose
// kind does not fit its column's storage (SQLite's dynamic typing) is kept aside with its own type.
//
// Three levels of addressing:
//  - stored rows (0-based): the append-only columnar storage; an edit appends a new row;
//  - records (0-based record index, stable): what the table holds; each record points at its
//    current row and, for cached updates, at its original row and its update status;
//  - record numbers (1-based, like a dataset's RecNo): the records in this table's order (its
//    sort). Records appended after a sort follow the sorted ones in record order.
// Rows, records and the change log live in a shared block: a clone (see clone()) shares them and
// keeps its own cursor and order. Not thread-safe: one thread fills the table, then it may be
// handed to another; while it fills, other threads read the snapshots it hands them.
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
    // A table with its own copy of this one's rows, records and change log (nothing shared), in
    // the same order, its cursor on the first record.
    std::shared_ptr<MemTable> copy() const;
    // A table holding the rows appended so far, for another thread to read while this one goes
    // on appending: the full chunks are shared (they never change again), the chunk being
    // filled is copied. Called on the appending thread between rows; the snapshot is not
    // appended to.
    std::shared_ptr<MemTable> snapshot() const;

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
    // Room for the next column's text or bytes value of at most `maxLength` bytes, written in
    // place and then closed with commitValue(length <= maxLength): a value decoded piece by
    // piece (quotes undoubled, escapes read) costs no copy on the side. nullptr when the column
    // keeps neither text nor bytes or the value would not fit a chunk; add it another way then.
    char* reserveValue(qsizetype maxLength);
    void commitValue(qsizetype length);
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
    // NULL gives an invalid QVariant. Types: bool (Boolean; another integer in a Boolean field stays
    // qint64), qint64 (integers), double, QString
    // (text, exact decimals), QByteArray (binary), QDate, QTime, QDateTime (in UTC spec: the
    // stored wall-clock value, never converted to local time).
    QVariant value(int row, int col) const;
    // The integer of a cell: a cell of an integer-stored column its stored integer (as
    // storedInt()), a kept-aside value or one of another storage its value() converted, 0 for
    // NULL.
    qint64 intValue(int row, int col) const;
    // The stored integer of a cell of an integer-stored column (dates as Julian days, times as
    // ms of the day, date-times as stored by addDateTime); the cell must be neither NULL nor
    // kept aside.
    qint64 storedInt(int row, int col) const;
    double doubleValue(int row, int col) const;
    QString textValue(int row, int col) const;
    // True when the cell holds a value of another kind than its column's storage (see above).
    bool isKeptAside(int row, int col) const;
    // The stored UTF-8 bytes of a text or bytes cell (no copy); empty for other storage kinds
    // and for values kept aside.
    QByteArrayView rawBytes(int row, int col) const;

    // ---- records in this table's order; the cursor is 1-based (0 when empty)
    int recordCount() const;
    // The current stored row of record `recNo` (1-based).
    int storedRow(int recNo) const;
    // The record index (0-based, independent of the order) of record `recNo`.
    int recordIndex(int recNo) const;
    // The record number of a record index in this table's order, 0 when unknown.
    int recNoOfRecordIndex(int recordIndex) const;

    // ---- records by index (the order-independent view local SQL and applying updates use)
    int recordSlotCount() const;
    int rowOfRecord(int recordIndex) const;
    int originalRowOfRecord(int recordIndex) const; // -1 for an inserted record
    UpdateStatus statusOfRecord(int recordIndex) const;

    // ---- cached updates (record numbers are 1-based, in this table's order)
    UpdateStatus updateStatus(int recNo) const { return statusOfRecord(recordIndex(recNo)); }
    // Gives field `col` of record `recNo` a new value, converted to the field's type. Refuses
    // read-only fields ("Cannot modify "<field>" field. Perhaps, it belongs to joined table"),
    // deleted records and values that do not convert.
    Result<> setValue(int recNo, int col, const QVariant& value);
    // Appends an empty record (all NULL) and returns its record number.
    int appendRecord();
    // Appends a record holding `values` (one per field in field order, converted as setValue
    // does; missing or null ones NULL) as one change, and returns its record number. A value
    // that does not convert or a value for a read-only field appends nothing.
    Result<int> appendRecord(const QVariantList& values);
    // The same for values each already converted with convertValue() (missing or invalid ones
    // NULL), without checks: one stored row however many values, the way to add many records.
    int appendConvertedRecord(const QVariantList& values);
    // Appends an inserted record whose values are added in between, as for a row (beginRow() /
    // add...() per field / endRow()) but as one change, like appendConvertedRecord(); the values
    // are taken as they are (no conversion, no read-only check). endInsertedRecord() returns the
    // record's number.
    void beginInsertedRecord();
    int endInsertedRecord();
    // Adds to the row being built a copy of stored row `row`, field `col` of `source` (which may
    // be this table): the value as stored, NULL as NULL.
    void addCellFrom(const MemTable& source, int row, int col);
    // Marks a record deleted; it keeps its place (marked) until the changes are applied.
    Result<> deleteRecord(int recNo);
    // Undoes the most recent change; false when there is none.
    bool undoLastChange();
    // Undoes every change.
    void cancelUpdates();
    int changeCount() const;
    // The record index (0-based) the most recent change concerns, -1 without changes.
    int lastChangeRecordIndex() const;
    // Accepts the changes after they were saved: deleted records disappear, every other record
    // becomes unchanged with its current values as the original ones, the log is emptied.
    void commitUpdates();
    // The same for the records `recordIndexes` alone (record indexes, see recordIndex()), when
    // only their changes were saved: every other record keeps its changes, which stay in the
    // log in their order. Inserted records still pending move behind the others (record
    // numbers of a sorted table keep their order).
    void commitUpdates(const QList<int>& recordIndexes);
    // The value converted to what a field of `field`'s type stores; an error when it cannot be.
    static Result<QVariant> convertValue(const FieldDef& field, const QVariant& value);

    // ---- order
    // Sorts by "Name:A;Other:D" (":A" ascending, ":D" descending; names ignore case). NULL comes
    // before every value ascending and after every value descending; text compares by its UTF-8
    // bytes (case-sensitive), numbers as numbers, values of another kind in SQLite's class order
    // (numbers, then text, then bytes); ties keep record order. An empty text restores record
    // order. An unknown field gives an error and leaves the order unchanged.
    Result<> setSort(const QString& spec);
    const QString& sortSpec() const { return m_sortSpec; }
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
    friend class MemTableSortKeys;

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
        // A chunk is shared with the snapshots taken of the table once it is full (and shrunk):
        // from then on nothing changes it.
        std::vector<std::shared_ptr<Chunk>> chunks;
        std::unordered_map<int, QVariant> odd; // values that do not fit `kind`
    };

    Chunk& appendChunk(Column& c);
    void pushPlaceholder(Column& c, Chunk& ch);
    Column& nextColumn();
    void setNullBit(Chunk& ch, int offset);
    void putOdd(const QVariant& v);
    QVariant storedValue(const Column& c, int row, int col) const;
    // Appends to the row being built a copy of cell (row, col) of this table.
    void addCellCopy(int row, int col) { addCellFrom(*this, row, col); }
    // Appends a copy of stored row `row` with column `col` replaced by `value` (col -1: none);
    // returns the new row. Not a new record.
    int appendRowCopy(int row, int col, const QVariant& value);
    void materializeRecords();
    int recordOfRecNo(int recNo) const { return recordIndex(recNo); }

    struct Record {
        int row;
        int origRow; // -1 for an inserted record
        UpdateStatus status;
    };
    struct Change {
        int record;
        bool appended; // the change created the record
        Record before;
    };
    struct Data {
        FieldDefs fields;
        std::vector<Column> columns;
        int rowCount = 0;
        int appendCol = -1; // next column of the row being appended, -1 outside a row
        // Empty while no record was changed: record i is then stored row i, unchanged.
        std::vector<Record> records;
        std::vector<Change> changes;
        bool internalAppend = false; // a row copy, not a new record
        int generation = 0;          // raised when record indexes change (commitUpdates)
    };

    std::shared_ptr<Data> m_data;
    // Order: record number n (1-based) is record index m_order[n - 1] while n <= m_order.size();
    // later records follow in record order. Empty means record order.
    std::vector<int> m_order;
    int m_orderGeneration = 0; // m_order is ignored once the shared generation moved on
    QString m_sortSpec;
    int m_sortedRowCount = -1; // stored rows when the order was computed (edits append rows)
    int m_recNo = 0;
    bool m_eof = true;
    bool m_bof = true;
};

using MemTablePtr = std::shared_ptr<MemTable>;

} // namespace db
