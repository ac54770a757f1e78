/*
 * Translates Firebird type codes into the program's field descriptions and SQL names. describe
 * fills a FieldDef from an XSQLVAR's type, subtype, scale and byte length. sqlTypeOfField maps
 * RDB$FIELD_TYPE codes to XSQLVAR type constants, and typeName renders a code as SQL type text.
 * bytesPerChar gives the widest character of a character set, so byte lengths can become character
 * counts; none of the functions keep state.
 */
#include "FbTypeMap.h"

#include <ibase.h>

namespace db {

namespace {
// RDB$FIELD_TYPE codes.
enum FieldCode {
    kSmallint = 7,
    kInteger = 8,
    kQuad = 9,
    kFloat = 10,
    kDFloat = 11,
    kDate = 12,
    kTime = 13,
    kChar = 14,
    kBigint = 16,
    kBoolean = 23,
    kDouble = 27,
    kTimestamp = 35,
    kVarchar = 37,
    kCString = 40,
    kBlobId = 45,
    kBlob = 261,
};
} // namespace

// Size, precision and scale are reset first, so a reused FieldDef keeps nothing from a previous
// column. A negative scale turns an integer type into FMTBcd with its storage precision of 4, 9 or
// 18 digits: INTEGER at scale -2 gives precision 9, scale 2 and size 2.
void FbTypeMap::describe(int sqlType, int subType, int scale, int length, int bytesPerChar, FieldDef& f)
{
    f.size = 0;
    f.precision = 0;
    f.scale = 0;
    f.textStyle = TextStyle::Firebird;
    // The low byte of a text column's subtype is its character set id.
    const int charset = subType & 0xff;
    auto numeric = [&](int precision) {
        f.type = FieldType::FMTBcd;
        f.precision = precision;
        f.scale = -scale;
        f.size = -scale;
    };
    switch (sqlType) {
    case SQL_SHORT:
        if (scale < 0)
            numeric(4);
        else
            f.type = FieldType::Smallint;
        break;
    case SQL_LONG:
        if (scale < 0)
            numeric(9);
        else
            f.type = FieldType::Integer;
        break;
    case SQL_INT64:
        if (scale < 0)
            numeric(18);
        else
            f.type = FieldType::Largeint;
        break;
    case SQL_FLOAT:
        f.type = FieldType::Single;
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        f.type = FieldType::Float;
        break;
    case SQL_TYPE_DATE:
        f.type = FieldType::Date;
        break;
    case SQL_TYPE_TIME:
        f.type = FieldType::Time;
        break;
    case SQL_TIMESTAMP:
        f.type = FieldType::DateTime;
        break;
    case SQL_BOOLEAN:
        f.type = FieldType::Boolean;
        break;
    // Text sizes count characters: a CHAR of 40 bytes in a set of 4 bytes per character has size
    // 10, while OCTETS keeps its size in bytes.
    case SQL_TEXT:
        if (isOctets(charset)) {
            f.type = FieldType::Bytes;
            f.size = length;
        } else {
            f.type = FieldType::FixedWideChar;
            f.size = length / std::max(bytesPerChar, 1);
        }
        break;
    case SQL_VARYING:
        if (isOctets(charset)) {
            f.type = FieldType::VarBytes;
            f.size = length;
        } else {
            f.type = FieldType::WideString;
            f.size = length / std::max(bytesPerChar, 1);
        }
        break;
    // Subtype 1 is a text memo and every other subtype a binary blob; both report an unlimited
    // size.
    case SQL_BLOB:
        f.type = subType == 1 ? FieldType::WideMemo : FieldType::Blob;
        f.size = FieldDef::kUnlimited;
        break;
    case SQL_NULL:
        f.type = FieldType::WideString;
        break;
    case SQL_ARRAY: // read as text, "{1, 2, 3}"
        f.type = FieldType::Array;
        f.size = FieldDef::kUnlimited;
        break;
    default: // types of newer servers
        f.type = FieldType::Unknown;
        break;
    }
}

// Maps a system-table field type to the XSQLVAR type with the same storage; quad goes to INT64,
// CSTRING to VARYING, and unknown codes give 0.
int FbTypeMap::sqlTypeOfField(int fieldType)
{
    switch (fieldType) {
    case kSmallint:
        return SQL_SHORT;
    case kInteger:
        return SQL_LONG;
    case kBigint:
    case kQuad:
        return SQL_INT64;
    case kFloat:
        return SQL_FLOAT;
    case kDouble:
    case kDFloat:
        return SQL_DOUBLE;
    case kDate:
        return SQL_TYPE_DATE;
    case kTime:
        return SQL_TYPE_TIME;
    case kTimestamp:
        return SQL_TIMESTAMP;
    case kChar:
        return SQL_TEXT;
    case kVarchar:
    case kCString:
        return SQL_VARYING;
    case kBlob:
    case kBlobId:
        return SQL_BLOB;
    case kBoolean:
        return SQL_BOOLEAN;
    default:
        return 0;
    }
}

// An integer code with subtype 2 is DECIMAL, and with subtype 1 or a negative scale NUMERIC. A
// blob names its subtype, BINARY for 0, TEXT for 1 and otherwise by number. Unknown codes come
// back as "TYPE n", and no length, precision or scale is appended.
QString FbTypeMap::typeName(int fieldType, int subType, int scale)
{
    switch (fieldType) {
    case kSmallint:
    case kInteger:
    case kBigint:
        if (subType == 2)
            return QStringLiteral("DECIMAL");
        if (subType == 1 || scale < 0)
            return QStringLiteral("NUMERIC");
        return fieldType == kSmallint ? QStringLiteral("SMALLINT")
               : fieldType == kInteger ? QStringLiteral("INTEGER")
                                       : QStringLiteral("BIGINT");
    case kQuad:
        return QStringLiteral("QUAD");
    case kFloat:
        return QStringLiteral("FLOAT");
    case kDouble:
    case kDFloat:
        return QStringLiteral("DOUBLE PRECISION");
    case kDate:
        return QStringLiteral("DATE");
    case kTime:
        return QStringLiteral("TIME");
    case kTimestamp:
        return QStringLiteral("TIMESTAMP");
    case kChar:
        return QStringLiteral("CHAR");
    case kVarchar:
        return QStringLiteral("VARCHAR");
    case kCString:
        return QStringLiteral("CSTRING");
    case kBoolean:
        return QStringLiteral("BOOLEAN");
    case kBlob:
    case kBlobId:
        if (subType == 0)
            return QStringLiteral("BLOB SUB_TYPE BINARY");
        if (subType == 1)
            return QStringLiteral("BLOB SUB_TYPE TEXT");
        return QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
    default:
        return QStringLiteral("TYPE %1").arg(fieldType);
    }
}

// Widest character of the given set id in bytes; sets not listed count as 1.
int FbTypeMap::bytesPerChar(int charsetId)
{
    switch (charsetId) {
    case 4: // UTF8
        return 4;
    case 3: // UNICODE_FSS
        return 3;
    case 5:  // SJIS_0208
    case 6:  // EUCJ_0208
    case 44: // KSC_5601
    case 56: // BIG_5
    case 57: // GB_2312
    case 67: // GBK
    case 68: // CP943C
        return 2;
    case 69: // GB18030
        return 4;
    default:
        return 1;
    }
}

} // namespace db
