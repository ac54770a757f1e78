/*
 * Supplies the Advantage Database Server specifics that an ODBC connection needs: the pattern that
 * picks its installed driver, the DataDirectory entry of the connection string, a TOP-limited
 * preview query and the mapping from field types to column type names. addAddress folds Server,
 * Port and Database into one path, so a remote server and a local folder both go into the same
 * key.
 */
#include "AdvantageDialect.h"

#include "OdbcConnectionString.h"

namespace db {

QStringList AdvantageDialect::driverPatterns() const
{
    return {QStringLiteral("Advantage")};
}

// With no Server, the trimmed Database goes into DataDirectory unchanged. With Server "srv", Port
// "6262" and Database "/data/app.add", the leading slashes are stripped and the result is
// \\srv:6262\data/app.add. Slashes inside the path are kept, and an empty Port drops the ":6262"
// part.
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

const TypeNameTable& AdvantageDialect::typeNames() const
{
    using R = TypeNameRule;
    using F = FieldType;
    // A function-local static: it is built on the first call and the same table is returned by
    // reference to every caller.
    static const TypeNameTable names{
        {
            {{F::Boolean}, "LOGICAL"},
            {{F::Shortint, F::Byte, F::Smallint}, "SHORT"},
            {{F::Word, F::Integer}, "INTEGER"},
            {{F::AutoInc}, "AUTOINC"},
            {{F::LongWord, F::Largeint}, "LONG"},
            {{F::Single, F::Float, F::Extended}, "DOUBLE"},
            {{F::Currency}, "MONEY"},
            // The length given is the precision plus two.
            {{F::BCD, F::FMTBcd}, "NUMERIC(%1,%2)", R::Precision, 32, 0, 1, 2},
            {{F::BCD, F::FMTBcd}, "NMEMO"},
            {{F::Date}, "DATE"},
            {{F::Time}, "TIME"},
            {{F::DateTime, F::TimeStamp, F::OraTimeStamp, F::TimeStampOffset}, "TIMESTAMP"},
            {{F::Guid}, "GUID"},
            {{F::FixedChar, F::FixedWideChar}, "NCHAR(%1)", R::Sized, 65000},
            {{F::String, F::WideString}, "NVARCHAR(%1)", R::Sized, 65000},
            {{F::Bytes, F::VarBytes}, "VARBINARY(%1)", R::Sized, 65000},
        },
        QStringLiteral("NMEMO"), QStringLiteral("BLOB")};
    return names;
}

} // namespace db
