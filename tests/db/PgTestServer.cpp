/*
 * Connects tests to the PostgreSQL test server inside a schema of their own. The first connect()
 * creates skarvo_t<pid> through a separate admin connection. A function-static guard drops that
 * schema with CASCADE when the process ends, but only if it was created. Admin statements ignore
 * failure, including a failed open.
 */
#include "PgTestServer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <mutex>

#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

db::ConnectionParams baseParams()
{
    const TestServer s = testServer("postgres");
    return {{"DriverID", "PG"},       {"Server", s.host},    {"Port", QString::number(s.port)},
            {"Database", s.database}, {"User_Name", s.user}, {"Password", s.password}};
}

void runAdmin(const QString& sql)
{
    auto c = db::DriverRegistry::create("PG", baseParams()).value();
    if (!c->open().ok())
        return;
    db::Query q(c.get());
    (void)q.exec(sql);
}

struct SchemaGuard {
    bool created = false;
    // Runs at static destruction after main returns, so the schema outlives every connection the
    // tests made.
    ~SchemaGuard()
    {
        if (created)
            runAdmin(QString("DROP SCHEMA IF EXISTS %1 CASCADE").arg(PgTestServer::schema()));
    }
};

SchemaGuard& guard()
{
    static SchemaGuard g;
    return g;
}

} // namespace

QString PgTestServer::unavailable()
{
    const TestServer s = testServer("postgres");
    if (!s.started)
        return "the PostgreSQL test server is not running";
    return {};
}

QString PgTestServer::schema()
{
    return QString("skarvo_t%1").arg(QCoreApplication::applicationPid());
}

db::ConnectionParams PgTestServer::params()
{
    db::ConnectionParams p = baseParams();
    p.setValue("options", QString("-c search_path=%1,public").arg(schema()));
    return p;
}

db::ConnectionPtr PgTestServer::connect()
{
    static std::once_flag once;
    // call_once makes any concurrent first callers wait until the schema exists before they get a
    // connection.
    std::call_once(once, [] {
        runAdmin(QString("CREATE SCHEMA IF NOT EXISTS %1").arg(schema()));
        guard().created = true;
    });
    return db::DriverRegistry::create("PG", params()).value();
}
