/*
 * Builds connection parameters for tests that reach the PostgreSQL and MariaDB test servers
 * through the SSH test server. tunnel() turns the SSH server's recorded values into tunnel keys,
 * and pg() and mysql() layer those over each database's own parameters, then replace the address,
 * port and login with the tunnel-only ones. Later layers win because with() overwrites existing
 * keys.
 */
#include "SshTestServer.h"

#include "MySqlTestServer.h"
#include "PgTestServer.h"

QString SshTestServer::unavailable()
{
    // Checked in order: the SSH server, then PostgreSQL, then MariaDB; the first reason found is
    // returned.
    if (!server().started)
        return "the SSH test server is not running";
    if (!PgTestServer::unavailable().isEmpty())
        return PgTestServer::unavailable();
    return MySqlTestServer::unavailable();
}

bool SshTestServer::mustRun()
{
    // Decided by whether the postgres test server was started, not the SSH one.
    return testServer("postgres").started;
}

db::ConnectionParams SshTestServer::with(db::ConnectionParams base, const db::ConnectionParams& more)
{
    for (const auto& [k, v] : more.items())
        base.setValue(k, v);
    return base;
}

db::ConnectionParams SshTestServer::tunnel()
{
    const TestServer s = server();
    return {{"SSHTunnel", "True"},
            {"SSHHost", s.host},
            {"SSHPort", QString::number(s.port)},
            {"SSHUser", s.user},
            {"SSHAuth", "KeyFile"},
            {"SSHKeyFile", s.value("userkey")},
            {"SSHKnownHosts", s.value("knownhosts")},
            {"SSHKeepAlive", "5"}};
}

db::ConnectionParams SshTestServer::pg()
{
    (void)PgTestServer::connect(); // the process's schema exists

    const TestServer s = server();
    return with(with(PgTestServer::params(), tunnel()), {{"Server", s.value("dbhost")},
                                                         {"Port", s.value("pgport")},
                                                         {"User_Name", s.value("tunneluser")},
                                                         {"Password", s.value("tunnelpassword")}});
}

db::ConnectionParams SshTestServer::mysql()
{
    (void)MySqlTestServer::connect(); // the process's database exists

    const TestServer s = server();
    return with(with(MySqlTestServer::params(), tunnel()), {{"Server", s.value("dbhost")},
                                                            {"Port", s.value("myport")},
                                                            {"User_Name", s.value("tunneluser")},
                                                            {"Password", s.value("tunnelpassword")}});
}
