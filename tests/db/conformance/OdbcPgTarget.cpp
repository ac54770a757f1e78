// The generic ODBC driver in the conformance suite, through the Debian PostgreSQL ODBC driver
// (psqlODBC) to the PostgreSQL test server, in this process's schema.
#include "ConformanceTarget.h"
#include "OdbcTestServer.h"
#include "PgTestServer.h"

namespace {

using Route = OdbcTestServer::Route;

// Invoked immediately, so the registration receives the filled target.
ConformanceRegistration odbcPg{[] {
    ConformanceTarget t;
    t.name = "ODBC_PG";
    t.mustRun = OdbcTestServer::started();
    t.unavailable = [] {
        // Checked when called, for the PostgreSQL route of the ODBC test server.
        return OdbcTestServer::unavailable(Route::PostgreSQL);
    };
    t.make = [] {
        return OdbcTestServer::connect(Route::PostgreSQL);
    };
    // psqlODBC runs a text as one batch and reports a failure for all of it.
    t.keepsResultsBeforeAnError = false;
    // pg_sleep keeps the statement busy on the server for 30 seconds.
    t.longRunningSql = "SELECT pg_sleep(30)";
    // Yields a 67,108,864-character text and, by decoding 16,777,216 hex digits, an 8,388,608-byte
    // bytea.
    t.hugeValuesSql = "SELECT repeat('x', 64 * 1024 * 1024) AS t, "
                      "decode(repeat('ab', 8 * 1024 * 1024), 'hex') AS b";
    // RAISE NOTICE puts 42 in place of %, so the notice reads "conformance notice 42", which
    // expectedMessage matches.
    t.messageSql = "DO $$ BEGIN RAISE NOTICE 'conformance notice %', 42; END $$";
    t.expectedMessage = "conformance notice 42";
    t.tBlob = "BYTEA";
    t.tJson = "JSON";
    t.expectedTypes = {{"id", db::FieldType::Integer},   {"i", db::FieldType::Largeint},
                       {"t", db::FieldType::WideString}, {"d", db::FieldType::FMTBcd},
                       {"f", db::FieldType::Float},      {"b", db::FieldType::Blob},
                       {"dt", db::FieldType::Date},      {"ts", db::FieldType::DateTime},
                       {"ok", db::FieldType::Boolean}};
    // Creation order follows dependencies: customers, then the orders that reference them, the
    // index on orders, and last the view over both.
    t.fixtureDdl = {
        "CREATE TABLE conf_customers (id INTEGER PRIMARY KEY, name VARCHAR(50) NOT NULL, "
        "price NUMERIC(10,2))",
        "CREATE TABLE conf_orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL "
        "REFERENCES conf_customers (id) ON DELETE CASCADE, note TEXT)",
        "CREATE INDEX conf_ix_orders_customer ON conf_orders (customer_id)",
        "CREATE VIEW conf_v_orders AS SELECT o.id, c.name FROM conf_orders o "
        "JOIN conf_customers c ON c.id = o.customer_id",
    };
    // PostgreSQL's DROP TABLE takes a list, so one statement removes all four tables, after the
    // view that depends on two of them.
    t.cleanup = {"DROP VIEW IF EXISTS conf_v_orders",
                 "DROP TABLE IF EXISTS conf_orders, conf_customers, conf_values, conf_batch"};
    // The catalog is the server's database; the schema is the one this process works in.
    t.metaCatalog = testServer("postgres").database;
    t.metaSchema = PgTestServer::schema();
    t.failedOpens = [](const FailurePlaces& p) {
        const TestServer s = testServer("postgres");
        // Server, port and password vary per case; the driver name, database and user stay fixed.
        const auto params = [&](const QString& server, int port, const QString& password) {
            return db::ConnectionParams{{"ODBCDriver", "PostgreSQL Unicode"},
                                        {"Server", server},
                                        {"Port", QString::number(port)},
                                        {"Database", s.database},
                                        {"User_Name", s.user},
                                        {"Password", password}};
        };
        // The closed port must be refused outright, while the silent port is expected to end in a
        // time-out.
        return std::vector<FailedOpen>{
            {"wrong password", "ODBC", params(s.host, s.port, "not-the-password"),
             "password authentication failed"},
            {"nothing listens", "ODBC", params("127.0.0.1", p.closedPort, s.password), "refused"},
            {"silent server", "ODBC", params("127.0.0.1", p.silentPort, s.password), "timeout"},
        };
    };
    return t;
}()};

} // namespace
