/*
 * Supplies Oracle's ODBC behaviour for the shared dialect code: one statement per execute,
 * driver-name patterns, building the DBQ address, row limits through ROWNUM, upper-casing of plain
 * names, the Oracle type names for each field type, N-prefixed string literals, and LOB
 * comparisons through DBMS_LOB.
 */
#include "OracleDialect.h"

#include <QRegularExpression>

#include "OdbcConnectionString.h"

namespace db {

OracleDialect::OracleDialect()
{
    // The Oracle driver runs one statement per execute, so scripts must be sent statement by
    // statement.
    setMultipleStatements(false);
}

QStringList OracleDialect::driverPatterns() const
{
    // The last pattern accepts any driver name that contains "Oracle".
    return {QStringLiteral("^Oracle .*ODBC"), QStringLiteral("^Oracle in "), QStringLiteral("Oracle")};
}

void OracleDialect::addAddress(const ConnectionParams& p, const QString&, OdbcConnectionString& cs) const
{
    const QString server = p.value(QStringLiteral("Server")).trimmed();
    const QString port = p.value(QStringLiteral("Port")).trimmed();
    const QString database = p.value(QStringLiteral("Database")).trimmed();
    // Without a server, Database is passed on as a TNS alias. An empty one leaves DBQ empty.
    if (server.isEmpty()) {
        cs.set(QStringLiteral("DBQ"), database); // a TNS alias
        return;
    }
    // For example, Server "db1", Port "1521" and Database "orcl" give "db1:1521/orcl". Without a
    // port the result is "db1/orcl".
    QString dbq = server;
    if (!port.isEmpty())
        dbq += QLatin1Char(':') + port;
    if (!database.isEmpty())
        dbq += QLatin1Char('/') + database;
    cs.set(QStringLiteral("DBQ"), dbq);
}

QString OracleDialect::limitedSelect(const QString& table, int rows) const
{
    // With rows 10 this gives "SELECT * FROM T WHERE ROWNUM <= 10".
    return QStringLiteral("SELECT * FROM %1 WHERE ROWNUM <= %2").arg(table, QString::number(rows));
}

QString OracleDialect::storedName(const QString& name) const
{
    // Only names made entirely of lower-case letters, digits, "_", "$" and "#", and starting with
    // a letter, are upper-cased. So "orders" becomes "ORDERS", while "Orders" or "order items"
    // stay as they are.
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_$#]*$"));
    return plain.match(name).hasMatch() ? name.toUpper() : name;
}

const TypeNameTable& OracleDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    // Rows marked Sized or Precision carry the largest size they accept: 1000 or 2000 characters
    // or bytes, and 38 digits.
    static const TypeNameTable names{
        {
            {{F::Boolean}, "NUMBER(1)"},
            {{F::Shortint, F::Byte, F::Smallint}, "NUMBER(5)"},
            {{F::Word, F::Integer, F::AutoInc}, "NUMBER(10)"},
            {{F::LongWord, F::Largeint}, "NUMBER(19)"},
            {{F::Single}, "BINARY_FLOAT"},
            {{F::Float, F::Extended}, "BINARY_DOUBLE"},
            {{F::Currency}, "NUMBER(19,4)"},
            {{F::BCD, F::FMTBcd}, "NUMBER(%1,%2)", R::Precision, 38},
            {{F::BCD, F::FMTBcd}, "NUMBER"},
            {{F::Date}, "DATE"},
            {{F::Time}, "INTERVAL DAY(0) TO SECOND(3)"},
            {{F::DateTime, F::TimeStamp, F::OraTimeStamp}, "TIMESTAMP(3)"},
            {{F::TimeStampOffset}, "TIMESTAMP(3) WITH TIME ZONE"},
            {{F::Guid}, "VARCHAR2(36)"},
            {{F::FixedChar, F::FixedWideChar}, "NCHAR(%1)", R::Sized, 1000},
            {{F::String, F::WideString}, "NVARCHAR2(%1)", R::Sized, 2000},
            {{F::Bytes, F::VarBytes}, "RAW(%1)", R::Sized, 2000},
        },
        QStringLiteral("NCLOB"), QStringLiteral("BLOB")};
    return names;
}

QString OracleDialect::quoteString(const QString& value) const
{
    // The N prefix makes the literal a national-character one, matching the NCHAR and NVARCHAR2
    // columns this dialect creates.
    return QLatin1Char('N') + Dialect::quoteString(value);
}

QString OracleDialect::readValueEquals(const FieldDef& field, const QString& quotedColumn) const
{
    switch (field.type) {
    case FieldType::Blob:
    case FieldType::OraBlob:
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::FmtMemo:
    case FieldType::OraClob:
        // DBMS_LOB.COMPARE returns 0 when both LOBs are equal.
        return QStringLiteral("DBMS_LOB.COMPARE(%1, ?) = 0").arg(quotedColumn);
    default:
        return Dialect::readValueEquals(field, quotedColumn);
    }
}

} // namespace db
