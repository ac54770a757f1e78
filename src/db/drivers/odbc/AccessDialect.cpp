#include "AccessDialect.h"

#include "OdbcConnectionString.h"

namespace db {

AccessDialect::AccessDialect()
{
    setQuotes(QLatin1Char('['), QLatin1Char(']'));
    setMultipleStatements(false);
}

QStringList AccessDialect::driverPatterns() const
{
    return {QStringLiteral("^Microsoft Access Driver"), QStringLiteral("^MDBTools$"),
            QStringLiteral("Access"), QStringLiteral("MDBTools")};
}

void AccessDialect::addAddress(const ConnectionParams& p, const QString&, OdbcConnectionString& cs) const
{
    cs.set(QStringLiteral("DBQ"), p.value(QStringLiteral("Database")).trimmed());
}

QString AccessDialect::limitedSelect(const QString& table, int rows) const
{
    return QStringLiteral("SELECT TOP %1 * FROM %2").arg(QString::number(rows), table);
}

QString AccessDialect::columnType(const FieldDef& f) const
{
    const bool sized = f.size > 0 && f.size < FieldDef::kUnlimited;
    switch (f.type) {
    case FieldType::Boolean:
        return QStringLiteral("BIT");
    case FieldType::Byte:
        return QStringLiteral("BYTE");
    case FieldType::Shortint:
    case FieldType::Smallint:
        return QStringLiteral("SMALLINT");
    case FieldType::Word:
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::AutoInc:
        return QStringLiteral("COUNTER");
    case FieldType::LongWord:
    case FieldType::Largeint:
        return QStringLiteral("DECIMAL(20,0)"); // no 64-bit integer before Access 2016
    case FieldType::Single:
        return QStringLiteral("REAL");
    case FieldType::Float:
    case FieldType::Extended:
        return QStringLiteral("DOUBLE");
    case FieldType::Currency:
        return QStringLiteral("CURRENCY");
    case FieldType::BCD:
    case FieldType::FMTBcd:
        if (f.precision > 0 && f.precision <= 28)
            return QStringLiteral("DECIMAL(%1,%2)").arg(f.precision).arg(f.scale);
        return QStringLiteral("MEMO");
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
        return QStringLiteral("DATETIME");
    case FieldType::Guid:
        return QStringLiteral("GUID");
    case FieldType::FixedChar:
    case FieldType::FixedWideChar:
    case FieldType::String:
    case FieldType::WideString:
        return sized && f.size <= 255 ? QStringLiteral("VARCHAR(%1)").arg(f.size)
                                      : QStringLiteral("MEMO");
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return sized && f.size <= 255 ? QStringLiteral("VARBINARY(%1)").arg(f.size)
                                      : QStringLiteral("LONGBINARY");
    default:
        if (storageKindOf(f.type) == StorageKind::Bytes)
            return QStringLiteral("LONGBINARY");
        return QStringLiteral("MEMO");
    }
}

} // namespace db
