#include "SqliteDialect.h"

namespace db {

QString SqliteDialect::columnType(const FieldDef& f) const
{
    switch (storageKindOf(f.type)) {
    case StorageKind::Int:
        if (f.type == FieldType::Boolean)
            return QStringLiteral("BOOLEAN");
        if (isDateTimeType(f.type))
            return f.type == FieldType::Date   ? QStringLiteral("DATE")
                   : f.type == FieldType::Time ? QStringLiteral("TIME")
                                               : QStringLiteral("DATETIME");
        switch (f.type) {
        case FieldType::Smallint:
        case FieldType::Byte:
            return QStringLiteral("SMALLINT");
        case FieldType::Shortint:
            return QStringLiteral("TINYINT");
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
            return QStringLiteral("INT");
        default:
            return QStringLiteral("INTEGER");
        }
    case StorageKind::Double:
        return QStringLiteral("REAL");
    case StorageKind::Bytes:
        return QStringLiteral("BLOB");
    case StorageKind::Text:
        if (f.type == FieldType::BCD || f.type == FieldType::FMTBcd)
            return f.precision > 0
                       ? QStringLiteral("NUMERIC(%1,%2)").arg(f.precision).arg(f.scale)
                       : QStringLiteral("NUMERIC");
        if (f.size > 0 && f.size < FieldDef::kUnlimited &&
            (f.type == FieldType::String || f.type == FieldType::WideString ||
             f.type == FieldType::FixedChar || f.type == FieldType::FixedWideChar))
            return QStringLiteral("VARCHAR(%1)").arg(f.size);
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

QString SqliteDialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    return quotedColumn + QStringLiteral(" IS ") + placeholder;
}

} // namespace db
