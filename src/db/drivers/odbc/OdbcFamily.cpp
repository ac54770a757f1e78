/*
 * Maps two kinds of names to an OdbcFamily. odbcFamilyOfDriverId() looks up a catalogue driver id
 * in a fixed table by exact match, ignoring case. odbcFamilyOfDbmsName() tests a DBMS name, as a
 * driver reports it, with prefix and substring checks in a fixed order.
 */
#include "OdbcFamily.h"

namespace db {

OdbcFamily odbcFamilyOfDriverId(const QString& driverId)
{
    // The match is exact apart from case: "mssql" matches and "MSSQL2" does not. Only these eight
    // ids give a family other than Other.
    static const struct {
        const char* id;
        OdbcFamily family;
    } ids[] = {
        {"MSSQL", OdbcFamily::SqlServer}, {"Ora", OdbcFamily::Oracle},
        {"DB2", OdbcFamily::Db2},         {"Infx", OdbcFamily::Informix},
        {"MSAcc", OdbcFamily::Access},    {"TData", OdbcFamily::Teradata},
        {"ASA", OdbcFamily::Anywhere},    {"ADS", OdbcFamily::Advantage},
    };
    for (const auto& i : ids)
        if (driverId.compare(QLatin1String(i.id), Qt::CaseInsensitive) == 0)
            return i.family;
    return OdbcFamily::Other;
}

OdbcFamily odbcFamilyOfDbmsName(const QString& dbmsName)
{
    // The name is trimmed and lowercased, and the first test that matches wins: "DB2/LINUXX8664"
    // becomes "db2/linuxx8664" and starts with "db2".
    const QString n = dbmsName.trimmed().toLower();
    if (n.contains(QLatin1String("sql server")))
        return OdbcFamily::SqlServer;
    if (n.startsWith(QLatin1String("oracle")))
        return OdbcFamily::Oracle;
    if (n.startsWith(QLatin1String("db2")))
        return OdbcFamily::Db2;
    if (n.contains(QLatin1String("informix")))
        return OdbcFamily::Informix;
    // "access" must be the whole name, so other names that merely contain the word do not count as
    // Access.
    if (n == QLatin1String("access") || n.contains(QLatin1String("ms access")) ||
        n.contains(QLatin1String("mdbtools")))
        return OdbcFamily::Access;
    if (n.contains(QLatin1String("teradata")))
        return OdbcFamily::Teradata;
    if (n.contains(QLatin1String("anywhere")))
        return OdbcFamily::Anywhere;
    if (n.contains(QLatin1String("advantage")))
        return OdbcFamily::Advantage;
    // PostgreSQL, MySQL, SQLite and Firebird come only from DBMS names; no driver id maps to them.
    if (n.startsWith(QLatin1String("postgres")))
        return OdbcFamily::PostgreSQL;
    if (n.startsWith(QLatin1String("mysql")) || n.startsWith(QLatin1String("mariadb")))
        return OdbcFamily::MySql;
    if (n.startsWith(QLatin1String("sqlite")))
        return OdbcFamily::Sqlite;
    if (n.contains(QLatin1String("firebird")) || n.contains(QLatin1String("interbase")))
        return OdbcFamily::Firebird;
    return OdbcFamily::Other;
}

} // namespace db
