#include "MySqlDialect.h"

namespace db {

QString MySqlDialect::columnType(const FieldDef& f) const
{
    const bool sized = f.size > 0 && f.size < FieldDef::kUnlimited;
    switch (f.type) {
    case FieldType::Boolean:
        return QStringLiteral("TINYINT(1)");
    case FieldType::Shortint:
        return QStringLiteral("TINYINT");
    case FieldType::Byte:
        return QStringLiteral("TINYINT UNSIGNED");
    case FieldType::Smallint:
        return QStringLiteral("SMALLINT");
    case FieldType::Word:
        return QStringLiteral("SMALLINT UNSIGNED");
    case FieldType::Integer:
        return QStringLiteral("INT");
    case FieldType::AutoInc:
        return QStringLiteral("INT AUTO_INCREMENT");
    case FieldType::LongWord:
        return QStringLiteral("INT UNSIGNED");
    case FieldType::Largeint:
        return QStringLiteral("BIGINT");
    case FieldType::Single:
        return QStringLiteral("FLOAT");
    case FieldType::Float:
    case FieldType::Extended:
        return QStringLiteral("DOUBLE");
    case FieldType::Currency:
        return QStringLiteral("DECIMAL(19,4)");
    case FieldType::BCD:
    case FieldType::FMTBcd:
        if (f.precision > 0 && f.precision <= 65 && f.scale <= 30)
            return QStringLiteral("DECIMAL(%1,%2)").arg(f.precision).arg(f.scale);
        // Wider than DECIMAL can hold: the exact digits as text.
        return QStringLiteral("VARCHAR(1000)");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME(3)");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
        return QStringLiteral("DATETIME(3)");
    case FieldType::TimeStampOffset:
        return QStringLiteral("VARCHAR(40)");
    case FieldType::Guid:
        return QStringLiteral("CHAR(36)");
    case FieldType::FixedChar:
    case FieldType::FixedWideChar:
        return sized && f.size <= 255 ? QStringLiteral("CHAR(%1)").arg(f.size)
                                      : QStringLiteral("LONGTEXT");
    case FieldType::String:
    case FieldType::WideString:
        // 16,383 characters of four bytes fill a row.
        return sized && f.size <= 16383 ? QStringLiteral("VARCHAR(%1)").arg(f.size)
                                        : QStringLiteral("LONGTEXT");
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return sized && f.size <= 65535 ? QStringLiteral("VARBINARY(%1)").arg(f.size)
                                        : QStringLiteral("LONGBLOB");
    default:
        if (storageKindOf(f.type) == StorageKind::Bytes)
            return QStringLiteral("LONGBLOB");
        return QStringLiteral("LONGTEXT");
    }
}

QString MySqlDialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    return quotedColumn + QStringLiteral(" <=> ") + placeholder;
}

QString MySqlDialect::quoteString(const QString& value) const
{
    QString inner = value;
    if (!m_noBackslashEscapes)
        inner.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace db
