// The generic ODBC driver in the conformance suite, through the Debian MariaDB ODBC driver
// (MariaDB Connector/ODBC) to the MariaDB test server, in this process's database.
#include "ConformanceTarget.h"
#include "MySqlTestServer.h"
#include "OdbcTestServer.h"

namespace {

using Route = OdbcTestServer::Route;

// Called at once, so the registration holds the filled target.
ConformanceRegistration odbcMySql{[] {
    ConformanceTarget t;
    t.name = "ODBC_MySQL";
    // Read once at registration from the ODBC test-server state.
    t.mustRun = OdbcTestServer::started();
    t.unavailable = [] {
        return OdbcTestServer::unavailable(Route::MariaDB);
    };
    t.make = [] {
        return OdbcTestServer::connect(Route::MariaDB);
    };
    // The driver reports a failing batch as a whole, passes no warnings on, and reports BOOLEAN
    // (TINYINT(1)) as any TINYINT.
    t.keepsResultsBeforeAnError = false;
    t.longRunningSql = "SELECT SLEEP(30)";
    // Yields 67,108,864 characters of text and an 8,388,608-byte blob, which UNHEX makes from
    // 16,777,216 hex digits.
    t.hugeValuesSql = "SELECT REPEAT('x', 64 * 1024 * 1024) AS t, UNHEX(REPEAT('ab', 8 * 1024 * 1024)) AS b";
    t.tInt = "INT";
    t.tDecimal = "DECIMAL(10,2)";
    t.tFloat = "DOUBLE";
    t.tBlob = "LONGBLOB";
    t.tLongText = "LONGTEXT";
    t.tJson = "JSON";
    t.tReal = "FLOAT";
    t.beginSql = "START TRANSACTION";
    // DATETIME(3) keeps milliseconds in timestamps.
    t.tTimestamp = "DATETIME(3)";
    t.expectedTypes = {{"id", db::FieldType::Integer},   {"i", db::FieldType::Largeint},
                       {"t", db::FieldType::WideString}, {"d", db::FieldType::FMTBcd},
                       {"f", db::FieldType::Float},      {"b", db::FieldType::Blob},
                       {"dt", db::FieldType::Date},      {"ts", db::FieldType::DateTime},
                       {"ok", db::FieldType::Shortint}};
    // The index is declared inline ahead of the constraint, so the foreign key uses this named
    // index rather than one the server adds.
    t.fixtureDdl = {
        "CREATE TABLE conf_customers (id INT PRIMARY KEY, name VARCHAR(50) NOT NULL, "
        "price DECIMAL(10,2)) ENGINE=InnoDB",
        "CREATE TABLE conf_orders (id INT PRIMARY KEY, customer_id INT NOT NULL, note TEXT, "
        "INDEX conf_ix_orders_customer (customer_id), CONSTRAINT conf_fk_orders_customer "
        "FOREIGN KEY (customer_id) REFERENCES conf_customers (id) ON DELETE CASCADE) ENGINE=InnoDB",
        "CREATE VIEW conf_v_orders AS SELECT o.id, c.name FROM conf_orders o "
        "JOIN conf_customers c ON c.id = o.customer_id",
    };
    // IF EXISTS lets cleanup run over whatever objects exist; the view is dropped first as it
    // reads two of the tables.
    t.cleanup = {"DROP VIEW IF EXISTS conf_v_orders",
                 "DROP TABLE IF EXISTS conf_orders, conf_customers, conf_values, conf_batch"};
    // The catalog is the same per-process database the MySQL test server hands out.
    t.metaCatalog = MySqlTestServer::database();
    t.failedOpens = [](const FailurePlaces& p) {
        const TestServer s = testServer("mariadb");
        // Unlike the direct MySQL target, these parameters also name the installed ODBC driver and
        // the database.
        const auto params = [&](const QString& server, int port, const QString& password) {
            return db::ConnectionParams{{"ODBCDriver", "MariaDB Unicode"},
                                        {"Server", server},
                                        {"Port", QString::number(port)},
                                        {"Database", MySqlTestServer::database()},
                                        {"User_Name", s.user},
                                        {"Password", password}};
        };
        // Each case names "ODBC", not this target's name ODBC_MySQL, and there is no unknown-host
        // case here.
        return std::vector<FailedOpen>{
            {"wrong password", "ODBC", params(s.host, s.port, "not-the-password"), "Access denied"},
            {"nothing listens", "ODBC", params("127.0.0.1", p.closedPort, s.password), "Can't connect"},
            // The driver does not keep the login time-out; the connection's own guard ends the wait.
            {"silent server", "ODBC", params("127.0.0.1", p.silentPort, s.password), "did not answer"},
        };
    };
    return t;
}()};

} // namespace
