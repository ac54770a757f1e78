#include "MySqlTypeMap.h"

#include <mysql.h>

namespace db {

namespace {

constexpr unsigned int kBinaryCharset = 63;

unsigned int charsLength(const MYSQL_FIELD& c)
{
    unsigned int perChar = 1;
    if (c.charsetnr != kBinaryCharset)
        if (const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(c.charsetnr))
            perChar = std::max(1u, cs->char_maxlen);
    const unsigned long chars = c.length / perChar;
    return chars >= unsigned(FieldDef::kUnlimited) ? unsigned(FieldDef::kUnlimited)
                                                   : unsigned(chars);
}

int clampLength(unsigned long length)
{
    return length >= unsigned(FieldDef::kUnlimited) ? FieldDef::kUnlimited : int(length);
}

} // namespace

void MySqlTypeMap::describe(const MYSQL_FIELD& c, FieldDef& f)
{
    const bool isUnsigned = c.flags & UNSIGNED_FLAG;
    const bool binary = c.charsetnr == kBinaryCharset;
    const QString uns = isUnsigned ? QStringLiteral(" unsigned") : QString();
    f.size = f.precision = f.scale = 0;
    f.textStyle = TextStyle::MySql;
    switch (c.type) {
    case MYSQL_TYPE_TINY:
        if (c.length == 1) {
            f.type = FieldType::Boolean;
            f.nativeTypeName = QStringLiteral("tinyint(1)");
        } else {
            f.type = isUnsigned ? FieldType::Byte : FieldType::Shortint;
            f.nativeTypeName = QStringLiteral("tinyint") + uns;
        }
        break;
    case MYSQL_TYPE_SHORT:
        f.type = isUnsigned ? FieldType::Word : FieldType::Smallint;
        f.nativeTypeName = QStringLiteral("smallint") + uns;
        break;
    case MYSQL_TYPE_INT24:
        f.type = FieldType::Integer;
        f.nativeTypeName = QStringLiteral("mediumint") + uns;
        break;
    case MYSQL_TYPE_LONG:
        f.type = isUnsigned ? FieldType::LongWord : FieldType::Integer;
        f.nativeTypeName = QStringLiteral("int") + uns;
        break;
    case MYSQL_TYPE_LONGLONG:
        f.type = FieldType::Largeint;
        f.nativeTypeName = QStringLiteral("bigint") + uns;
        break;
    case MYSQL_TYPE_YEAR:
        f.type = FieldType::Smallint;
        f.nativeTypeName = QStringLiteral("year");
        break;
    case MYSQL_TYPE_FLOAT:
        f.type = FieldType::Single;
        f.nativeTypeName = QStringLiteral("float");
        break;
    case MYSQL_TYPE_DOUBLE:
        f.type = FieldType::Float;
        f.nativeTypeName = QStringLiteral("double");
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        f.type = FieldType::FMTBcd;
        f.scale = int(c.decimals);
        f.precision = int(c.length) - (c.decimals > 0 ? 1 : 0) - (isUnsigned ? 0 : 1);
        if (f.precision < f.scale)
            f.precision = f.scale;
        f.size = f.scale;
        f.nativeTypeName = QStringLiteral("decimal") + uns;
        break;
    case MYSQL_TYPE_BIT:
        f.type = c.length == 1 ? FieldType::Boolean : FieldType::Largeint;
        f.nativeTypeName = QStringLiteral("bit(%1)").arg(c.length);
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        f.type = FieldType::Date;
        f.nativeTypeName = QStringLiteral("date");
        break;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
        f.type = FieldType::Time;
        f.nativeTypeName = QStringLiteral("time");
        f.scale = int(std::min(c.decimals, 6u));
        break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
        f.type = FieldType::DateTime;
        f.nativeTypeName = QStringLiteral("datetime");
        f.scale = int(std::min(c.decimals, 6u));
        break;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
        f.type = FieldType::DateTime;
        f.nativeTypeName = QStringLiteral("timestamp");
        f.scale = int(std::min(c.decimals, 6u));
        break;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        f.type = FieldType::WideString;
        f.size = int(charsLength(c));
        f.nativeTypeName =
            c.type == MYSQL_TYPE_ENUM ? QStringLiteral("enum") : QStringLiteral("set");
        break;
    case MYSQL_TYPE_STRING:
        if (c.flags & (ENUM_FLAG | SET_FLAG)) {
            f.type = FieldType::WideString;
            f.size = int(charsLength(c));
            f.nativeTypeName =
                (c.flags & ENUM_FLAG) ? QStringLiteral("enum") : QStringLiteral("set");
        } else if (binary) {
            f.type = FieldType::Bytes;
            f.size = clampLength(c.length);
            f.nativeTypeName = QStringLiteral("binary");
        } else {
            f.type = FieldType::FixedWideChar;
            f.size = int(charsLength(c));
            f.nativeTypeName = QStringLiteral("char");
        }
        break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
        if (binary) {
            f.type = FieldType::VarBytes;
            f.size = clampLength(c.length);
            f.nativeTypeName = QStringLiteral("varbinary");
        } else {
            f.type = FieldType::WideString;
            f.size = int(charsLength(c));
            f.nativeTypeName = QStringLiteral("varchar");
        }
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        f.type = binary ? FieldType::Blob : FieldType::WideMemo;
        f.nativeTypeName = binary ? QStringLiteral("blob") : QStringLiteral("text");
        break;
    case MYSQL_TYPE_JSON:
        f.type = FieldType::WideMemo;
        f.nativeTypeName = QStringLiteral("json");
        break;
    case MYSQL_TYPE_GEOMETRY:
        f.type = FieldType::Blob;
        f.nativeTypeName = QStringLiteral("geometry");
        break;
    default:
        f.type = FieldType::WideString;
        break;
    }
    // MariaDB names JSON and other formats of text columns in extended metadata.
    MARIADB_CONST_STRING format{};
    if (mariadb_field_attr(&format, &c, MARIADB_FIELD_ATTR_FORMAT_NAME) == 0 && format.length > 0)
        f.nativeTypeName = QString::fromUtf8(format.str, qsizetype(format.length));
}

TextValueReader::Kind MySqlTypeMap::readerOf(const MYSQL_FIELD& c, const FieldDef& f)
{
    using K = TextValueReader::Kind;
    if (c.type == MYSQL_TYPE_BIT)
        return K::Bits;
    switch (f.type) {
    case FieldType::Boolean:
    case FieldType::Shortint:
    case FieldType::Byte:
    case FieldType::Smallint:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::LongWord:
        return K::Int;
    case FieldType::Largeint:
        return (c.flags & UNSIGNED_FLAG) ? K::UInt : K::Int;
    case FieldType::Single:
    case FieldType::Float:
        return K::Double;
    case FieldType::Date:
        return K::Date;
    case FieldType::Time:
        return K::Time;
    case FieldType::DateTime:
        return K::DateTime;
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
        return K::Bytes;
    default:
        return K::Text;
    }
}

FieldType MySqlTypeMap::declaredType(const QString& dataType, const QString& columnType)
{
    const QString t = dataType.toLower();
    const QString full = columnType.toLower();
    const bool isUnsigned = full.contains(QLatin1String("unsigned"));
    if (t == QLatin1String("tinyint"))
        return full.startsWith(QLatin1String("tinyint(1)")) ? FieldType::Boolean
               : isUnsigned                                 ? FieldType::Byte
                                                            : FieldType::Shortint;
    if (t == QLatin1String("smallint"))
        return isUnsigned ? FieldType::Word : FieldType::Smallint;
    if (t == QLatin1String("mediumint"))
        return FieldType::Integer;
    if (t == QLatin1String("int") || t == QLatin1String("integer"))
        return isUnsigned ? FieldType::LongWord : FieldType::Integer;
    if (t == QLatin1String("bigint"))
        return FieldType::Largeint;
    if (t == QLatin1String("year"))
        return FieldType::Smallint;
    if (t == QLatin1String("float"))
        return FieldType::Single;
    if (t == QLatin1String("double") || t == QLatin1String("real"))
        return FieldType::Float;
    if (t == QLatin1String("decimal") || t == QLatin1String("numeric"))
        return FieldType::FMTBcd;
    if (t == QLatin1String("bit"))
        return full == QLatin1String("bit(1)") ? FieldType::Boolean : FieldType::Largeint;
    if (t == QLatin1String("date"))
        return FieldType::Date;
    if (t == QLatin1String("time"))
        return FieldType::Time;
    if (t == QLatin1String("datetime") || t == QLatin1String("timestamp"))
        return FieldType::DateTime;
    if (t == QLatin1String("char"))
        return FieldType::FixedWideChar;
    if (t == QLatin1String("varchar") || t == QLatin1String("enum") || t == QLatin1String("set"))
        return FieldType::WideString;
    if (t == QLatin1String("binary"))
        return FieldType::Bytes;
    if (t == QLatin1String("varbinary"))
        return FieldType::VarBytes;
    if (t.endsWith(QLatin1String("blob")) || t == QLatin1String("geometry") ||
        t.contains(QLatin1String("point")) || t.contains(QLatin1String("polygon")) ||
        t.contains(QLatin1String("linestring")) || t == QLatin1String("geometrycollection"))
        return FieldType::Blob;
    if (t == QLatin1String("uuid"))
        return FieldType::Guid;
    if (t.endsWith(QLatin1String("text")) || t == QLatin1String("json") ||
        t == QLatin1String("longtext"))
        return FieldType::WideMemo;
    return FieldType::WideString;
}

} // namespace db
