// The SQLite driver in the conformance suite: a fresh database file per connection.
#include <QTemporaryDir>

#include "ConformanceTarget.h"
#include "TestEnv.h"
#include "db/DriverRegistry.h"

namespace {

// One temporary directory for the whole test run, created on the first call; QTemporaryDir removes
// it and its contents when the static is destroyed at exit. Every connection this target makes
// opens the same conformance.db path inside it.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The lambda is called at once during static initialization, and the finished target is handed to
// the registration object.
ConformanceRegistration sqlite{[] {
    ConformanceTarget t;
    t.name = "SQLite";
    // value() takes the created connection without checking the result. The CreateUTF8 open mode
    // is passed along with the file path.
    t.make = [] {
        return db::DriverRegistry::create(
            "SQLite", {{"Database", scratch().filePath("conformance.db")}, {"OpenMode", "CreateUTF8"}}).value();
    };
    // The recursive CTE has no stop condition, so counting its rows never finishes by itself; it
    // serves as the statement that keeps running.
    t.longRunningSql = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                       "SELECT count(*) FROM c";
    // A file database has no server to miss: its failures are files that are not there or are no
    // database.
    t.failedOpens = [](const FailurePlaces& p) {
        // A real file of 4096 'x' bytes: it exists and is not a folder, so the only failure left
        // to report is that its content is no database.
        const QString plain = writeFile(p.scratchDir + "/plain.db", QByteArray(4096, 'x'));
        return std::vector<FailedOpen>{
            {"missing file", "SQLite", {{"Database", p.scratchDir + "/gone.db"}}, "does not exist"},
            {"a folder", "SQLite", {{"Database", p.scratchDir}}, "is a directory"},
            {"not a database", "SQLite", {{"Database", plain}}, "file is not a database"},
        };
    };
    t.tFloat = "REAL";
    t.tTimestamp = "DATETIME";
    // The column types the suite expects to read back for its value table under this driver, one
    // per column name.
    t.expectedTypes = {{"id", db::FieldType::Largeint},  {"i", db::FieldType::Largeint},
                       {"t", db::FieldType::WideString}, {"d", db::FieldType::FMTBcd},
                       {"f", db::FieldType::Float},      {"b", db::FieldType::Blob},
                       {"dt", db::FieldType::Date},      {"ts", db::FieldType::DateTime},
                       {"ok", db::FieldType::Boolean}};
    // Customers are created before the orders that reference them, and the view last, after both
    // tables it joins.
    t.fixtureDdl = {
        "CREATE TABLE conf_customers (id INTEGER PRIMARY KEY, name VARCHAR(50) NOT NULL, "
        "price NUMERIC(10,2))",
        "CREATE TABLE conf_orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL "
        "REFERENCES conf_customers (id) ON DELETE CASCADE, note TEXT)",
        "CREATE INDEX conf_ix_orders_customer ON conf_orders (customer_id)",
        "CREATE VIEW conf_v_orders AS SELECT o.id, c.name FROM conf_orders o "
        "JOIN conf_customers c ON c.id = o.customer_id",
    };
    // Drops the view before the tables it reads, and orders before the customers their rows
    // reference.
    t.cleanup = {"DROP VIEW IF EXISTS conf_v_orders", "DROP TABLE IF EXISTS conf_orders",
                 "DROP TABLE IF EXISTS conf_customers", "DROP TABLE IF EXISTS conf_values",
                 "DROP TABLE IF EXISTS conf_batch"};
    t.metaCatalog = "MAIN";
    // Generates 50,000,000 rows of a number and a constant text, giving a result far larger than
    // any single fetch.
    t.bigResultSql = "WITH RECURSIVE g(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM g "
                     "WHERE x < 50000000) SELECT x, 'some text' FROM g";
    return t;
}()};

} // namespace
