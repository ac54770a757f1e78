#pragma once

#include <QString>

#include "TestEnv.h"
#include "db/Connection.h"

// Firebird for driver tests: embedded databases (files opened in this process, no server) and the
// throwaway server of scripts/test-servers. An embedded database file is used by one process at
// a time, so each test process works on files of its own: a scratch database created on first
// use, and copies of the example database.
class FbTestServer {
public:
    // Empty when embedded Firebird can be used here, else why not.
    static QString embeddedUnavailable();
    // Empty when the test server runs, else why not.
    static QString serverUnavailable();
    // Whether scripts/test-servers prepared Firebird (CI: a test that cannot run fails).
    static bool started();

    // Parameters of this process's embedded scratch database (created by the first open).
    static db::ConnectionParams embeddedParams(const QString& driverId = "FB");
    // A fresh copy of the example database (employee.fdb) for embedded use; empty on failure.
    static QString exampleCopy();
    // Parameters of the server's scratch database or example database.
    static db::ConnectionParams serverParams(bool example = false);
};

#define SKARVO_REQUIRE_FB_EMBEDDED()                                                               \
    do {                                                                                           \
        const QString why_ = FbTestServer::embeddedUnavailable();                                  \
        if (!why_.isEmpty())                                                                       \
            GTEST_SKIP() << why_.toStdString() << "; prepare it with scripts/test-servers start";  \
    } while (0)

#define SKARVO_REQUIRE_FB_SERVER()                                                                 \
    do {                                                                                           \
        const QString why_ = FbTestServer::serverUnavailable();                                    \
        if (!why_.isEmpty())                                                                       \
            GTEST_SKIP() << why_.toStdString() << "; start it with scripts/test-servers start";    \
    } while (0)
