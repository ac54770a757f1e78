/*
 * Adapts the ODBC layer to Informix. The constructor turns off several statements per execute, and
 * the driver is picked by the name "Informix". The connection string gets host, service, protocol,
 * instance name, database and delimited identifiers. Previews use SELECT FIRST, and a static table
 * maps field types to Informix column types.
 */
#include "InformixDialect.h"

#include "OdbcConnectionString.h"

namespace db {

InformixDialect::InformixDialect()
{
    // Set once at construction, so every instance runs one statement per execute.
    setMultipleStatements(false);
}

QStringList InformixDialect::driverPatterns() const
{
    return {QStringLiteral("Informix")};
}

void InformixDialect::addAddress(const ConnectionParams& p, const QString&, OdbcConnectionString& cs) const
{
    const QString server = p.value(QStringLiteral("Server")).trimmed();
    // HOST, SERVICE and PROTOCOL are added only together with a Server. An empty Port still sets
    // an empty SERVICE; without a Server, none of the three is set.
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

const TypeNameTable& InformixDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    // Two String/WideString rows with different upper bounds (255 and 32739). Which one serves a
    // given size is decided by the table's lookup.
    static const TypeNameTable names{
        {
            {{F::Boolean}, "BOOLEAN"},
            {{F::Shortint, F::Byte, F::Smallint}, "SMALLINT"},
            {{F::Word, F::Integer}, "INTEGER"},
            {{F::AutoInc}, "SERIAL"},
            {{F::LongWord, F::Largeint}, "BIGINT"},
            {{F::Single}, "SMALLFLOAT"},
            {{F::Float, F::Extended}, "FLOAT"},
            {{F::Currency}, "MONEY(19,4)"},
            {{F::BCD, F::FMTBcd}, "DECIMAL(%1,%2)", R::Precision, 32},
            {{F::BCD, F::FMTBcd}, "LVARCHAR(1000)"},
            {{F::Date}, "DATE"},
            {{F::Time}, "DATETIME HOUR TO FRACTION(3)"},
            {{F::DateTime, F::TimeStamp, F::OraTimeStamp, F::TimeStampOffset},
             "DATETIME YEAR TO FRACTION(3)"},
            {{F::Guid}, "CHAR(36)"},
            {{F::FixedChar, F::FixedWideChar}, "NCHAR(%1)", R::Sized, 32767},
            {{F::String, F::WideString}, "NVARCHAR(%1)", R::Sized, 255},
            {{F::String, F::WideString}, "LVARCHAR(%1)", R::Sized, 32739},
        },
        QStringLiteral("CLOB"), QStringLiteral("BLOB")};
    return names;
}

} // namespace db
