/*
 * Builds test connections through the ODBC data sources listed in the "odbc" test server entry.
 * useDataSources points ODBCINI at the entry's odbc.ini once per process. params picks the route's
 * data source and adds credentials, plus the PostgreSQL schema, MariaDB database or SQLite file.
 * connect first calls the native helpers, which prepare the schema and database, then creates the
 * "ODBC" connection.
 */
#include "OdbcTestServer.h"

#include <QTemporaryDir>

#include <mutex>

#include "MySqlTestServer.h"
#include "PgTestServer.h"
#include "db/DriverRegistry.h"

namespace {

// There is one temporary directory per process, so each run's SQLite file starts empty and goes
// when the directory is removed.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

bool OdbcTestServer::started()
{
    return testServer("odbc").started;
}

QString OdbcTestServer::unavailable(Route route)
{
    if (!started())
        return "the ODBC test data sources are not prepared";
    // PostgreSQL and MariaDB routes also need their native server and pass on its reason; SQLite
    // needs only the data sources.
    if (route == Route::PostgreSQL && !PgTestServer::unavailable().isEmpty())
        return PgTestServer::unavailable();
    if (route == Route::MariaDB && !MySqlTestServer::unavailable().isEmpty())
        return MySqlTestServer::unavailable();
    return {};
}

void OdbcTestServer::useDataSources()
{
    static std::once_flag once;
    // params calls this before building any route's parameters, so the variable is set before any
    // connection from these helpers is created.
    std::call_once(once, [] {
        qputenv("ODBCINI", testServer("odbc").value("odbcini").toLocal8Bit());
    });
}

QString OdbcTestServer::dataSource(Route route)
{
    const TestServer s = testServer("odbc");
    switch (route) {
    case Route::PostgreSQL:
        return s.value("pg_dsn");
    case Route::MariaDB:
        return s.value("mariadb_dsn");
    case Route::Sqlite:
        return s.value("sqlite_dsn");
    }
    // Reached only for a value outside the three routes.
    return {};
}

db::ConnectionParams OdbcTestServer::params(Route route)
{
    useDataSources();
    db::ConnectionParams p{{"DriverID", "ODBC"}, {"DataSource", dataSource(route)}};
    switch (route) {
    case Route::PostgreSQL: {
        const TestServer s = testServer("postgres");
        p.setValue("User_Name", s.user);
        p.setValue("Password", s.password);
        // psqlODBC runs ConnSettings after connecting: this process's schema comes first.
        p.setValue("ODBCAdvanced",
                   QString("ConnSettings={SET search_path TO %1, public}").arg(PgTestServer::schema()));
        break;
    }
    case Route::MariaDB: {
        const TestServer s = testServer("mariadb");
        p.setValue("User_Name", s.user);
        p.setValue("Password", s.password);
        p.setValue("Database", MySqlTestServer::database());
        break;
    }
    case Route::Sqlite:
        // For SQLite the Database parameter is the file path, inside this process's temporary
        // directory.
        p.setValue("Database", scratch().filePath("odbc.sqlite"));
        break;
    }
    return p;
}

db::ConnectionPtr OdbcTestServer::connect(Route route)
{
    // The native test servers' helpers create this process's schema and database.
    if (route == Route::PostgreSQL)
        PgTestServer::connect();
    if (route == Route::MariaDB)
        MySqlTestServer::connect();
    return db::DriverRegistry::create("ODBC", params(route)).value();
}
