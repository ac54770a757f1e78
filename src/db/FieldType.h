#pragma once

#include <QString>

namespace db {

// Field types of result columns. The names (without the "ft" prefix) are what the result grid's
// status bar shows, e.g. "WideString", "FMTBcd", "Largeint".
enum class FieldType {
    Unknown,
    String,
    Smallint,
    Integer,
    Word,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    AutoInc,
    Blob,
    Memo,
    Graphic,
    FmtMemo,
    ParadoxOle,
    DBaseOle,
    TypedBinary,
    Cursor,
    FixedChar,
    WideString,
    Largeint,
    ADT,
    Array,
    Reference,
    DataSet,
    OraBlob,
    OraClob,
    Variant,
    Interface,
    IDispatch,
    Guid,
    TimeStamp,
    FMTBcd,
    FixedWideChar,
    WideMemo,
    OraTimeStamp,
    OraInterval,
    LongWord,
    Shortint,
    Byte,
    Extended,
    Connection,
    Params,
    Stream,
    TimeStampOffset,
    Object,
    Single,
};

// How values of a field type are held in a MemTable column.
enum class StorageKind {
    Int,    // qint64 (booleans, integers; dates as Julian day, times as ms since midnight,
            // date-times as ms since 1970-01-01T00:00 read as UTC)
    Double, // double
    Text,   // UTF-8 text (also exact decimals, GUIDs, intervals, time stamps with offset)
    Bytes,  // raw bytes
};

// Whose conventions the text of a field's values follows (see ValueText): the client program of
// the database the field was read from writes booleans, floating values and the fractions of
// seconds each in its own way.
enum class TextStyle : quint8 {
    Standard, // true/false; seconds' fractions as milliseconds when not zero
    Postgres, // t/f; fractions without trailing zeros
    MySql,    // 1/0; fractions with the column's digits; exponents as "1e15", "1e-15"
    Sqlite,   // 1/0; REAL values keep ".0" ("100.0", "1.0e+20"); infinities "Inf"
    Firebird, // TRUE/FALSE; fractions with four digits
};

// "WideString" for FieldType::WideString, and so on.
QString fieldTypeName(FieldType type);
// The inverse of fieldTypeName(), ignoring case; Unknown for an unknown name.
FieldType fieldTypeFromName(const QString& name);
StorageKind storageKindOf(FieldType type);

// Types shown as "BINARY DATA" by the result grid.
bool isBinaryType(FieldType type);
// Types whose columns are right-aligned (FMTBcd deliberately not among them).
bool isNumericType(FieldType type);
// Types whose size is a length (status bar suffix " (n)" / " (MAX)").
bool isSizedType(FieldType type);
bool isDateTimeType(FieldType type);

} // namespace db
