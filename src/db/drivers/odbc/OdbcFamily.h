#pragma once

#include <QString>

namespace db {

// The kind of database behind an ODBC connection: chosen by the driver id for the kinds reached
// through ODBC, and read from the driver (SQL_DBMS_NAME) for the generic "ODBC" driver.
enum class OdbcFamily {
    Other,
    SqlServer,
    Oracle,
    Db2,
    Informix,
    Access,
    Teradata,
    Anywhere,
    Advantage,
    PostgreSQL,
    MySql,
    Sqlite,
    Firebird,
};

// The family of a catalogue driver id ("MSSQL", "Ora", ...); Other for "ODBC" and unknown ids.
OdbcFamily odbcFamilyOfDriverId(const QString& driverId);
// The family of a DBMS name as ODBC drivers report it ("Microsoft SQL Server", "PostgreSQL",
// "MariaDB", "SQLite", "DB2/LINUXX8664", ...).
OdbcFamily odbcFamilyOfDbmsName(const QString& dbmsName);

} // namespace db
