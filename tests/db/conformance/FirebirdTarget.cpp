// The Firebird driver in the conformance suite: an embedded database (a file opened in the test
// process, no server), created fresh for each process.
#include "ConformanceTarget.h"
#include "FbTestServer.h"
#include "TestEnv.h"
#include "db/DriverRegistry.h"

namespace {

// The trailing () calls this lambda at once, so the registration object receives a complete target
// when this file's namespace-scope objects are initialized.
ConformanceRegistration firebird{[] {
    ConformanceTarget t;
    t.name = "FB";
    t.mustRun = FbTestServer::started();
    t.unavailable = [] {
        return FbTestServer::embeddedUnavailable();
    };
    t.make = [] {
        // Each call asks the registry for a new "FB" connection with the embedded parameters;
        // value() unwraps the result without a check of its own here.
        return db::DriverRegistry::create("FB", FbTestServer::embeddedParams()).value();
    };
    // Constants are selected from a table; INSERT takes one row per VALUES; Firebird has no
    // messages of the server.
    t.fromDual = " FROM RDB$DATABASE";
    t.tLongText = "BLOB SUB_TYPE TEXT";
    t.tReal = "FLOAT";
    t.beginSql = "SET TRANSACTION";
    t.multiRowValues = false;
    // Four copies of one table joined with no condition give n^4 rows to count; with n = 300 that
    // is 8.1 billion.
    t.longRunningSql = "SELECT COUNT(*) FROM RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d";
    t.expectedTypes = {{"id", db::FieldType::Integer},   {"i", db::FieldType::Largeint},
                       {"t", db::FieldType::WideString}, {"d", db::FieldType::FMTBcd},
                       {"f", db::FieldType::Float},      {"b", db::FieldType::Blob},
                       {"dt", db::FieldType::Date},      {"ts", db::FieldType::DateTime},
                       {"ok", db::FieldType::Boolean}};
    // Order matters: conf_orders references conf_customers, the index needs conf_orders, and the
    // view reads both.
    t.fixtureDdl = {
        "CREATE TABLE conf_customers (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(50) NOT NULL, "
        "price NUMERIC(10,2))",
        "CREATE TABLE conf_orders (id INTEGER NOT NULL PRIMARY KEY, customer_id INTEGER NOT NULL "
        "REFERENCES conf_customers (id) ON DELETE CASCADE, note BLOB SUB_TYPE TEXT)",
        "CREATE INDEX conf_ix_orders_customer ON conf_orders (customer_id)",
        "CREATE VIEW conf_v_orders AS SELECT o.id, c.name FROM conf_orders o "
        "JOIN conf_customers c ON c.id = o.customer_id",
    };
    // Drops run in reverse of creation, the view and the referencing table first; conf_values and
    // conf_batch are not made by fixtureDdl.
    t.cleanup = {"DROP VIEW conf_v_orders", "DROP TABLE conf_orders", "DROP TABLE conf_customers",
                 "DROP TABLE conf_values", "DROP TABLE conf_batch"};
    // Firebird stores unquoted identifiers in upper case, so a lookup of conf_orders must ask for
    // CONF_ORDERS.
    t.objectName = [](const QString& n) { return n.toUpper(); };
    t.failedOpens = [](const FailurePlaces& p) {
        // 8192 bytes of 'x' give a file that exists but is no database; writeFile returns its path
        // for the first case.
        const QString notDatabase = writeFile(p.scratchDir + "/notes.fdb", QByteArray(8192, 'x'));
        std::vector<FailedOpen> cases{
            {"not a database", "FB", {{"Database", notDatabase}}, "not a valid database"},
            {"no such file", "FB", {{"Database", p.scratchDir + "/missing.fdb"}}, "No such file"},
            {"nothing listens", "FB",
             {{"Server", "127.0.0.1"}, {"Port", QString::number(p.closedPort)}, {"Database", "x.fdb"}},
             "Failed to establish a connection"},
            {"silent server", "FB",
             {{"Server", "127.0.0.1"}, {"Port", QString::number(p.silentPort)}, {"Database", "x.fdb"}},
             ""},
        };
        // Only the wrong-password case needs a running server, so it is added just when
        // serverUnavailable() returns an empty text.
        if (FbTestServer::serverUnavailable().isEmpty()) {
            const TestServer s = testServer("firebird");
            cases.push_back({"wrong password", "FB",
                             {{"Server", s.host},
                              {"Port", QString::number(s.port)},
                              {"Database", s.database},
                              {"Password", "wrong"}},
                             "password"});
        }
        return cases;
    };
    return t;
}()};

} // namespace
