/*
 * Provides each test process with its own MariaDB database for driver tests. baseParams reads the
 * host, port and credentials of the "mariadb" test server entry. runAdmin uses those parameters
 * for the CREATE and DROP statements, which need no default database. connect creates the database
 * on its first call and marks a process-wide guard, and the guard's destructor drops the database
 * when the process ends. params adds the database name for normal connections.
 */
#include "MySqlTestServer.h"

#include <QCoreApplication>

#include <mutex>

#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// There is no Database key here, so statements can run before this process's database exists.
db::ConnectionParams baseParams()
{
    const TestServer s = testServer("mariadb");
    return {{"DriverID", "MySQL"},
            {"Server", s.host},
            {"Port", QString::number(s.port)},
            {"User_Name", s.user},
            {"Password", s.password}};
}

// Runs one statement on a new connection. If the open fails it returns quietly, and the exec
// result is ignored, so create and drop give no error to the caller.
void runAdmin(const QString& sql)
{
    auto c = db::DriverRegistry::create("MySQL", baseParams()).value();
    if (!c->open().ok())
        return;
    db::Query q(c.get());
    (void)q.exec(sql);
}

// The guard is a function-local static, so its destructor runs at process exit; created keeps a
// process that never connected from sending a DROP.
struct DatabaseGuard {
    bool created = false;
    ~DatabaseGuard()
    {
        if (created)
            runAdmin(QString("DROP DATABASE IF EXISTS %1").arg(MySqlTestServer::database()));
    }
};

DatabaseGuard& guard()
{
    static DatabaseGuard g;
    return g;
}

} // namespace

QString MySqlTestServer::unavailable()
{
    if (!testServer("mariadb").started)
        return "the MariaDB test server is not running";
    return {};
}

QString MySqlTestServer::database()
{
    // The process id keeps parallel test processes apart: pid 4321 gives skarvo_t4321.
    return QString("skarvo_t%1").arg(QCoreApplication::applicationPid());
}

db::ConnectionParams MySqlTestServer::params()
{
    db::ConnectionParams p = baseParams();
    p.setValue("Database", database());
    return p;
}

db::ConnectionPtr MySqlTestServer::connect()
{
    // call_once runs the CREATE once per process, even when several threads connect. created is
    // set whether or not the CREATE succeeded.
    static std::once_flag once;
    std::call_once(once, [] {
        runAdmin(QString("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4").arg(database()));
        guard().created = true;
    });
    return db::DriverRegistry::create("MySQL", params()).value();
}
