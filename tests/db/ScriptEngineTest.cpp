#include <gtest/gtest.h>

#include "TestEnv.h"

#include <future>

#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "db/ScriptEngine.h"
#include "PgTestServer.h"
#include "MySqlTestServer.h"

namespace {

TEST(ScriptEngine, EchoesRunsPrintsAndGoesOnAfterErrors)
{
    auto conn = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    ASSERT_OK(conn->open());
    db::ScriptEngine engine(conn.get());
    QStringList lines;
    engine.setOutput([&](const QString& l, db::ScriptEngine::Kind k) {
        lines << QString::number(int(k)) + "|" + l;
    });
    engine.options().maxStringWidth = 5;
    engine.options().pageSize = 2;
    const bool ok = engine.execute(
        "create table t (id integer, name text);\n"
        "insert into t values (1, 'abcdefghij'), (2, NULL), (3, 'c');\n"
        "select * from nope;\n"
        "select id, name from t order by id;");
    EXPECT_FALSE(ok);
    EXPECT_EQ(engine.errorCount(), 1);
    const QStringList expected{
        "0|create table t (id integer, name text)",
        "0|insert into t values (1, 'abcdefghij'), (2, NULL), (3, 'c')",
        "1|3 row(s) affected",
        "0|select * from nope",
        "3|Error at line 3: [SQLite] no such table: nope",
        "0|select id, name from t order by id",
        "2|id name",
        "2|-- ------",
        "2| 1 abcde",
        "2| 2 <NULL>",
        "2|id name",
        "2|-- ------",
        "2| 3 c",
        "1|3 row(s) returned",
    };
    EXPECT_EQ(lines, expected);
    const db::Result<> check = engine.validate("select 'x");
    ASSERT_FALSE(check.ok());
    EXPECT_EQ(check.message(), "Unterminated string literal starting at line 1");
    EXPECT_EQ(engine.statementCount(), 4);
}

TEST(ScriptEngine, AbortStopsTheRunningCommandAndTheRest)
{
    auto conn = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    ASSERT_OK(conn->open());
    db::ScriptEngine engine(conn.get());
    QStringList lines;
    std::atomic<bool> started{false};
    engine.setOutput([&](const QString& l, db::ScriptEngine::Kind) {
        lines << l;
        started = true;
    });
    auto run = std::async(std::launch::async, [&] {
        return engine.execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c;"
                              "select 'never'");
    });
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine.abort();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(run.get());
    EXPECT_TRUE(engine.aborted());
    EXPECT_TRUE(lines.contains("Script execution aborted"));
    EXPECT_FALSE(lines.contains("select 'never'"));
}

// A plain pg_dump's COPY blocks: the data lines go to the server, COPY ... TO STDOUT prints its
// rows, and a COPY that fails (no such table) skips its data without taking it for statements
// and is an error, not a stop.
TEST(ScriptEngine, CopyDataReachesPostgreSQL)
{
    SKARVO_REQUIRE_PG();
    db::ConnectionPtr conn = PgTestServer::connect();
    ASSERT_OK(conn->open());
    db::ScriptEngine engine(conn.get());
    QStringList lines;
    engine.setOutput([&](const QString& l, db::ScriptEngine::Kind k) { lines << QString::number(int(k)) + "|" + l; });
    const bool ok = engine.execute(
        "drop table if exists copy_t;\n"
        "create table copy_t (id int, name text);\n"
        "COPY copy_t (id, name) FROM stdin;\n"
        "1\tO'Brien; not a statement\n"
        "2\t\\N\n"
        "\\.\n"
        "COPY nope (id) FROM stdin;\n"
        "3\n"
        "\\.\n"
        "-- the line above ends the data\n"
        "copy (select id, name from copy_t order by id) to stdout;\n"
        "select count(*) as n from copy_t;");
    EXPECT_FALSE(ok);
    EXPECT_EQ(engine.errorCount(), 1);
    EXPECT_FALSE(engine.aborted());
    EXPECT_TRUE(lines.contains("1|2 row(s) affected")) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("2|1\tO'Brien; not a statement"));
    EXPECT_TRUE(lines.contains("2|2\t\\N"));
    const QString all = lines.join("\n");
    EXPECT_TRUE(all.contains("3|Error at line 7: [PG] ERROR: relation \"nope\" does not exist")) << all.toStdString();
    EXPECT_FALSE(all.contains("aborted"));
    EXPECT_EQ(lines.mid(lines.size() - 5), (QStringList{"0|select count(*) as n from copy_t", "2|n", "2|-", "2|2", "1|1 row(s) returned"}))
        << "the count after the failed COPY ran";
}

// A connection the server ends is the end of the run, not an error per remaining statement.
TEST(ScriptEngine, ALostConnectionEndsTheRun)
{
    SKARVO_REQUIRE_PG();
    db::ConnectionPtr conn = PgTestServer::connect();
    ASSERT_OK(conn->open());
    db::ScriptEngine engine(conn.get());
    QStringList lines;
    engine.setOutput([&](const QString& l, db::ScriptEngine::Kind) { lines << l; });
    EXPECT_FALSE(engine.execute("select 1;\nselect pg_terminate_backend(pg_backend_pid());\nselect 'after';\nselect 2;"));
    EXPECT_TRUE(engine.connectionLost());
    EXPECT_EQ(engine.statementCount(), 2);
    EXPECT_EQ(engine.endReason(), "The connection was lost at line 2; the script was stopped there");
    EXPECT_FALSE(lines.contains("select 'after'"));
}

} // namespace
