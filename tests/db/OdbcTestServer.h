#pragma once

#include <QString>

#include "TestEnv.h"
#include "db/Connection.h"

// The ODBC data sources of scripts/test-servers: the Debian ODBC drivers of PostgreSQL, MariaDB
// and SQLite, reached through the generic "ODBC" driver. The private odbc.ini is made the user's
// data source file (ODBCINI) for the whole test process. PostgreSQL and MariaDB connections work
// in this process's schema or database of PgTestServer / MySqlTestServer; SQLite in a fresh file
// per process.
class OdbcTestServer {
public:
    enum class Route { PostgreSQL, MariaDB, Sqlite };

    // Empty when the route can be used, else why not.
    static QString unavailable(Route route);
    // Whether scripts/test-servers prepared the data sources (CI: a test that cannot run fails).
    static bool started();
    // Makes the test data sources visible to the driver manager (idempotent).
    static void useDataSources();
    static QString dataSource(Route route);
    // Parameters of a connection through the route's data source.
    static db::ConnectionParams params(Route route);
    // A new, closed "ODBC" connection (schema or database prepared once this returns).
    static db::ConnectionPtr connect(Route route);
};

// Skips the current test when the route is not available (run by hand without the servers).
#define SKARVO_REQUIRE_ODBC(route)                                                                 \
    do {                                                                                           \
        const QString why_ = OdbcTestServer::unavailable(route);                                   \
        if (!why_.isEmpty())                                                                       \
            GTEST_SKIP() << why_.toStdString() << "; start it with scripts/test-servers start";    \
    } while (0)
