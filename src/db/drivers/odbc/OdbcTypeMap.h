#pragma once

#include <QString>

#include "db/FieldDef.h"
#include "db/TextValueReader.h"

namespace db {

// How ODBC column types become field types, and in which C type their values are fetched.
class OdbcTypeMap {
public:
    // The C type a column is fetched as.
    enum class Read : quint8 {
        Int64,     // SQL_C_SBIGINT
        Int32,     // SQL_C_SLONG (drivers without 64-bit integers)
        Double,    // SQL_C_DOUBLE
        Bit,       // SQL_C_BIT
        Date,      // SQL_C_TYPE_DATE
        Timestamp, // SQL_C_TYPE_TIMESTAMP
        WText,     // SQL_C_WCHAR, stored as text
        Text,      // SQL_C_CHAR, read by a TextValueReader kind (decimals, times, ...)
        Binary,    // SQL_C_BINARY
    };

    struct Column {
        Read read = Read::WText;
        TextValueReader::Kind textKind = TextValueReader::Kind::Text; // for Read::Text
        // The size the driver declares (characters of text, bytes of binary data); 0 when it
        // declares none or an unlimited one.
        int declaredSize = 0;
    };

    // Fills the type, size, precision and scale of `f` from what SQLDescribeCol and
    // SQLColAttribute report, and says how to read the column. `typeName` is the DBMS's own name
    // of the type; a few names override a driver's poor SQL type (a PostgreSQL "bool" reported as
    // text, an SQLite "numeric" reported as a double).
    static Column describe(int sqlType, quint64 columnSize, int decimalDigits, bool isUnsigned,
                           const QString& typeName, FieldDef& f);

    // Whether values of this C type have a fixed size (never cut short in a bound buffer).
    static bool isFixedWidth(Read r) { return r <= Read::Timestamp; }
    // The SQL_C_* constant of a read kind.
    static short cType(Read r);
    // Bytes one value of a fixed-width read kind takes.
    static int fixedWidth(Read r);
};

} // namespace db
