#include "MssqlDialect.h"

#include "OdbcConnectionString.h"

namespace db {

MssqlDialect::MssqlDialect()
{
    setQuotes(QLatin1Char('['), QLatin1Char(']'));
}

QStringList MssqlDialect::driverPatterns() const
{
    // Microsoft's own driver first (newest version first when several are installed).
    return {QStringLiteral("^ODBC Driver \\d+ for SQL Server$"), QStringLiteral("^FreeTDS$"),
            QStringLiteral("SQL Server"), QStringLiteral("FreeTDS")};
}

void MssqlDialect::addAddress(const ConnectionParams& p, const QString& driverName,
                              OdbcConnectionString& cs) const
{
    const QString server = p.value(QStringLiteral("Server")).trimmed();
    const QString port = p.value(QStringLiteral("Port")).trimmed();
    if (driverName.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive)) {
        cs.set(QStringLiteral("SERVER"), server);
        cs.set(QStringLiteral("PORT"), port);
        // FreeTDS turns N'' text into the server's code page otherwise.
        cs.set(QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"));
        // A fixed protocol version (SQL Server 2012 and later; ODBCAdvanced may name another):
        // while FreeTDS probes versions it ignores the login time-out of a silent server.
        cs.set(QStringLiteral("TDS_Version"), QStringLiteral("7.4"));
    } else {
        // Microsoft's driver takes "host,port".
        cs.set(QStringLiteral("SERVER"),
               port.isEmpty() || server.isEmpty() ? server : server + QLatin1Char(',') + port);
    }
    cs.set(QStringLiteral("DATABASE"), p.value(QStringLiteral("Database")).trimmed());
}

QString MssqlDialect::limitedSelect(const QString& table, int rows) const
{
    return QStringLiteral("SELECT TOP %1 * FROM %2").arg(QString::number(rows), table);
}

QString MssqlDialect::temporaryTableName(const QDateTime& now) const
{
    return QStringLiteral("##") + Dialect::temporaryTableName(now);
}

QString MssqlDialect::columnType(const FieldDef& f) const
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
    case FieldType::Integer:
        return QStringLiteral("INT");
    case FieldType::AutoInc:
        return QStringLiteral("INT IDENTITY");
    case FieldType::LongWord:
    case FieldType::Largeint:
        return QStringLiteral("BIGINT");
    case FieldType::Single:
        return QStringLiteral("REAL");
    case FieldType::Float:
    case FieldType::Extended:
        return QStringLiteral("FLOAT");
    case FieldType::Currency:
        return QStringLiteral("MONEY");
    case FieldType::BCD:
    case FieldType::FMTBcd:
        if (f.precision > 0 && f.precision <= 38)
            return QStringLiteral("DECIMAL(%1,%2)").arg(f.precision).arg(f.scale);
        return QStringLiteral("NVARCHAR(1000)"); // wider than DECIMAL: the exact digits as text
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME(3)");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
        return QStringLiteral("DATETIME2(3)");
    case FieldType::TimeStampOffset:
        return QStringLiteral("DATETIMEOFFSET(3)");
    case FieldType::Guid:
        return QStringLiteral("UNIQUEIDENTIFIER");
    case FieldType::FixedChar:
    case FieldType::FixedWideChar:
        return sized && f.size <= 4000 ? QStringLiteral("NCHAR(%1)").arg(f.size)
                                       : QStringLiteral("NVARCHAR(MAX)");
    case FieldType::String:
    case FieldType::WideString:
        return sized && f.size <= 4000 ? QStringLiteral("NVARCHAR(%1)").arg(f.size)
                                       : QStringLiteral("NVARCHAR(MAX)");
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return sized && f.size <= 8000 ? QStringLiteral("VARBINARY(%1)").arg(f.size)
                                       : QStringLiteral("VARBINARY(MAX)");
    default:
        if (storageKindOf(f.type) == StorageKind::Bytes)
            return QStringLiteral("VARBINARY(MAX)");
        return QStringLiteral("NVARCHAR(MAX)");
    }
}

QString MssqlDialect::quoteString(const QString& value) const
{
    return QLatin1Char('N') + Dialect::quoteString(value);
}

} // namespace db
