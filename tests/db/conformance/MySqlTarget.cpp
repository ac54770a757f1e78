// The MySQL driver in the conformance suite, on the MariaDB test server of scripts/test-servers.
// Each test process works in a database of its own.
#include "ConformanceTarget.h"
#include "ServerTargets.h"
#include "MySqlTestServer.h"

namespace {

// The target comes from mySqlTarget(), which has external linkage, so code outside this file can
// build the same target.
ConformanceRegistration mysql{mySqlTarget()};

} // namespace

// Builds a fresh target on every call; mustRun is read from the test-server record at that moment.
ConformanceTarget mySqlTarget()
{
    ConformanceTarget t;
    t.name = "MySQL";
    t.mustRun = testServer("mariadb").started;
    t.unavailable = [] {
        return MySqlTestServer::unavailable();
    };
    t.make = [] {
        return MySqlTestServer::connect();
    };
    // Keeps one statement busy on the server for 30 seconds.
    t.longRunningSql = "SELECT SLEEP(30)";
    // Casting '12abc' to SIGNED returns 12 and leaves a truncation warning, whose text
    // expectedMessage matches.
    t.messageSql = "SELECT CAST('12abc' AS SIGNED) AS v";
    t.expectedMessage = "Truncated incorrect INTEGER value";
    t.tInt = "INT";
    t.tDecimal = "DECIMAL(10,2)";
    t.tFloat = "DOUBLE";
    t.tBlob = "LONGBLOB";
    t.tLongText = "LONGTEXT";
    t.tJson = "JSON";
    t.tReal = "FLOAT";
    t.beginSql = "START TRANSACTION";
    t.statementLog = true;
    // The (3) keeps milliseconds in timestamps.
    t.tTimestamp = "DATETIME(3)";
    t.expectedTypes = {{"id", db::FieldType::Integer},   {"i", db::FieldType::Largeint},
                       {"t", db::FieldType::WideString}, {"d", db::FieldType::FMTBcd},
                       {"f", db::FieldType::Float},      {"b", db::FieldType::Blob},
                       {"dt", db::FieldType::Date},      {"ts", db::FieldType::DateTime},
                       {"ok", db::FieldType::Boolean}};
    // The index comes before the foreign key, so that the server does not add one of its own.
    t.fixtureDdl = {
        "CREATE TABLE conf_customers (id INT PRIMARY KEY, name VARCHAR(50) NOT NULL, "
        "price DECIMAL(10,2)) ENGINE=InnoDB",
        "CREATE TABLE conf_orders (id INT PRIMARY KEY, customer_id INT NOT NULL, note TEXT, "
        "INDEX conf_ix_orders_customer (customer_id), CONSTRAINT conf_fk_orders_customer "
        "FOREIGN KEY (customer_id) REFERENCES conf_customers (id) ON DELETE CASCADE) ENGINE=InnoDB",
        "CREATE VIEW conf_v_orders AS SELECT o.id, c.name FROM conf_orders o "
        "JOIN conf_customers c ON c.id = o.customer_id",
    };
    // IF EXISTS lets every drop run whether or not a test made the object; the view goes first
    // because it reads two of the tables.
    t.cleanup = {"DROP VIEW IF EXISTS conf_v_orders",
                 "DROP TABLE IF EXISTS conf_orders, conf_customers, conf_values, conf_batch"};
    t.metaCatalog = MySqlTestServer::database();
    // The sequence table seq_1_to_20000000 yields 20,000,000 rows, each with a 100-character text,
    // about 2 GB of text in all.
    t.bigResultSql = "SELECT seq, REPEAT('x', 100) FROM seq_1_to_20000000";
    // 64 * 1024 * 1024 gives a 67,108,864-character text; UNHEX halves 16,777,216 hex digits into
    // an 8,388,608-byte blob.
    t.hugeValuesSql = "SELECT REPEAT('x', 64 * 1024 * 1024) AS t, UNHEX(REPEAT('ab', 8 * 1024 * 1024)) AS b";
    t.failedOpens = [](const FailurePlaces& p) {
        const TestServer s = testServer("mariadb");
        // Only server, port and password vary between cases; the user comes from the record s,
        // captured by reference, and no database is named.
        const auto params = [&](const QString& server, int port, const QString& password) {
            return db::ConnectionParams{{"Server", server},
                                        {"Port", QString::number(port)},
                                        {"User_Name", s.user},
                                        {"Password", password}};
        };
        // The .invalid top-level domain never resolves, so that case expects the message to name
        // the host it tried.
        return std::vector<FailedOpen>{
            {"wrong password", "MySQL", params(s.host, s.port, "not-the-password"), "Access denied"},
            {"unknown host", "MySQL", params("no-such-host.invalid", s.port, s.password),
             "no-such-host.invalid"},
            {"nothing listens", "MySQL", params("127.0.0.1", p.closedPort, s.password),
             "Can't connect"},
            {"silent server", "MySQL", params("127.0.0.1", p.silentPort, s.password),
             "Lost connection"},
        };
    };
    return t;
}
