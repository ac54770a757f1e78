#pragma once

#include "BenchServer.h"
#include "db/DriverRegistry.h"

// A connection to the PostgreSQL test server, opened; an open that failed shows in the first
// statement run on it.
inline db::ConnectionPtr openBenchPg()
{
    const BenchServer s = benchServer(QStringLiteral("postgres"));
    auto c = db::DriverRegistry::create("PG", {{"Server", s.host},
                                               {"Port", QString::number(s.port)},
                                               {"User_Name", s.user},
                                               {"Password", s.password},
                                               {"Database", s.database}})
                 .value();
    (void)c->open();
    return c;
}
