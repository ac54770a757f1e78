#pragma once

#include <QString>
#include <QStringList>

namespace db {

// The process's ODBC environment (one driver-manager handle, ODBC 3 behaviour), allocated on
// first use and kept until the process ends. Thread-safe.
class OdbcEnvironment {
public:
    // The SQLHENV, null when the driver manager cannot give one.
    static void* handle();
    // Names of the installed ODBC drivers (odbcinst.ini), in the driver manager's order.
    static QStringList installedDrivers();
    // Names of the defined data sources (user and system).
    static QStringList dataSources();
    // The driver manager's version ("03.52.0000" style as it reports it), empty when unknown.
    static QString driverManagerVersion();
};

} // namespace db
