#include "AnywhereDialect.h"

#include "OdbcConnectionString.h"

namespace db {

QStringList AnywhereDialect::driverPatterns() const
{
    return {QStringLiteral("SQL Anywhere")};
}

void AnywhereDialect::addAddress(const ConnectionParams& p, const QString&, OdbcConnectionString& cs) const
{
    const QString server = p.value(QStringLiteral("Server")).trimmed();
    const QString port = p.value(QStringLiteral("Port")).trimmed();
    if (!server.isEmpty())
        cs.set(QStringLiteral("Host"), port.isEmpty() ? server : server + QLatin1Char(':') + port);
    cs.set(QStringLiteral("ServerName"), p.value(QStringLiteral("ServerName")).trimmed());
    cs.set(QStringLiteral("DatabaseName"), p.value(QStringLiteral("Database")).trimmed());
}

QString AnywhereDialect::limitedSelect(const QString& table, int rows) const
{
    return QStringLiteral("SELECT TOP %1 * FROM %2").arg(QString::number(rows), table);
}

QString AnywhereDialect::columnType(const FieldDef& f) const
{
    const bool sized = f.size > 0 && f.size < FieldDef::kUnlimited;
    switch (f.type) {
    case FieldType::Boolean:
        return QStringLiteral("BIT");
    case FieldType::Byte:
        return QStringLiteral("TINYINT");
    case FieldType::Shortint:
    case FieldType::Smallint:
        return QStringLiteral("SMALLINT");
    case FieldType::Word:
        return QStringLiteral("UNSIGNED SMALLINT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER DEFAULT AUTOINCREMENT");
    case FieldType::LongWord:
        return QStringLiteral("UNSIGNED INT");
    case FieldType::Largeint:
        return QStringLiteral("BIGINT");
    case FieldType::Single:
        return QStringLiteral("REAL");
    case FieldType::Float:
    case FieldType::Extended:
        return QStringLiteral("DOUBLE");
    case FieldType::Currency:
        return QStringLiteral("MONEY");
    case FieldType::BCD:
    case FieldType::FMTBcd:
        if (f.precision > 0 && f.precision <= 127)
            return QStringLiteral("NUMERIC(%1,%2)").arg(f.precision).arg(f.scale);
        return QStringLiteral("LONG NVARCHAR");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
        return QStringLiteral("TIMESTAMP");
    case FieldType::TimeStampOffset:
        return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    case FieldType::Guid:
        return QStringLiteral("UNIQUEIDENTIFIER");
    case FieldType::FixedChar:
    case FieldType::FixedWideChar:
        return sized && f.size <= 32767 ? QStringLiteral("NCHAR(%1)").arg(f.size)
                                        : QStringLiteral("LONG NVARCHAR");
    case FieldType::String:
    case FieldType::WideString:
        return sized && f.size <= 32767 ? QStringLiteral("NVARCHAR(%1)").arg(f.size)
                                        : QStringLiteral("LONG NVARCHAR");
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return sized && f.size <= 32767 ? QStringLiteral("VARBINARY(%1)").arg(f.size)
                                        : QStringLiteral("LONG BINARY");
    default:
        if (storageKindOf(f.type) == StorageKind::Bytes)
            return QStringLiteral("LONG BINARY");
        return QStringLiteral("LONG NVARCHAR");
    }
}

} // namespace db
