#pragma once

#include <QString>

#include "TestEnv.h"
#include "db/Connection.h"

// The OpenSSH server of scripts/test-servers: it runs in a network namespace of its own, and the
// PostgreSQL and MariaDB test servers accept their tunnel-only users from that namespace alone.
class SshTestServer {
public:
    // Empty when the SSH server and the database servers can be used, else why not.
    static QString unavailable();
    // Whether the servers were started for the run (a test that cannot use them must fail).
    static bool mustRun();
    static TestServer server() { return testServer("ssh"); }
    // The tunnel keys of a definition that logs in with the test user's key and trusts the
    // server's host key (its own known-hosts file).
    static db::ConnectionParams tunnel();
    // The PostgreSQL / MariaDB test database as the tunnel-only user, through the tunnel.
    static db::ConnectionParams pg();
    static db::ConnectionParams mysql();
    // `base` with every key of `more` set.
    static db::ConnectionParams with(db::ConnectionParams base, const db::ConnectionParams& more);
};

#define SKARVO_REQUIRE_SSH()                                                                       \
    do {                                                                                           \
        const QString why_ = SshTestServer::unavailable();                                         \
        if (!why_.isEmpty()) {                                                                     \
            if (SshTestServer::mustRun())                                                          \
                FAIL() << why_.toStdString();                                                      \
            GTEST_SKIP() << why_.toStdString() << "; start it with scripts/test-servers start";    \
        }                                                                                          \
    } while (0)
