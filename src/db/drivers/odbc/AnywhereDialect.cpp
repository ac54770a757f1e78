/*
 * Describes SQL Anywhere to the ODBC layer. Its driver is found by the name "SQL Anywhere", and
 * the connection string carries Host, ServerName and DatabaseName. Row previews use TOP, and one
 * static table maps field types to SQL Anywhere column types. Unlike a single path, the address is
 * spread over separate keys of the connection string.
 */
#include "AnywhereDialect.h"

#include "OdbcConnectionString.h"

namespace db {

QStringList AnywhereDialect::driverPatterns() const
{
    return {QStringLiteral("SQL Anywhere")};
}

// Host is set only when Server is given: "db1" with port "2638" gives "db1:2638", and an empty
// port gives "db1". ServerName and DatabaseName are set from their parameters in every case, even
// when those are empty.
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

const TypeNameTable& AnywhereDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    // A function-local static, built on the first call and shared by every caller through the
    // returned reference.
    static const TypeNameTable names{
        {
            {{F::Boolean}, "BIT"},
            {{F::Byte}, "TINYINT"},
            {{F::Shortint, F::Smallint}, "SMALLINT"},
            {{F::Word}, "UNSIGNED SMALLINT"},
            {{F::Integer}, "INTEGER"},
            {{F::AutoInc}, "INTEGER DEFAULT AUTOINCREMENT"},
            {{F::LongWord}, "UNSIGNED INT"},
            {{F::Largeint}, "BIGINT"},
            {{F::Single}, "REAL"},
            {{F::Float, F::Extended}, "DOUBLE"},
            {{F::Currency}, "MONEY"},
            {{F::BCD, F::FMTBcd}, "NUMERIC(%1,%2)", R::Precision, 127},
            {{F::BCD, F::FMTBcd}, "LONG NVARCHAR"},
            {{F::Date}, "DATE"},
            {{F::Time}, "TIME"},
            {{F::DateTime, F::TimeStamp, F::OraTimeStamp}, "TIMESTAMP"},
            {{F::TimeStampOffset}, "TIMESTAMP WITH TIME ZONE"},
            {{F::Guid}, "UNIQUEIDENTIFIER"},
            {{F::FixedChar, F::FixedWideChar}, "NCHAR(%1)", R::Sized, 32767},
            {{F::String, F::WideString}, "NVARCHAR(%1)", R::Sized, 32767},
            {{F::Bytes, F::VarBytes}, "VARBINARY(%1)", R::Sized, 32767},
        },
        QStringLiteral("LONG NVARCHAR"), QStringLiteral("LONG BINARY")};
    return names;
}

} // namespace db
