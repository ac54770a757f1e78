/*
 * Maps between driver ids and display names through one static catalogue, and builds a row-limited
 * SELECT per driver. Lookups compare ignoring case and walk the list in order, so the first match
 * wins. The catalogue is built once, on first use, and shared by every caller.
 */
#include "DriverCatalog.h"

#include "TreePath.h"
#include "db/DriverRegistry.h"

const QList<DriverEntry>& AllDrivers()
{
    static const QList<DriverEntry> drivers{
        {"Ora", "Oracle"},
        {"MySQL", "MySQL"},
        {"MSSQL", "MS SQL Server"},
        {"PG", "PostgreSQL"},
        {"Mongo", "MongoDB"},
        {"SQLite", "SQLite"},
        {"DB2", "IBM DB2"},
        {"Infx", "IBM Informix"},
        {"MSAcc", "MS Access"},
        {"TData", "Teradata"},
        {"ADS", "SAP Advantage DB Server"},
        {"ASA", "SAP SQL Anywhere"},
        {"FB", "Firebird"},
        {"IB", "InterBase"},
        {"IBLite", "IBLite"},
        {"Nexus", "NexusDB"},
        {"DS", "DataSnap"},
        {"TDBX", "TDBX"},
        {"ODBC", "ODBC"},
    };
    return drivers;
}

QString RDBMSNameToDriverID(const QString& name)
{
    for (const DriverEntry& d : AllDrivers())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d.id;
    // No display name matched, so the brackets are stripped: "[Foo]" and "[[Foo]]" both give
    // "Foo", and an unknown bare name comes back unchanged.
    qsizetype start = 0, end = name.size();
    while (start < end && name[start] == QLatin1Char('['))
        ++start;
    while (end > start && name[end - 1] == QLatin1Char(']'))
        --end;
    return name.mid(start, end - start);
}

QString DriverIDToRDBMSName(const QString& id)
{
    for (const DriverEntry& d : AllDrivers())
        if (d.id.compare(id, Qt::CaseInsensitive) == 0)
            return d.name;
    return {};
}

QString LimitedSelectText(const QString& driverId, const QString& schema, const QString& name, int rows)
{
    const auto is = [&](const char* id) { return driverId.compare(QLatin1String(id), Qt::CaseInsensitive) == 0; };
    const db::Dialect& dialect = db::DriverRegistry::dialectOf(driverId);
    // A collection has no schema in front of it.
    if (is("Mongo"))
        return dialect.limitedSelect(dialect.quoteIdentifier(name), rows);
    // A schema that is empty or equal to NoSchema() ignoring case is dropped, leaving the name
    // unqualified.
    const bool noSchema = schema.isEmpty() || schema.compare(NoSchema(), Qt::CaseInsensitive) == 0;
    const QString table = dialect.qualifiedNameText(noSchema ? QString() : schema, name);
    const QString n = QString::number(rows);
    // SQL Server and Access put the limit after SELECT; e.g. rows 100 gives "SELECT TOP 100 * FROM
    // " followed by the qualified name.
    if (is("MSSQL") || is("MSAcc"))
        return QStringLiteral("SELECT TOP %1 * FROM %2").arg(n, table);
    if (is("FB"))
        return QStringLiteral("SELECT FIRST %1 * FROM %2").arg(n, table);
    if (is("Ora"))
        return QStringLiteral("SELECT * FROM %1 WHERE ROWNUM <= %2;").arg(table, n);
    // The other kinds use their own dialect's row limit (LIMIT n where the kind has no other).
    return dialect.limitedSelect(table, rows);
}
