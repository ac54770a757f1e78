/*
 * Translates a server type OID plus its type modifier into a FieldDef, and then picks the text
 * reader for that field type. describe resets size, precision and scale, sets nativeTypeName from
 * builtinName (empty for OIDs it does not list) and the Postgres text style, then chooses the
 * field type. The modifier carries lengths offset by kVarHeader and is read only for numeric,
 * bpchar, varchar, bit and varbit. readerOf works from the field type alone, so it gives the right
 * reader only after describe has run; types without a dedicated reader, among them FMTBcd,
 * TimeStampOffset, Guid and the string types, are read as text.
 */
#include "PgTypeMap.h"

namespace db {

namespace {

// Built-in type OIDs (fixed across server versions).
enum : unsigned int {
    kBool = 16,
    kBytea = 17,
    kChar = 18,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kRegproc = 24,
    kText = 25,
    kOid = 26,
    kXid = 28,
    kCid = 29,
    kJson = 114,
    kXml = 142,
    kCidr = 650,
    kFloat4 = 700,
    kFloat8 = 701,
    kUnknown = 705,
    kMoney = 790,
    kMacaddr = 829,
    kInet = 869,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestamptz = 1184,
    kInterval = 1186,
    kTimetz = 1266,
    kBit = 1560,
    kVarbit = 1562,
    kNumeric = 1700,
    kRegclass = 2205,
    kUuid = 2950,
    kVoid = 2278,
    kJsonb = 3802,
};

// Subtracted from a character or numeric type modifier to get the declared length; a modifier
// below it (such as -1) means no length was declared.
constexpr int kVarHeader = 4;

} // namespace

// Only the OIDs of the enum have a name; any other OID gives an empty string, which describe
// stores as the native type name.
QString PgTypeMap::builtinName(unsigned int oid)
{
    switch (oid) {
    case kBool:
        return QStringLiteral("bool");
    case kBytea:
        return QStringLiteral("bytea");
    case kChar:
        return QStringLiteral("char");
    case kName:
        return QStringLiteral("name");
    case kInt8:
        return QStringLiteral("int8");
    case kInt2:
        return QStringLiteral("int2");
    case kInt4:
        return QStringLiteral("int4");
    case kRegproc:
        return QStringLiteral("regproc");
    case kText:
        return QStringLiteral("text");
    case kOid:
        return QStringLiteral("oid");
    case kXid:
        return QStringLiteral("xid");
    case kCid:
        return QStringLiteral("cid");
    case kJson:
        return QStringLiteral("json");
    case kXml:
        return QStringLiteral("xml");
    case kCidr:
        return QStringLiteral("cidr");
    case kFloat4:
        return QStringLiteral("float4");
    case kFloat8:
        return QStringLiteral("float8");
    case kUnknown:
        return QStringLiteral("unknown");
    case kMoney:
        return QStringLiteral("money");
    case kMacaddr:
        return QStringLiteral("macaddr");
    case kInet:
        return QStringLiteral("inet");
    case kBpchar:
        return QStringLiteral("bpchar");
    case kVarchar:
        return QStringLiteral("varchar");
    case kDate:
        return QStringLiteral("date");
    case kTime:
        return QStringLiteral("time");
    case kTimestamp:
        return QStringLiteral("timestamp");
    case kTimestamptz:
        return QStringLiteral("timestamptz");
    case kInterval:
        return QStringLiteral("interval");
    case kTimetz:
        return QStringLiteral("timetz");
    case kBit:
        return QStringLiteral("bit");
    case kVarbit:
        return QStringLiteral("varbit");
    case kNumeric:
        return QStringLiteral("numeric");
    case kRegclass:
        return QStringLiteral("regclass");
    case kUuid:
        return QStringLiteral("uuid");
    case kVoid:
        return QStringLiteral("void");
    case kJsonb:
        return QStringLiteral("jsonb");
    default:
        return {};
    }
}

void PgTypeMap::describe(unsigned int oid, int typmod, FieldDef& f)
{
    // Cleared first so that a FieldDef filled before keeps no size or scale from its earlier type.
    f.size = f.precision = f.scale = 0;
    f.nativeTypeName = builtinName(oid);
    f.textStyle = TextStyle::Postgres;
    switch (oid) {
    case kBool:
        f.type = FieldType::Boolean;
        break;
    case kInt2:
        f.type = FieldType::Smallint;
        break;
    case kInt4:
        f.type = FieldType::Integer;
        break;
    case kInt8:
        f.type = FieldType::Largeint;
        break;
    case kOid:
    case kXid:
    case kCid:
        f.type = FieldType::LongWord;
        break;
    case kFloat4:
        f.type = FieldType::Single;
        break;
    case kFloat8:
        f.type = FieldType::Float;
        break;
    case kMoney:
        f.type = FieldType::Currency;
        break;
    case kNumeric:
        f.type = FieldType::FMTBcd;
        if (typmod >= kVarHeader) {
            // The modifier packs precision in the high 16 bits and scale in the low 16 after the
            // offset: numeric(10,2) arrives as 655366, 655366 - 4 = 655362, giving precision 10
            // and scale 2. Without a modifier all three stay 0.
            f.precision = ((typmod - kVarHeader) >> 16) & 0xffff;
            f.scale = (typmod - kVarHeader) & 0xffff;
            // For FMTBcd the size is the scale.
            f.size = f.scale;
        }
        break;
    case kChar:
        f.type = FieldType::FixedWideChar;
        f.size = 1;
        break;
    case kBpchar:
        f.type = FieldType::FixedWideChar;
        // A modifier of 14 gives size 10; no modifier gives a single character.
        f.size = typmod > kVarHeader ? typmod - kVarHeader : 1;
        break;
    case kVarchar:
        // A varchar without a length has no limit, so it becomes a memo rather than a sized
        // string.
        if (typmod > kVarHeader) {
            f.type = FieldType::WideString;
            f.size = typmod - kVarHeader;
        } else {
            f.type = FieldType::WideMemo;
        }
        break;
    case kName:
        f.type = FieldType::WideString;
        f.size = 63;
        break;
    case kBit:
    case kVarbit:
        f.type = FieldType::WideString;
        // For bit types the modifier is the bit count itself, with no offset subtracted.
        f.size = typmod > 0 ? typmod : 0;
        break;
    case kBytea:
        f.type = FieldType::Blob;
        break;
    case kDate:
        f.type = FieldType::Date;
        break;
    case kTime:
        f.type = FieldType::Time;
        break;
    case kTimestamp:
        f.type = FieldType::DateTime;
        break;
    // The offset is part of the value: kept as the server's text.
    case kTimestamptz:
        f.type = FieldType::TimeStampOffset;
        break;
    case kUuid:
        f.type = FieldType::Guid;
        break;
    case kTimetz:
    case kInterval:
    case kInet:
    case kCidr:
    case kMacaddr:
    case kRegproc:
    case kRegclass:
    case kVoid:
        // These types keep the server's text in a WideString with size 0.
        f.type = FieldType::WideString;
        break;
    default:
        // text, json, jsonb, xml, arrays and every other type: unlimited text.
        f.type = FieldType::WideMemo;
        break;
    }
}

// Chooses the reader from the FieldDef's type only, so the OID is not needed here; unsigned
// OID-like types share the Int reader with the signed integers.
TextValueReader::Kind PgTypeMap::readerOf(const FieldDef& f)
{
    using K = TextValueReader::Kind;
    switch (f.type) {
    case FieldType::Boolean:
        return K::Bool;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
    case FieldType::LongWord:
        return K::Int;
    case FieldType::Single:
    case FieldType::Float:
        return K::Double;
    case FieldType::Currency:
        return K::Money;
    case FieldType::Blob:
        return K::HexBytes;
    case FieldType::Date:
        return K::Date;
    case FieldType::Time:
        return K::Time;
    case FieldType::DateTime:
        return K::DateTime;
    default:
        // Every other field type, including FMTBcd, Guid, TimeStampOffset, FixedWideChar,
        // WideString and WideMemo, keeps the server's text as it is.
        return K::Text;
    }
}

} // namespace db
