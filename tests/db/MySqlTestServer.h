#pragma once

#include <QString>

#include "TestEnv.h"
#include "db/Connection.h"

// The MariaDB test server for driver tests. Each test process gets a database of its own
// ("skarvo_t<pid>", its connections' default database, dropped when the process ends).
class MySqlTestServer {
public:
    // Empty when the server can be used, else why not.
    static QString unavailable();
    static QString database();
    static db::ConnectionParams params();
    // A new, closed connection (the database exists once this returns).
    static db::ConnectionPtr connect();
};

// Skips the current test when the server is not running (run by hand without the servers).
#define SKARVO_REQUIRE_MYSQL()                                                                     \
    do {                                                                                           \
        const QString why_ = MySqlTestServer::unavailable();                                       \
        if (!why_.isEmpty())                                                                       \
            GTEST_SKIP() << why_.toStdString() << "; start it with scripts/test-servers start";    \
    } while (0)
