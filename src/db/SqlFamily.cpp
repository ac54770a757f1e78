#include "SqlFamily.h"

#include "Connection.h"

namespace db {

SqlFamily sqlFamilyOfDriverId(const QString& driverId)
{
    static const struct {
        const char* id;
        SqlFamily family;
    } ids[] = {
        {"PG", SqlFamily::PostgreSQL}, {"MySQL", SqlFamily::MySQL},     {"SQLite", SqlFamily::SQLite},
        {"FB", SqlFamily::Firebird},   {"IB", SqlFamily::Firebird},     {"IBLite", SqlFamily::Firebird},
        {"MSSQL", SqlFamily::SqlServer}, {"Ora", SqlFamily::Oracle},
    };
    for (const auto& i : ids)
        if (driverId.compare(QLatin1String(i.id), Qt::CaseInsensitive) == 0)
            return i.family;
    return SqlFamily::Standard;
}

SqlFamily sqlFamilyOf(const Connection& connection)
{
    return connection.dialect().sqlFamily();
}

} // namespace db
