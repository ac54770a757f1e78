// The PostgreSQL driver in the conformance suite, on the test server of scripts/test-servers.
// Each test process works in a schema of its own, so test programs running side by side do not
// see each other's tables.
#include <QCoreApplication>

#include <mutex>

#include "ConformanceTarget.h"
#include "ServerTargets.h"
#include "PgTestServer.h"
#include "db/DriverRegistry.h"

namespace {

// Built by pgTarget(), which has external linkage, so code outside this file can reuse the same
// target.
ConformanceRegistration pg{pgTarget()};

} // namespace

// Returns a new target each call; mustRun is read from the test-server record when it runs.
ConformanceTarget pgTarget()
{
    ConformanceTarget t;
    t.name = "PG";
    t.mustRun = testServer("postgres").started;
    t.unavailable = [] {
        return PgTestServer::unavailable();
    };
    t.make = [] {
        return PgTestServer::connect();
    };
    // Keeps a statement busy on the server for 30 seconds.
    t.longRunningSql = "SELECT pg_sleep(30)";
    // The % in the notice text takes 42, giving the "conformance notice 42" that expectedMessage
    // matches.
    t.messageSql = "DO $$ BEGIN RAISE NOTICE 'conformance notice %', 42; END $$";
    t.expectedMessage = "conformance notice 42";
    t.tBlob = "BYTEA";
    t.tJson = "JSON";
    t.statementLog = true;
    t.expectedTypes = {{"id", db::FieldType::Integer},   {"i", db::FieldType::Largeint},
                       {"t", db::FieldType::WideString}, {"d", db::FieldType::FMTBcd},
                       {"f", db::FieldType::Float},      {"b", db::FieldType::Blob},
                       {"dt", db::FieldType::Date},      {"ts", db::FieldType::DateTime},
                       {"ok", db::FieldType::Boolean}};
    // Orders reference customers, so customers are created first; the index and then the view
    // follow the tables they use.
    t.fixtureDdl = {
        "CREATE TABLE conf_customers (id INTEGER PRIMARY KEY, name VARCHAR(50) NOT NULL, "
        "price NUMERIC(10,2))",
        "CREATE TABLE conf_orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL "
        "REFERENCES conf_customers (id) ON DELETE CASCADE, note TEXT)",
        "CREATE INDEX conf_ix_orders_customer ON conf_orders (customer_id)",
        "CREATE VIEW conf_v_orders AS SELECT o.id, c.name FROM conf_orders o "
        "JOIN conf_customers c ON c.id = o.customer_id",
    };
    // IF EXISTS lets cleanup run whatever a test left behind; the view goes first because it
    // depends on two of the tables.
    t.cleanup = {"DROP VIEW IF EXISTS conf_v_orders",
                 "DROP TABLE IF EXISTS conf_orders, conf_customers, conf_values, conf_batch"};
    // The catalog is the server's database, the schema the one this process works in.
    t.metaCatalog = testServer("postgres").database;
    t.metaSchema = PgTestServer::schema();
    // generate_series yields 20,000,000 rows, each with a 100-character text, about 2 GB of text.
    t.bigResultSql = "SELECT generate_series(1, 20000000) AS g, repeat('x', 100)";
    // 64 * 1024 * 1024 = 67,108,864 characters; decode turns 16,777,216 hex digits into 8,388,608
    // bytes.
    t.hugeValuesSql = "SELECT repeat('x', 64 * 1024 * 1024) AS t, "
                      "decode(repeat('ab', 8 * 1024 * 1024), 'hex') AS b";
    t.failedOpens = [](const FailurePlaces& p) {
        const TestServer s = testServer("postgres");
        // Only server, port and password change between cases; database and user come from the
        // record s.
        const auto params = [&](const QString& server, int port, const QString& password) {
            return db::ConnectionParams{{"Server", server},       {"Port", QString::number(port)},
                                        {"Database", s.database}, {"User_Name", s.user},
                                        {"Password", password}};
        };
        // The .invalid domain never resolves, so that case expects the host name in the message.
        return std::vector<FailedOpen>{
            {"wrong password", "PG", params(s.host, s.port, "not-the-password"),
             "password authentication failed"},
            {"unknown host", "PG", params("no-such-host.invalid", s.port, s.password),
             "no-such-host.invalid"},
            {"nothing listens", "PG", params("127.0.0.1", p.closedPort, s.password), "refused"},
            {"silent server", "PG", params("127.0.0.1", p.silentPort, s.password), "timeout"},
        };
    };
    return t;
}
