#include "OracleDialect.h"

#include <QRegularExpression>

#include "OdbcConnectionString.h"

namespace db {

OracleDialect::OracleDialect()
{
    setMultipleStatements(false);
}

QStringList OracleDialect::driverPatterns() const
{
    return {QStringLiteral("^Oracle .*ODBC"), QStringLiteral("^Oracle in "), QStringLiteral("Oracle")};
}

void OracleDialect::addAddress(const ConnectionParams& p, const QString&, OdbcConnectionString& cs) const
{
    const QString server = p.value(QStringLiteral("Server")).trimmed();
    const QString port = p.value(QStringLiteral("Port")).trimmed();
    const QString database = p.value(QStringLiteral("Database")).trimmed();
    if (server.isEmpty()) {
        cs.set(QStringLiteral("DBQ"), database); // a TNS alias
        return;
    }
    QString dbq = server;
    if (!port.isEmpty())
        dbq += QLatin1Char(':') + port;
    if (!database.isEmpty())
        dbq += QLatin1Char('/') + database;
    cs.set(QStringLiteral("DBQ"), dbq);
}

QString OracleDialect::limitedSelect(const QString& table, int rows) const
{
    return QStringLiteral("SELECT * FROM %1 WHERE ROWNUM <= %2").arg(table, QString::number(rows));
}

QString OracleDialect::storedName(const QString& name) const
{
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_$#]*$"));
    return plain.match(name).hasMatch() ? name.toUpper() : name;
}

QString OracleDialect::columnType(const FieldDef& f) const
{
    const bool sized = f.size > 0 && f.size < FieldDef::kUnlimited;
    switch (f.type) {
    case FieldType::Boolean:
        return QStringLiteral("NUMBER(1)");
    case FieldType::Shortint:
    case FieldType::Byte:
    case FieldType::Smallint:
        return QStringLiteral("NUMBER(5)");
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QStringLiteral("NUMBER(10)");
    case FieldType::LongWord:
    case FieldType::Largeint:
        return QStringLiteral("NUMBER(19)");
    case FieldType::Single:
        return QStringLiteral("BINARY_FLOAT");
    case FieldType::Float:
    case FieldType::Extended:
        return QStringLiteral("BINARY_DOUBLE");
    case FieldType::Currency:
        return QStringLiteral("NUMBER(19,4)");
    case FieldType::BCD:
    case FieldType::FMTBcd:
        if (f.precision > 0 && f.precision <= 38)
            return QStringLiteral("NUMBER(%1,%2)").arg(f.precision).arg(f.scale);
        return QStringLiteral("NUMBER");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("INTERVAL DAY(0) TO SECOND(3)");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
        return QStringLiteral("TIMESTAMP(3)");
    case FieldType::TimeStampOffset:
        return QStringLiteral("TIMESTAMP(3) WITH TIME ZONE");
    case FieldType::Guid:
        return QStringLiteral("VARCHAR2(36)");
    case FieldType::FixedChar:
    case FieldType::FixedWideChar:
        return sized && f.size <= 1000 ? QStringLiteral("NCHAR(%1)").arg(f.size)
                                       : QStringLiteral("NCLOB");
    case FieldType::String:
    case FieldType::WideString:
        return sized && f.size <= 2000 ? QStringLiteral("NVARCHAR2(%1)").arg(f.size)
                                       : QStringLiteral("NCLOB");
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return sized && f.size <= 2000 ? QStringLiteral("RAW(%1)").arg(f.size) : QStringLiteral("BLOB");
    default:
        if (storageKindOf(f.type) == StorageKind::Bytes)
            return QStringLiteral("BLOB");
        return QStringLiteral("NCLOB");
    }
}

QString OracleDialect::quoteString(const QString& value) const
{
    return QLatin1Char('N') + Dialect::quoteString(value);
}

} // namespace db
