#include "Dialect.h"

namespace db {

QString Dialect::quoteIdentifier(const QString& name) const
{
    QString inner = name;
    inner.replace(closeQuote(), QString(closeQuote()) + closeQuote());
    return openQuote() + inner + closeQuote();
}

QString Dialect::quoteQualified(const QString& schema, const QString& name) const
{
    if (schema.isEmpty())
        return quoteIdentifier(name);
    return quoteIdentifier(schema) + QLatin1Char('.') + quoteIdentifier(name);
}

QString Dialect::limitedSelect(const QString& table, int rows) const
{
    return QStringLiteral("SELECT * FROM %1 LIMIT %2").arg(table).arg(rows);
}

QString Dialect::columnType(const FieldDef& f) const
{
    switch (f.type) {
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Smallint:
    case FieldType::Shortint:
    case FieldType::Byte:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER");
    case FieldType::Largeint:
    case FieldType::LongWord:
        return QStringLiteral("BIGINT");
    case FieldType::Float:
    case FieldType::Extended:
    case FieldType::Currency:
        return QStringLiteral("DOUBLE PRECISION");
    case FieldType::Single:
        return QStringLiteral("REAL");
    case FieldType::BCD:
    case FieldType::FMTBcd:
        if (f.precision > 0)
            return QStringLiteral("NUMERIC(%1,%2)").arg(f.precision).arg(f.scale);
        return QStringLiteral("NUMERIC");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
        return QStringLiteral("TIMESTAMP");
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::FixedChar:
    case FieldType::FixedWideChar:
        if (f.size > 0 && f.size < FieldDef::kUnlimited)
            return QStringLiteral("VARCHAR(%1)").arg(f.size);
        return QStringLiteral("VARCHAR(4000)");
    default:
        if (isBinaryType(f.type))
            return QStringLiteral("BLOB");
        return QStringLiteral("CLOB");
    }
}

QString Dialect::nullSafeEquals(const QString& quotedColumn, const QString& placeholder) const
{
    return QStringLiteral("(%1 = %2 OR (%1 IS NULL AND %2 IS NULL))").arg(quotedColumn, placeholder);
}

QString Dialect::temporaryTableName(const QDateTime& now) const
{
    return QStringLiteral("_skvo_") + now.toString(QStringLiteral("yyMMddHHmmsszzz"));
}

QString Dialect::quoteString(const QString& value) const
{
    QString inner = value;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace db
