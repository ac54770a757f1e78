#pragma once

#include <QtGlobal>

#include "MemTable.h"

namespace db {

// Turns values that servers send as text (decimal numbers, ISO dates and times, hex or bit
// strings) into MemTable values, straight from the client library's buffers. A value that does
// not parse as its column expects is stored as text beside the column's type, never dropped.
class TextValueReader {
public:
    // How the text of a column is read.
    enum class Kind : quint8 {
        Text,     // UTF-8 text, stored as is
        Bytes,    // raw bytes, stored as is
        HexBytes, // "\x0a1b..." (PostgreSQL's bytea output); other forms are unescaped by caller
        Int,      // signed decimal integer
        UInt,     // unsigned decimal integer (text when above the signed range)
        Bool,     // "t"/"f", "true"/"false", "1"/"0"
        Double,   // decimal or exponent form, "NaN", "Infinity"
        Money,    // "-$1,234.56": currency sign and group separators dropped
        Bits,     // big-endian bit field bytes (MySQL BIT) read as an unsigned integer
        Date,     // "YYYY-MM-DD"
        Time,     // "HH:MM:SS[.fraction]"
        DateTime, // "YYYY-MM-DD HH:MM:SS[.fraction]" (blank or "T" between)
    };

    // Appends one non-NULL value to the row being built in `table`.
    static void append(MemTable& table, Kind kind, const char* text, qsizetype length);

    static bool toInt64(const char* p, qsizetype n, qint64* out);
    static bool toUInt64(const char* p, qsizetype n, quint64* out);
    static bool toDouble(const char* p, qsizetype n, double* out);
    static bool toBool(const char* p, qsizetype n, bool* out);
    // Julian day of "YYYY-MM-DD".
    static bool toJulianDay(const char* p, qsizetype n, qint64* out);
    // Milliseconds since midnight. False when the value is outside a day or has a fraction finer
    // than a millisecond that is not zero (the table keeps milliseconds; such values stay text).
    static bool toMsecsOfDay(const char* p, qsizetype n, qint64* out);
    // Milliseconds since 1970-01-01T00:00 reading the wall-clock value as UTC; same rules.
    static bool toMsecsSinceEpoch(const char* p, qsizetype n, qint64* out);
};

} // namespace db
