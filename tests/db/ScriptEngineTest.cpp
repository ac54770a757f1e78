/*
 * Runs multi-statement scripts through the script engine and checks the transcript sent to its
 * output callback, often with the Kind number in front of each line. The tests cover echoing,
 * paged and width-limited result tables, errors the run goes on past, and abort from another
 * thread. They also cover PostgreSQL sessions: COPY data blocks, literal parsing after
 * standard_conforming_strings changes, and a lost connection. The last test sends one script with
 * bytes that are not UTF-8 to SQLite and to each other test server that is running.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"

#include <functional>
#include <future>

#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "db/ScriptEngine.h"
#include "PgTestServer.h"
#include "MySqlTestServer.h"
#include "OdbcTestServer.h"
#include "text/TextCodec.h"

namespace {

TEST(ScriptEngine, EchoesRunsPrintsAndGoesOnAfterErrors)
{
    auto conn = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
    ASSERT_OK(conn->open());
    db::ScriptEngine engine(conn.get());
    QStringList lines;
    // Prefixing the Kind number shows the output kinds: 0 for echoed statements, 1 for counts, 2
    // for result lines and 3 for errors, as the expected list bears out.
    engine.setOutput([&](const QString& l, db::ScriptEngine::Kind k) {
        lines << QString::number(int(k)) + "|" + l;
    });
    // Width 5 cuts 'abcdefghij' to 'abcde', and page size 2 repeats the header after the first two
    // rows.
    engine.options().maxStringWidth = 5;
    engine.options().pageSize = 2;
    const bool ok = engine.execute(
        "create table t (id integer, name text);\n"
        "insert into t values (1, 'abcdefghij'), (2, NULL), (3, 'c');\n"
        "select * from nope;\n"
        "select id, name from t order by id;");
    // A failed statement makes execute() return false, yet the statements after it still run.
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
    // validate() checks without running, so the statement count stays at 4.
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
    // Atomic, because the output callback runs on the async thread while this thread polls the
    // flag.
    std::atomic<bool> started{false};
    engine.setOutput([&](const QString& l, db::ScriptEngine::Kind) {
        lines << l;
        started = true;
    });
    auto run = std::async(std::launch::async, [&] {
        // The recursive CTE never ends, so only abort() can stop it.
        return engine.execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c;"
                              "select 'never'");
    });
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The extra wait lets the endless statement start running, not just be echoed, before abort()
    // comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine.abort();
    // Bounding the wait at five seconds makes a missed abort fail instead of hanging.
    ASSERT_EQ(run.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(run.get());
    EXPECT_TRUE(engine.aborted());
    EXPECT_TRUE(lines.contains("Script execution aborted"));
    EXPECT_FALSE(lines.contains("select 'never'"));
}

// A plain pg_dump's COPY blocks: the data lines go to the server, COPY ... TO STDOUT prints its
// rows, and a COPY that fails on its data skips the rest of it without taking it for statements
// and is an error, not a stop.
TEST(ScriptEngine, CopyDataReachesPostgreSQL)
{
    SKARVO_REQUIRE_PG();
    db::ConnectionPtr conn = PgTestServer::connect();
    ASSERT_OK(conn->open());
    db::ScriptEngine engine(conn.get());
    QStringList lines;
    engine.setOutput([&](const QString& l, db::ScriptEngine::Kind k) { lines << QString::number(int(k)) + "|" + l; });
    // The first block's data holds a quote and a semicolon, which must not split it as SQL, and \N
    // is a COPY NULL. The second block fails on its first line, and the select inside it must be
    // skipped as data up to \.
    const bool ok = engine.execute(
        "drop table if exists copy_t;\n"
        "create table copy_t (id int, name text);\n"
        "COPY copy_t (id, name) FROM stdin;\n"
        "1\tO'Brien; not a statement\n"
        "2\t\\N\n"
        "\\.\n"
        "COPY copy_t (id) FROM stdin;\n"
        "not a number\n"
        "select 'data, not a statement';\n"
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
    EXPECT_TRUE(all.contains("3|Error at line 7: [PG] ERROR: invalid input syntax for type integer: \"not a number\""))
        << all.toStdString();
    EXPECT_FALSE(all.contains("0|select 'data, not a statement'"));
    EXPECT_FALSE(all.contains("aborted"));
    // The count is 2, because the failed COPY added no row.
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
    // Two statements are counted: the one that lost the connection is the last, and none after it
    // is run or echoed.
    EXPECT_EQ(engine.statementCount(), 2);
    EXPECT_EQ(engine.endReason(), "The connection was lost at line 2; the script was stopped there");
    EXPECT_FALSE(lines.contains("select 'after'"));
}

// What the server's session says decides how the script goes on, as for psql: a COPY the server
// refuses before asking for data has none (the statement after it runs), and literals after a
// change of standard_conforming_strings are read with or without backslash escapes, also when a
// function call made the change.
TEST(ScriptEngine, PostgreSQLSessionDecidesHowTheScriptGoesOn)
{
    SKARVO_REQUIRE_PG();
    db::ConnectionPtr conn = PgTestServer::connect();
    ASSERT_OK(conn->open());
    db::ScriptEngine engine(conn.get());
    QStringList lines;
    engine.setOutput([&](const QString& l, db::ScriptEngine::Kind) { lines << l; });
    const bool ok = engine.execute(
        "drop table if exists session_t;\n"
        "create table session_t (id int, a text);\n"
        "COPY session_t (id) FROM stdin WITH (FORMAT csv, FORCE_QUOTE(id));\n"
        "insert into session_t values (1, 'after the refused copy');\n"
        "select set_config('standard_conforming_strings', 'off', false) as scs;\n"
        "insert into session_t values (2, 'it\\'s; here');\n"
        "set standard_conforming_strings = on;\n"
        "insert into session_t values (3, 'c:\\');\n"
        "select id, a from session_t order by id;");
    const QString all = lines.join("\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(engine.errorCount(), 1) << all.toStdString();
    EXPECT_TRUE(all.contains("Error at line 3: [PG] ERROR: COPY force quote only available using COPY TO")) << all.toStdString();
    EXPECT_TRUE(all.contains(" 1 after the refused copy")) << all.toStdString();
    EXPECT_TRUE(all.contains(" 2 it's; here")) << all.toStdString();
    EXPECT_TRUE(all.contains(" 3 c:\\")) << all.toStdString();
}

// Bytes of a script that are not UTF-8: MariaDB and SQLite store them unchanged (as their
// clients pass them on), PostgreSQL's UTF-8 database refuses the statement, naming the line, and
// a driver that cannot send them unchanged (ODBC) refuses it before sending anything.
TEST(ScriptEngine, BytesThatAreNotUtf8GoToTheServerUnchanged)
{
    const QByteArray script = "create table bytes_t (id int, b varbinary(8), t varchar(8));\n"
                              "insert into bytes_t values (1, '\xff\x10\xe9', 'caf\xc3\xa9');\n"
                              "insert into bytes_t values (2, 'x\xe9', 'z');\n"
                              "select id, hex(b) as h from bytes_t order by id;";
    // decodeUtf8Escaped keeps the bytes that are not UTF-8 in a form a QString can carry, which
    // hasEscapedBytes confirms.
    const QString text = text::decodeUtf8Escaped(script);
    ASSERT_TRUE(text::hasEscapedBytes(text));
    struct Target {
        const char* name;
        std::function<db::ConnectionPtr()> connect;
        QStringList expected; // lines that must be in the output
    };
    QList<Target> targets;
    // A server joins only when it is available; SQLite in memory is added in every run.
    if (MySqlTestServer::unavailable().isEmpty())
        targets.append({"MariaDB", [] { return MySqlTestServer::connect(); }, {" 1 FF10E9", " 2 78E9", "0 error"}});
    targets.append({"SQLite", [] { return db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value(); },
                    {" 1 FF10E9", " 2 78E9", "0 error"}});
    if (PgTestServer::unavailable().isEmpty())
        targets.append({"PostgreSQL", [] { return PgTestServer::connect(); },
                        {"Error at line 2: [PG] ERROR: invalid byte sequence for encoding \"UTF8\"",
                         "(line 2 of the script holds bytes that are not UTF-8)"}});
    if (OdbcTestServer::unavailable(OdbcTestServer::Route::Sqlite).isEmpty())
        targets.append({"ODBC", [] { return OdbcTestServer::connect(OdbcTestServer::Route::Sqlite); },
                        {"The SQL text holds bytes that are not UTF-8 (line 1 of the text), which this driver cannot send "
                         "unchanged; nothing was run (line 2 of the script holds bytes that are not UTF-8)"}});
    for (const Target& t : targets) {
        db::ConnectionPtr conn = t.connect();
        ASSERT_OK(conn->open());
        db::ScriptEngine engine(conn.get());
        QStringList lines;
        engine.setOutput([&](const QString& l, db::ScriptEngine::Kind) { lines << l; });
        engine.execute("drop table if exists bytes_t");
        // PostgreSQL has no varbinary, so bytea replaces it there.
        const bool ok = engine.execute(QString(text).replace("varbinary(8)", t.name == QString("PostgreSQL") ? "bytea" : "varbinary(8)"));
        // Appending the error count as a line lets the expected lines check it as text.
        lines << QString::number(engine.errorCount()) + " error";
        const QString all = lines.join("\n");
        for (const QString& e : t.expected)
            EXPECT_TRUE(all.contains(e)) << t.name << ": " << e.toStdString() << "\n" << all.toStdString();
        // Only targets that expect no error may report success.
        EXPECT_EQ(ok, t.expected.contains("0 error")) << t.name;
    }
}

} // namespace
