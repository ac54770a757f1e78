#include "PgDialect.h"

namespace db {

QString PgDialect::columnType(const FieldDef& f) const
{
    const bool sized = f.size > 0 && f.size < FieldDef::kUnlimited;
    switch (f.type) {
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Shortint:
    case FieldType::Byte:
    case FieldType::Smallint:
        return QStringLiteral("SMALLINT");
    case FieldType::Word:
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::AutoInc:
        return QStringLiteral("SERIAL");
    case FieldType::LongWord:
    case FieldType::Largeint:
        return QStringLiteral("BIGINT");
    case FieldType::Single:
        return QStringLiteral("REAL");
    case FieldType::Float:
    case FieldType::Extended:
        return QStringLiteral("DOUBLE PRECISION");
    case FieldType::Currency:
        return QStringLiteral("NUMERIC(19,4)");
    case FieldType::BCD:
    case FieldType::FMTBcd:
        if (f.precision > 0 && f.precision <= 1000)
            return QStringLiteral("NUMERIC(%1,%2)").arg(f.precision).arg(f.scale);
        return QStringLiteral("NUMERIC");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME(3)");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
        return QStringLiteral("TIMESTAMP(3)");
    case FieldType::TimeStampOffset:
        return QStringLiteral("TIMESTAMPTZ");
    case FieldType::Guid:
        return QStringLiteral("UUID");
    case FieldType::FixedChar:
    case FieldType::FixedWideChar:
        return sized ? QStringLiteral("CHAR(%1)").arg(f.size) : QStringLiteral("TEXT");
    case FieldType::String:
    case FieldType::WideString:
        return sized ? QStringLiteral("VARCHAR(%1)").arg(f.size) : QStringLiteral("TEXT");
    default:
        if (storageKindOf(f.type) == StorageKind::Bytes)
            return QStringLiteral("BYTEA");
        return QStringLiteral("TEXT");
    }
}

QString PgDialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    return quotedColumn + QStringLiteral(" IS NOT DISTINCT FROM ") + placeholder;
}

} // namespace db
