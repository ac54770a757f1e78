/*
 * Maps FieldType values to and from their names through one name table indexed by enumerator
 * value, and sorts types into the groups other code asks about: how a MemTable column stores them,
 * and whether they are binary, numeric, sized or date/time. The name table must follow the enum's
 * order, and the static_assert below checks only that the counts agree, not the order.
 */
#include "FieldType.h"

#include <array>

namespace db {

namespace {
// Entry i is the name of the enumerator with value i, so reordering or inserting here without the
// same change in the enum silently renames types; for example entry 24 is "WideString" because
// FieldType::WideString is the 25th enumerator.
constexpr std::array kNames{
    "Unknown",    "String",       "Smallint",   "Integer",       "Word",        "Boolean",
    "Float",      "Currency",     "BCD",        "Date",          "Time",        "DateTime",
    "Bytes",      "VarBytes",     "AutoInc",    "Blob",          "Memo",        "Graphic",
    "FmtMemo",    "ParadoxOle",   "DBaseOle",   "TypedBinary",   "Cursor",      "FixedChar",
    "WideString", "Largeint",     "ADT",        "Array",         "Reference",   "DataSet",
    "OraBlob",    "OraClob",      "Variant",    "Interface",     "IDispatch",   "Guid",
    "TimeStamp",  "FMTBcd",       "FixedWideChar", "WideMemo",   "OraTimeStamp", "OraInterval",
    "LongWord",   "Shortint",     "Byte",       "Extended",      "Connection",  "Params",
    "Stream",     "TimeStampOffset", "Object",  "Single",
};
// Adding an enumerator after Single without a name here, or a name without an enumerator, stops
// the build.
static_assert(kNames.size() == static_cast<size_t>(FieldType::Single) + 1);
} // namespace

QString fieldTypeName(FieldType type)
{
    // No bounds check: `type` must be a declared enumerator, or the index runs past the table.
    return QString::fromLatin1(kNames[static_cast<size_t>(type)]);
}

FieldType fieldTypeFromName(const QString& name)
{
    // Linear search; a name matching no entry, the empty name included, falls through to Unknown,
    // as does "unknown" itself because it is entry 0.
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0)
            return static_cast<FieldType>(i);
    return FieldType::Unknown;
}

StorageKind storageKindOf(FieldType type)
{
    // Integers, booleans and the five date/time types share Int storage, encoded as StorageKind
    // describes; BCD, FMTBcd, Guid, memos and strings reach the default and are kept as text, so
    // exact decimals never pass through a double.
    switch (type) {
    case FieldType::Boolean:
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::Largeint:
    case FieldType::LongWord:
    case FieldType::Shortint:
    case FieldType::Byte:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
        return StorageKind::Int;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Extended:
    case FieldType::Single:
        return StorageKind::Double;
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::TypedBinary:
    case FieldType::OraBlob:
    case FieldType::ParadoxOle:
    case FieldType::DBaseOle:
        return StorageKind::Bytes;
    default:
        return StorageKind::Text;
    }
}

// ParadoxOle and DBaseOle are stored as Bytes by storageKindOf but are not in this set.
bool isBinaryType(FieldType type)
{
    switch (type) {
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::TypedBinary:
    case FieldType::OraBlob:
        return true;
    default:
        return false;
    }
}

// BCD is in this set while FMTBcd is not; Boolean is not either, though it is stored as an
// integer.
bool isNumericType(FieldType type)
{
    switch (type) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::AutoInc:
    case FieldType::Largeint:
    case FieldType::LongWord:
    case FieldType::Shortint:
    case FieldType::Byte:
    case FieldType::Extended:
    case FieldType::Single:
        return true;
    default:
        return false;
    }
}

// FixedChar, FixedWideChar and WideMemo are not in this set, so their size gets no length suffix.
bool isSizedType(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Memo:
    case FieldType::Graphic:
    case FieldType::FmtMemo:
    case FieldType::ParadoxOle:
    case FieldType::DBaseOle:
    case FieldType::TypedBinary:
    case FieldType::WideString:
    case FieldType::ADT:
    case FieldType::Array:
        return true;
    default:
        return false;
    }
}

// The same five types storageKindOf stores as Int besides the integers; LocalSql's xColumn uses
// this to hand SQLite ISO text instead of the raw day or millisecond numbers.
bool isDateTimeType(FieldType type)
{
    switch (type) {
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
        return true;
    default:
        return false;
    }
}

} // namespace db
