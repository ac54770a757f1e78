// PostgreSQL and MariaDB reached through an SSH tunnel: every scenario of the suite, with the
// tunnel-only users that the servers accept from the SSH server's network alone.
#include "ConformanceTarget.h"
#include "MySqlTestServer.h"
#include "PgTestServer.h"
#include "ServerTargets.h"
#include "SshTestServer.h"
#include "db/DriverRegistry.h"

namespace {

ConformanceTarget throughTunnel(ConformanceTarget t, const std::string& name,
                                std::function<db::ConnectionPtr()> make)
{
    t.name = name;
    t.mustRun = SshTestServer::mustRun();
    t.unavailable = [] { return SshTestServer::unavailable(); };
    t.make = std::move(make);
    // The tunnel's own failures; each kind of them has its case in SshTunnelTest.cpp.
    const QString driver = name == "PG_SSH" ? "PG" : "MySQL";
    t.failedOpens = [driver](const FailurePlaces& p) {
        const db::ConnectionParams base = driver == "PG" ? SshTestServer::pg() : SshTestServer::mysql();
        const auto with = [&](const db::ConnectionParams& more) { return SshTestServer::with(base, more); };
        return std::vector<FailedOpen>{
            {"wrong database password", driver, with({{"Password", "not-the-password"}}),
             driver == "PG" ? "password authentication failed" : "Access denied"},
            {"SSH key not accepted", driver, with({{"SSHKeyFile", SshTestServer::server().value("strangerkey")}}),
             "is not accepted"},
            {"nothing listens for SSH", driver, with({{"SSHHost", "127.0.0.1"}, {"SSHPort", QString::number(p.closedPort)}}),
             "Cannot reach the SSH server"},
            {"silent SSH server", driver, with({{"SSHHost", "127.0.0.1"}, {"SSHPort", QString::number(p.silentPort)}}),
             "[SSH]"},
        };
    };
    return t;
}

ConformanceRegistration pgSsh{throughTunnel(pgTarget(), "PG_SSH", [] {
    return db::DriverRegistry::create("PG", SshTestServer::pg()).value();
})};

ConformanceRegistration mySqlSsh{throughTunnel(mySqlTarget(), "MySQL_SSH", [] {
    return db::DriverRegistry::create("MySQL", SshTestServer::mysql()).value();
})};

} // namespace
