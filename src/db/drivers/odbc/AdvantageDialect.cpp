#include "AdvantageDialect.h"

#include "OdbcConnectionString.h"

namespace db {

QStringList AdvantageDialect::driverPatterns() const
{
    return {QStringLiteral("Advantage")};
}

void AdvantageDialect::addAddress(const ConnectionParams& p, const QString&, OdbcConnectionString& cs) const
{
    const QString server = p.value(QStringLiteral("Server")).trimmed();
    const QString port = p.value(QStringLiteral("Port")).trimmed();
    QString path = p.value(QStringLiteral("Database")).trimmed();
    if (!server.isEmpty()) {
        // A remote server is reached by a UNC-like path: \\server:port\share\data.add
        while (path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        path = QStringLiteral("\\\\") + server + (port.isEmpty() ? QString() : QLatin1Char(':') + port) +
               QLatin1Char('\\') + path;
    }
    cs.set(QStringLiteral("DataDirectory"), path);
}

QString AdvantageDialect::limitedSelect(const QString& table, int rows) const
{
    return QStringLiteral("SELECT TOP %1 * FROM %2").arg(QString::number(rows), table);
}

QString AdvantageDialect::columnType(const FieldDef& f) const
{
    const bool sized = f.size > 0 && f.size < FieldDef::kUnlimited;
    switch (f.type) {
    case FieldType::Boolean:
        return QStringLiteral("LOGICAL");
    case FieldType::Shortint:
    case FieldType::Byte:
    case FieldType::Smallint:
        return QStringLiteral("SHORT");
    case FieldType::Word:
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::AutoInc:
        return QStringLiteral("AUTOINC");
    case FieldType::LongWord:
    case FieldType::Largeint:
        return QStringLiteral("LONG");
    case FieldType::Single:
    case FieldType::Float:
    case FieldType::Extended:
        return QStringLiteral("DOUBLE");
    case FieldType::Currency:
        return QStringLiteral("MONEY");
    case FieldType::BCD:
    case FieldType::FMTBcd:
        if (f.precision > 0 && f.precision <= 32)
            return QStringLiteral("NUMERIC(%1,%2)").arg(f.precision + 2).arg(f.scale);
        return QStringLiteral("NMEMO");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
    case FieldType::OraTimeStamp:
    case FieldType::TimeStampOffset:
        return QStringLiteral("TIMESTAMP");
    case FieldType::Guid:
        return QStringLiteral("GUID");
    case FieldType::FixedChar:
    case FieldType::FixedWideChar:
        return sized && f.size <= 65000 ? QStringLiteral("NCHAR(%1)").arg(f.size)
                                        : QStringLiteral("NMEMO");
    case FieldType::String:
    case FieldType::WideString:
        return sized && f.size <= 65000 ? QStringLiteral("NVARCHAR(%1)").arg(f.size)
                                        : QStringLiteral("NMEMO");
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return sized && f.size <= 65000 ? QStringLiteral("VARBINARY(%1)").arg(f.size)
                                        : QStringLiteral("BLOB");
    default:
        if (storageKindOf(f.type) == StorageKind::Bytes)
            return QStringLiteral("BLOB");
        return QStringLiteral("NMEMO");
    }
}

} // namespace db
