#include <gtest/gtest.h>

#include "TestEnv.h"

#include <future>

#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "db/ScriptEngine.h"
#include "db/ScriptSplitter.h"

namespace {

QStringList texts(const QString& script, const QString& delimiter = ";", bool go = false)
{
    db::ScriptSplitter s(delimiter, go);
    QStringList out;
    for (const auto& c : s.split(script))
        out << c.text;
    return out;
}

TEST(ScriptSplitter, CutsAtDelimitersOutsideLiteralsCommentsAndBodies)
{
    struct Case { const char* script; QStringList expected; };
    const Case cases[] = {
        {"select 1; select 2;;  ; select 3", {"select 1", "select 2", "select 3"}},
        {"insert into t values ('a;b', \"c;d\", `e;f`); x", {"insert into t values ('a;b', \"c;d\", `e;f`)", "x"}},
        {"select 'it''s;' ; y", {"select 'it''s;'", "y"}},
        {"a -- no; split\n; b /* nor;\n here */; c", {"a -- no; split", "b /* nor;\n here */", "c"}},
        {"create function f() returns int as $$ begin return 1; end $$ language plpgsql; select f()",
         {"create function f() returns int as $$ begin return 1; end $$ language plpgsql", "select f()"}},
        {"do $body$ begin raise notice 'x;'; end $body$; z", {"do $body$ begin raise notice 'x;'; end $body$", "z"}},
        {"select $1; select 2", {"select $1", "select 2"}},
        {"SET TERM ^ ;\nCREATE PROCEDURE p AS BEGIN x = 1; y = 2; END^\nSET TERM ; ^\nSELECT 1;",
         {"CREATE PROCEDURE p AS BEGIN x = 1; y = 2; END", "SELECT 1"}},
        {"DELIMITER //\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END //\nDELIMITER ;\nCALL p();",
         {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "CALL p()"}},
        {"select 'open", {"select 'open"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(c.script), c.expected) << c.script;
    EXPECT_EQ(texts("a\nGO\nb\n go \nc", ";", true), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(texts("a\nGO\nb", ";", false), QStringList{"a\nGO\nb"});
}

TEST(ScriptSplitter, ReportsLinesAndUnterminatedPieces)
{
    db::ScriptSplitter s;
    const auto cmds = s.split("\n\nselect 1;\n  select\n 2;");
    ASSERT_EQ(cmds.size(), 2);
    EXPECT_EQ(cmds[0].line, 3);
    EXPECT_EQ(cmds[1].line, 4);
    EXPECT_EQ(db::ScriptSplitter::validate("select 1; select 'x"), "Unterminated string literal starting at line 1");
    EXPECT_EQ(db::ScriptSplitter::validate("a;\n/* open"), "Unterminated comment starting at line 2");
    EXPECT_EQ(db::ScriptSplitter::validate("select 'a' -- 'b\n"), "");
}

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
    EXPECT_EQ(engine.commandCount(), 4);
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
    EXPECT_EQ(engine.validate("select 'x"), "Unterminated string literal starting at line 1");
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

} // namespace
