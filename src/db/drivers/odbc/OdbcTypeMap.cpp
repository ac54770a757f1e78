/*
 * Turns what an ODBC driver reports about a result column into a FieldDef and a Column that says
 * how its values are fetched. describe picks the field type, size, precision and scale together
 * with a Read kind. cType turns that kind into the SQL_C_* constant used when the value is read.
 * fixedWidth gives the buffer bytes for the kinds whose values have a fixed size. A few DBMS type
 * names are checked before the SQL type, so a boolean or decimal that a driver reports under a
 * poor SQL type still gets its proper field type.
 */
#include "OdbcTypeMap.h"

#include <algorithm>

#include <sql.h>
#include <sqlext.h>

namespace db {

namespace {
// SQL Server's own types as its ODBC drivers report them.
constexpr int kSsVariant = -150;
constexpr int kSsXml = -152;
constexpr int kSsTime2 = -154;
constexpr int kSsTimestampOffset = -155;

// A driver reports 0 when a column declares no size. Both 0 and sizes that do not fit below
// kUnlimited become kUnlimited; a declared 50 stays 50.
int sizeOf(quint64 columnSize)
{
    return columnSize == 0 || columnSize >= quint64(FieldDef::kUnlimited) ? FieldDef::kUnlimited
                                                                          : int(columnSize);
}
} // namespace

OdbcTypeMap::Column OdbcTypeMap::describe(int sqlType, quint64 columnSize, int decimalDigits,
                                          bool isUnsigned, const QString& typeName, FieldDef& f)
{
    // Size, precision and scale are reset first, so each branch below only has to set the ones its
    // type uses.
    f.nativeTypeName = typeName;
    f.size = 0;
    f.precision = 0;
    f.scale = 0;
    const QString name = typeName.trimmed().toLower();
    Column c;
    // Unlimited sizes are recorded as 0, so a column size of 0 gives 0 and a size of 255 gives
    // 255.
    c.declaredSize = sizeOf(columnSize) == FieldDef::kUnlimited ? 0 : int(columnSize);
    auto text = [&](TextValueReader::Kind k) {
        c.read = Read::Text;
        c.textKind = k;
    };

    // A "bool" column that is already reported as SQL_BIT goes through the switch instead. Any
    // other SQL type under that name is read as text by the Bool reader.
    if ((name == QLatin1String("bool") || name == QLatin1String("boolean")) && sqlType != SQL_BIT) {
        f.type = FieldType::Boolean;
        text(TextValueReader::Kind::Bool);
        return c;
    }
    // Decimal columns reported as floating point or as text are read through their text form. For
    // example, "numeric(10,2)" reported as SQL_DOUBLE becomes FMTBcd with precision 10 and scale
    // 2, and no digits pass through a double.
    if ((name.startsWith(QLatin1String("numeric")) || name.startsWith(QLatin1String("decimal"))) &&
        (sqlType == SQL_DOUBLE || sqlType == SQL_FLOAT || sqlType == SQL_REAL ||
         sqlType == SQL_VARCHAR || sqlType == SQL_WVARCHAR)) {
        f.type = FieldType::FMTBcd;
        f.precision = int(columnSize);
        f.scale = decimalDigits;
        // For decimal fields, size carries the scale as well.
        f.size = decimalDigits;
        text(TextValueReader::Kind::Text);
        return c;
    }

    switch (sqlType) {
    case SQL_BIT:
        f.type = FieldType::Boolean;
        c.read = Read::Bit;
        break;
    case SQL_TINYINT:
        f.type = isUnsigned ? FieldType::Byte : FieldType::Shortint;
        c.read = Read::Int64;
        break;
    case SQL_SMALLINT:
        f.type = isUnsigned ? FieldType::Word : FieldType::Smallint;
        c.read = Read::Int64;
        break;
    case SQL_INTEGER:
        f.type = isUnsigned ? FieldType::LongWord : FieldType::Integer;
        c.read = Read::Int64;
        break;
    case SQL_BIGINT:
        f.type = FieldType::Largeint;
        // Unsigned 64-bit values above the qint64 range cannot be held in SQL_C_SBIGINT, so they
        // are read as text by the UInt reader.
        if (isUnsigned)
            text(TextValueReader::Kind::UInt);
        else
            c.read = Read::Int64;
        break;
    case SQL_REAL:
        f.type = FieldType::Single;
        c.read = Read::Double;
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        f.type = FieldType::Float;
        c.read = Read::Double;
        break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        f.type = FieldType::FMTBcd;
        f.precision = int(columnSize);
        f.scale = decimalDigits;
        f.size = decimalDigits;
        text(TextValueReader::Kind::Text);
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        f.type = FieldType::Date;
        c.read = Read::Date;
        break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case kSsTime2:
        f.type = FieldType::Time;
        // The fraction digits are kept within 0..6. A column reporting 7 digits gets scale 6.
        f.scale = std::clamp(decimalDigits, 0, 6);
        text(TextValueReader::Kind::Time);
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        f.type = FieldType::DateTime;
        f.scale = std::clamp(decimalDigits, 0, 6);
        c.read = Read::Timestamp;
        break;
    // Timestamps with a time-zone offset keep the driver's text form.
    case kSsTimestampOffset:
        f.type = FieldType::TimeStampOffset;
        c.read = Read::WText;
        break;
    case SQL_GUID:
        f.type = FieldType::Guid;
        // 38 is the length of a GUID's text form with braces: 36 characters plus 2.
        f.size = 38;
        text(TextValueReader::Kind::Text);
        break;
    case SQL_CHAR:
    case SQL_WCHAR:
        f.type = FieldType::FixedWideChar;
        f.size = sizeOf(columnSize);
        c.read = Read::WText;
        break;
    case SQL_VARCHAR:
    case SQL_WVARCHAR:
        f.size = sizeOf(columnSize);
        // A variable-length column with no size, or an oversized one, becomes a memo instead of a
        // sized string.
        f.type = f.size == FieldDef::kUnlimited ? FieldType::WideMemo : FieldType::WideString;
        c.read = Read::WText;
        break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case kSsXml:
        f.type = FieldType::WideMemo;
        f.size = FieldDef::kUnlimited;
        c.read = Read::WText;
        break;
    case SQL_BINARY:
        f.type = FieldType::Bytes;
        f.size = sizeOf(columnSize);
        c.read = Read::Binary;
        break;
    case SQL_VARBINARY:
        f.size = sizeOf(columnSize);
        // Binary columns follow the same rule: an unlimited size gives Blob, a declared size gives
        // VarBytes.
        f.type = f.size == FieldDef::kUnlimited ? FieldType::Blob : FieldType::VarBytes;
        c.read = Read::Binary;
        break;
    case SQL_LONGVARBINARY:
        f.type = FieldType::Blob;
        f.size = FieldDef::kUnlimited;
        c.read = Read::Binary;
        break;
    // The SQL Server variant type shares the default branch and is fetched as the driver's text.
    case kSsVariant:
    default:
        // Intervals and anything else: the driver's text.
        f.type = FieldType::WideString;
        f.size = sizeOf(columnSize);
        c.read = Read::WText;
        break;
    }
    return c;
}

short OdbcTypeMap::cType(Read r)
{
    switch (r) {
    case Read::Int64:
        return SQL_C_SBIGINT;
    case Read::Int32:
        return SQL_C_SLONG;
    case Read::Double:
        return SQL_C_DOUBLE;
    case Read::Bit:
        return SQL_C_BIT;
    case Read::Date:
        return SQL_C_TYPE_DATE;
    case Read::Timestamp:
        return SQL_C_TYPE_TIMESTAMP;
    case Read::WText:
        return SQL_C_WCHAR;
    case Read::Text:
        return SQL_C_CHAR;
    case Read::Binary:
        return SQL_C_BINARY;
    }
    // Reached only for values outside the enumerators; wide text is the fallback.
    return SQL_C_WCHAR;
}

int OdbcTypeMap::fixedWidth(Read r)
{
    switch (r) {
    case Read::Int64:
        return int(sizeof(SQLBIGINT));
    case Read::Int32:
        return int(sizeof(SQLINTEGER));
    case Read::Double:
        return int(sizeof(double));
    case Read::Bit:
        return 1;
    case Read::Date:
        return int(sizeof(SQL_DATE_STRUCT));
    case Read::Timestamp:
        return int(sizeof(SQL_TIMESTAMP_STRUCT));
    default:
        // Variable-length kinds (text and binary) return 0. Their buffer size comes from the
        // column instead.
        return 0;
    }
}

} // namespace db
