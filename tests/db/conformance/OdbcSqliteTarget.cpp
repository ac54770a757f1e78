// The generic ODBC driver in the conformance suite, through the Debian SQLite ODBC driver to a
// fresh database file per process.
#include "ConformanceTarget.h"
#include "OdbcTestServer.h"

namespace {

using Route = OdbcTestServer::Route;

ConformanceRegistration odbcSqlite{[] {
    ConformanceTarget t;
    t.name = "ODBC_SQLite";
    t.mustRun = OdbcTestServer::started();
    t.unavailable = [] {
        return OdbcTestServer::unavailable(Route::Sqlite);
    };
    t.make = [] {
        return OdbcTestServer::connect(Route::Sqlite);
    };
    // The driver takes one statement per execute (and says so when given more).
    t.multiStatement = false;
    t.longRunningSql = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                       "SELECT count(*) FROM c";
    t.tFloat = "REAL";
    // Neither ODBC nor SQLite's SQL can tell that a statement began a transaction.
    t.beginSql.clear();
    t.tTimestamp = "DATETIME";
    t.expectedTypes = {{"id", db::FieldType::Integer},   {"i", db::FieldType::Largeint},
                       {"t", db::FieldType::WideString}, {"d", db::FieldType::FMTBcd},
                       {"f", db::FieldType::Float},      {"b", db::FieldType::Bytes},
                       {"dt", db::FieldType::Date},      {"ts", db::FieldType::DateTime},
                       {"ok", db::FieldType::Boolean}};
    t.fixtureDdl = {
        "CREATE TABLE conf_customers (id INTEGER PRIMARY KEY, name VARCHAR(50) NOT NULL, "
        "price NUMERIC(10,2))",
        "CREATE TABLE conf_orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL "
        "REFERENCES conf_customers (id) ON DELETE CASCADE, note TEXT)",
        "CREATE INDEX conf_ix_orders_customer ON conf_orders (customer_id)",
        "CREATE VIEW conf_v_orders AS SELECT o.id, c.name FROM conf_orders o "
        "JOIN conf_customers c ON c.id = o.customer_id",
    };
    t.cleanup = {"DROP VIEW IF EXISTS conf_v_orders", "DROP TABLE IF EXISTS conf_orders",
                 "DROP TABLE IF EXISTS conf_customers", "DROP TABLE IF EXISTS conf_values",
                 "DROP TABLE IF EXISTS conf_batch"};
    // Rows one step at a time (the driver otherwise reads the whole result when it executes).
    t.bigResultSql = "WITH RECURSIVE g(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM g "
                     "WHERE x < 50000000) SELECT x, 'some text' FROM g";
    t.bigResultParams = {{"ODBCAdvanced", "StepAPI=1"}};
    return t;
}()};

} // namespace
