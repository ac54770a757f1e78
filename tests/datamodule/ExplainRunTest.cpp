// Plans asked of the real servers: Explain and Explain Analyze on PostgreSQL, MariaDB and SQLite;
// an analysed statement that changes data leaves nothing behind, as the servers' own clients see.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MySqlTestServer.h"
#include "PgTestServer.h"
#include "TestEnv.h"
#include "datamodule/ExplainRun.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// One server under test: the driver id handed to ExplainRun::run, a function giving why the server
// cannot be used (empty when it can), and one that opens a new connection to it.
struct Server {
    const char* name;
    QString driver;
    std::function<QString()> unavailable;
    std::function<db::ConnectionPtr()> connect;
    // The count of rows with v = 1 in table explain_t, read by the server's own client.
    std::function<QString()> clientCount;
};

// Runs an outside client with the given variables added over the inherited environment and returns
// its trimmed standard output; it waits at most 30 seconds, so a client that hangs or cannot start
// yields an empty or partial string and the comparison that uses it fails instead of blocking.
QString runClient(const QString& program, const QStringList& args, const QMap<QString, QString>& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// One temporary directory for the whole process, made on first call, so the SQLite connection and
// the sqlite3 client both open the same explain.db file.
QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// SQLite needs no server, so its unavailable function returns an empty string and it is never
// skipped; psql gets the password through PGPASSWORD, the mariadb client as "-p" joined to it.
const Server kServers[] = {
    {"PostgreSQL", "PG", [] { return PgTestServer::unavailable(); }, [] { return PgTestServer::connect(); },
     [] {
         const TestServer s = testServer("postgres");
         return runClient("psql", {"-X", "-A", "-t", "-h", s.host, "-p", QString::number(s.port), "-U", s.user, "-d",
                                   s.database, "-c",
                                   QString("SELECT count(*) FROM %1.explain_t WHERE v = 1").arg(PgTestServer::schema())},
                          {{"PGPASSWORD", s.password}});
     }},
    {"MariaDB", "MySQL", [] { return MySqlTestServer::unavailable(); }, [] { return MySqlTestServer::connect(); },
     [] {
         const TestServer s = testServer("mariadb");
         return runClient("mariadb", {"--no-defaults", "-h", s.host, "-P", QString::number(s.port), "-u", s.user,
                                      "-p" + s.password, "-N", "-B", "-e",
                                      QString("SELECT count(*) FROM %1.explain_t WHERE v = 1").arg(MySqlTestServer::database())});
     }},
    {"SQLite", "SQLite", [] { return QString(); },
     [] { return db::DriverRegistry::create(
                              "SQLite", {{"Database", scratch().filePath("explain.db")}, {"OpenMode", "CreateUTF8"}})
                          .value(); },
     [] { return runClient("sqlite3", {scratch().filePath("explain.db"), "SELECT count(*) FROM explain_t WHERE v = 1"}); }},
};

// Skips the current test when the server is unavailable, but fails it instead once the PostgreSQL
// test server reports it was started; both FAIL and GTEST_SKIP return from the test function, so
// inside the server loops an unavailable server ends the whole test, not just its iteration.
#define REQUIRE_SERVER(s)                                                                          \
    do {                                                                                           \
        const QString why_ = (s).unavailable();                                                    \
        if (!why_.isEmpty()) {                                                                     \
            if (testServer("postgres").started)                                                    \
                FAIL() << why_.toStdString();                                                      \
            GTEST_SKIP() << why_.toStdString();                                                    \
        }                                                                                          \
    } while (0)

// A fatal failure inside this helper returns only from the helper; the calling test goes on with
// its next statement.
void exec(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    ASSERT_OK(q.exec(sql)) << sql.toStdString();
}

// For each server, builds two small tables with an index and runs five query shapes (filter, join,
// grouping with order, common table expression, IN subquery) with and without analyze; every run
// must give plan nodes and raw text.
TEST(ExplainRun, PlansOfTheServersForATableOfQueries)
{
    for (const Server& s : kServers) {
        SCOPED_TRACE(s.name);
        REQUIRE_SERVER(s);
        auto c = s.connect();
        ASSERT_OK(c->open());
        // Dropping both tables first lets a rerun start from the same three rows in each.
        exec(*c, "DROP TABLE IF EXISTS explain_o");
        exec(*c, "DROP TABLE IF EXISTS explain_t");
        exec(*c, "CREATE TABLE explain_t (id INTEGER PRIMARY KEY, v INTEGER, name VARCHAR(20))");
        exec(*c, "CREATE TABLE explain_o (id INTEGER PRIMARY KEY, t_id INTEGER, qty INTEGER)");
        exec(*c, "CREATE INDEX explain_ix ON explain_o (t_id)");
        exec(*c, "INSERT INTO explain_t VALUES (1, 1, 'a'), (2, 1, 'b'), (3, 2, 'c')");
        exec(*c, "INSERT INTO explain_o VALUES (1, 1, 5), (2, 1, 7), (3, 3, 1)");
        const char* const queries[] = {
            "SELECT * FROM explain_t WHERE v = 1",
            "SELECT t.name, o.qty FROM explain_t t JOIN explain_o o ON o.t_id = t.id",
            "SELECT t_id, sum(qty) FROM explain_o GROUP BY t_id ORDER BY 2 DESC",
            "WITH s AS (SELECT t_id, count(*) AS n FROM explain_o GROUP BY t_id) SELECT * FROM s WHERE n > 1",
            "SELECT * FROM explain_t WHERE id IN (SELECT t_id FROM explain_o WHERE qty > 4)",
        };
        for (const char* sql : queries)
            for (const bool analyze : {false, true}) {
                const db::Result<ExplainRun> run = ExplainRun::run(*c, s.driver, sql, analyze);
                ASSERT_OK(run) << sql;
                EXPECT_FALSE(run.value().plan.nodes.isEmpty()) << sql;
                // SQLite gives no run-time figures, so its plan is never marked analyzed: analyze
                // true on SQLite expects false, on PG or MySQL expects true.
                EXPECT_EQ(run.value().plan.analyzed, analyze && s.driver != "SQLite") << sql;
                EXPECT_FALSE(run.value().plan.raw.isEmpty());
            }
        c->close();
    }
}

// Only PostgreSQL and MariaDB run here, since only they carry out an analysed statement.
TEST(ExplainRun, AnalyzedChangesAreRolledBackAndTheUsersTransactionStaysOpen)
{
    for (const Server& s : kServers) {
        if (s.driver == "SQLite")
            continue; // it gives no run-time figures, so nothing runs
        SCOPED_TRACE(s.name);
        REQUIRE_SERVER(s);
        auto c = s.connect();
        ASSERT_OK(c->open());
        exec(*c, "DROP TABLE IF EXISTS explain_t");
        exec(*c, "CREATE TABLE explain_t (id INTEGER PRIMARY KEY, v INTEGER, name VARCHAR(20))");
        exec(*c, "INSERT INTO explain_t VALUES (1, 1, 'a'), (2, 1, 'b'), (3, 2, 'c')");

        // Kept, this UPDATE would set all three rows to v = 1; the server's own client must still
        // count 2 (ids 1 and 2), and the note must say the change was rolled back.
        const db::Result<ExplainRun> run = ExplainRun::run(*c, s.driver, "UPDATE explain_t SET v = 1", true);
        ASSERT_OK(run);
        EXPECT_TRUE(run.value().plan.analyzed);
        EXPECT_TRUE(run.value().note.contains("rolled back")) << run.value().note.toStdString();
        EXPECT_EQ(s.clientCount(), "2") << "the update was not kept";

        // Inside the user's own transaction: the user's change stays, and so does the transaction.
        exec(*c, s.driver == "PG" ? "BEGIN" : "START TRANSACTION");
        exec(*c, "UPDATE explain_t SET v = 1 WHERE id = 3");
        // Analysing DELETE inside the user's transaction must undo only its own effect: the
        // session stays in a transaction and still sees three rows with v = 1, namely 1, 2 and the
        // updated 3.
        ASSERT_OK(ExplainRun::run(*c, s.driver, "DELETE FROM explain_t", true));
        EXPECT_TRUE(c->sessionInTransaction());
        db::Query q(c.get());
        ASSERT_OK(q.exec("SELECT count(*) FROM explain_t WHERE v = 1"));
        EXPECT_EQ(q.table()->textValue(0, 0), "3") << "the user's update is still there";
        // The outside client still counts 2 because the user's update is uncommitted; the ROLLBACK
        // below then restores the table for the next server.
        EXPECT_EQ(s.clientCount(), "2") << "and not committed";
        exec(*c, "ROLLBACK");
        c->close();
    }
}

// The driver id, not the connection, decides here: "FB" fails with a message naming the supported
// kinds, SQLite with analyze succeeds but notes the missing figures, and a query on a missing
// table fails.
TEST(ExplainRun, KindsWithoutAReadablePlanSaySo)
{
    auto c = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    ASSERT_OK(c->open());
    const db::Result<ExplainRun> other = ExplainRun::run(*c, "FB", "SELECT 1", false);
    ASSERT_FALSE(other.ok());
    EXPECT_TRUE(other.message().contains("PostgreSQL, MySQL/MariaDB and SQLite")) << other.message().toStdString();
    const db::Result<ExplainRun> lite = ExplainRun::run(*c, "SQLite", "SELECT 1", true);
    ASSERT_OK(lite);
    EXPECT_TRUE(lite.value().note.contains("no run-time figures"));
    EXPECT_FALSE(ExplainRun::run(*c, "SQLite", "SELECT * FROM nowhere", false).ok());
}

} // namespace
