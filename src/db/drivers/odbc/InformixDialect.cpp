#include "InformixDialect.h"

#include "OdbcConnectionString.h"

namespace db {

InformixDialect::InformixDialect()
{
    setMultipleStatements(false);
}

QStringList InformixDialect::driverPatterns() const
{
    return {QStringLiteral("Informix")};
}

void InformixDialect::addAddress(const ConnectionParams& p, const QString&, OdbcConnectionString& cs) const
{
    const QString server = p.value(QStringLiteral("Server")).trimmed();
    if (!server.isEmpty()) {
        cs.set(QStringLiteral("HOST"), server);
        cs.set(QStringLiteral("SERVICE"), p.value(QStringLiteral("Port")).trimmed());
        cs.set(QStringLiteral("PROTOCOL"), QStringLiteral("onsoctcp"));
    }
    // The Informix server (instance) name; "Database" may also be written "db@instance".
    cs.set(QStringLiteral("SERVER"), p.value(QStringLiteral("InformixServer")).trimmed());
    cs.set(QStringLiteral("DATABASE"), p.value(QStringLiteral("Database")).trimmed());
    // Double quotes delimit names, as this dialect writes them.
    cs.set(QStringLiteral("DELIMIDENT"), QStringLiteral("y"));
}

QString InformixDialect::limitedSelect(const QString& table, int rows) const
{
    return QStringLiteral("SELECT FIRST %1 * FROM %2").arg(QString::number(rows), table);
}

QString InformixDialect::columnType(const FieldDef& f) const
{
    const bool sized = f.size > 0 && f.size < FieldDef::kUnlimited;
    switch (f.type) {
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Shortint:
    case FieldType::Byte:
    case FieldType::Smallint:
        return QStringLiteral("SMALLINT");
    case FieldType::Word:
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::AutoInc:
        return QStringLiteral("SERIAL");
    case FieldType::LongWord:
    case FieldType::Largeint:
        return QStringLiteral("BIGINT");
    case FieldType::Single:
        return QStringLiteral("SMALLFLOAT");
    case FieldType::Float:
    case FieldType::Extended:
        return QStringLiteral("FLOAT");
    case FieldType::Currency:
        return QStringLiteral("MONEY(19,4)");
    case FieldType::BCD:
    case FieldType::FMTBcd:
        if (f.precision > 0 && f.precision <= 32)
            return QStringLiteral("DECIMAL(%1,%2)").arg(f.precision).arg(f.scale);
        return QStringLiteral("LVARCHAR(1000)");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("DATETIME HOUR TO FRACTION(3)");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
    case FieldType::TimeStampOffset:
        return QStringLiteral("DATETIME YEAR TO FRACTION(3)");
    case FieldType::Guid:
        return QStringLiteral("CHAR(36)");
    case FieldType::FixedChar:
    case FieldType::FixedWideChar:
        return sized && f.size <= 32767 ? QStringLiteral("NCHAR(%1)").arg(f.size)
                                        : QStringLiteral("CLOB");
    case FieldType::String:
    case FieldType::WideString:
        if (sized && f.size <= 255)
            return QStringLiteral("NVARCHAR(%1)").arg(f.size);
        return sized && f.size <= 32739 ? QStringLiteral("LVARCHAR(%1)").arg(f.size)
                                        : QStringLiteral("CLOB");
    default:
        if (storageKindOf(f.type) == StorageKind::Bytes)
            return QStringLiteral("BLOB");
        return QStringLiteral("CLOB");
    }
}

} // namespace db
