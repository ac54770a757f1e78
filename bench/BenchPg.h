#pragma once

#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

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

// psql's arguments for the test server: quiet, without the user's psqlrc.
inline QStringList benchPsqlArgs()
{
    const BenchServer s = benchServer(QStringLiteral("postgres"));
    return {"-X", "-h", s.host, "-p", QString::number(s.port), "-U", s.user, "-d", s.database, "-q"};
}

// The environment for the command-line tools: this one with the test server's password.
inline QProcessEnvironment benchPgEnvironment()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("PGPASSWORD"), benchServer(QStringLiteral("postgres")).password);
    return e;
}

// A scratch folder for a benchmark's files, removed when the process ends.
inline QTemporaryDir& benchWorkDir()
{
    static QTemporaryDir dir;
    return dir;
}
