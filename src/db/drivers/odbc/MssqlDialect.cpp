/*
 * Adapts the ODBC layer to SQL Server: bracket quotes, TOP previews, global temporary tables,
 * N-prefixed literals, savepoint SQL, and a CAST-based equality for large text and binary columns,
 * plus a type table. Driver choice follows the ordered patterns, where the first pattern with an
 * installed match wins. addAddress then writes the address in the layout that the chosen driver,
 * Microsoft's or FreeTDS, expects.
 */
#include "MssqlDialect.h"

#include "OdbcConnectionString.h"

namespace db {

MssqlDialect::MssqlDialect()
{
    // Both quote characters are set at construction, before any name can be quoted.
    setQuotes(QLatin1Char('['), QLatin1Char(']'));
}

// The patterns are case-insensitive regular expressions, tried in order. The anchored ones match
// only exact names; the last two match any name that contains them, such as a Native Client
// driver.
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
    // The key layout follows the driver name. An empty name, as with a data source, takes the
    // Microsoft branch.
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
    // The base name is prefixed with "##": a base name T becomes ##T, which SQL Server treats as a
    // global temporary table visible to other sessions.
    return QStringLiteral("##") + Dialect::temporaryTableName(now);
}

const TypeNameTable& MssqlDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    static const TypeNameTable names{
        {
            {{F::Boolean}, "BIT"},
            {{F::Byte}, "TINYINT"},
            {{F::Shortint, F::Smallint}, "SMALLINT"},
            {{F::Word, F::Integer}, "INT"},
            {{F::AutoInc}, "INT IDENTITY"},
            {{F::LongWord, F::Largeint}, "BIGINT"},
            {{F::Single}, "REAL"},
            {{F::Float, F::Extended}, "FLOAT"},
            {{F::Currency}, "MONEY"},
            {{F::BCD, F::FMTBcd}, "DECIMAL(%1,%2)", R::Precision, 38},
            {{F::BCD, F::FMTBcd}, "NVARCHAR(1000)"}, // wider than DECIMAL: the exact digits as text
            {{F::Date}, "DATE"},
            {{F::Time}, "TIME(3)"},
            {{F::DateTime, F::TimeStamp, F::OraTimeStamp}, "DATETIME2(3)"},
            {{F::TimeStampOffset}, "DATETIMEOFFSET(3)"},
            {{F::Guid}, "UNIQUEIDENTIFIER"},
            {{F::FixedChar, F::FixedWideChar}, "NCHAR(%1)", R::Sized, 4000},
            {{F::String, F::WideString}, "NVARCHAR(%1)", R::Sized, 4000},
            {{F::Bytes, F::VarBytes}, "VARBINARY(%1)", R::Sized, 8000},
        },
        QStringLiteral("NVARCHAR(MAX)"), QStringLiteral("VARBINARY(MAX)")};
    return names;
}

QString MssqlDialect::quoteString(const QString& value) const
{
    // The base literal gets an N prefix, so the text is read by the server as Unicode instead of
    // in its code page.
    return QLatin1Char('N') + Dialect::quoteString(value);
}

QString MssqlDialect::readValueEquals(const FieldDef& field, const QString& quotedColumn) const
{
    // Binary types are tested first and compared as VARBINARY(MAX). The three memo types compare
    // as NVARCHAR(MAX), and every other type uses the base comparison.
    if (isBinaryType(field.type))
        return QStringLiteral("CAST(%1 AS VARBINARY(MAX)) = ?").arg(quotedColumn);
    switch (field.type) {
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::FmtMemo:
        return QStringLiteral("CAST(%1 AS NVARCHAR(MAX)) = ?").arg(quotedColumn);
    default:
        return Dialect::readValueEquals(field, quotedColumn);
    }
}

QString MssqlDialect::savepointSql(const QString& name) const
{
    // The name is appended unquoted, so it must already be a valid savepoint name;
    // rollbackToSavepointSql below does the same.
    return QStringLiteral("SAVE TRANSACTION ") + name;
}

QString MssqlDialect::rollbackToSavepointSql(const QString& name) const
{
    return QStringLiteral("ROLLBACK TRANSACTION ") + name;
}

} // namespace db
