#pragma once

#include <QString>

#include "TestEnv.h"
#include "db/Connection.h"

// The PostgreSQL test server for driver tests. Each test process gets a schema of its own
// ("skarvo_t<pid>", first on its search path, dropped when the process ends).
class PgTestServer {
public:
    // Empty when the server can be used, else why not.
    static QString unavailable();
    static QString schema();
    // Parameters of the test database with this process's schema on the search path.
    static db::ConnectionParams params();
    // A new, closed connection (the schema exists once this returns).
    static db::ConnectionPtr connect();
};

// Skips the current test when the server is not running (run by hand without the servers).
#define SKARVO_REQUIRE_PG()                                                                        \
    do {                                                                                           \
        const QString why_ = PgTestServer::unavailable();                                          \
        if (!why_.isEmpty())                                                                       \
            GTEST_SKIP() << why_.toStdString() << "; start it with scripts/test-servers start";    \
    } while (0)
