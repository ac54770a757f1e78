#include <gtest/gtest.h>

#include "TestEnv.h"
#include "datamodule/SqlCommands.h"

namespace {

TEST(SplitCommandText, Cases)
{
    struct Case { const char* text; const char* delimiter; QStringList expected; };
    const Case cases[] = {
        // Empty pieces and lone delimiters are dropped.
        {"select 1; ; select 2;", ";", {"select 1", "select 2"}},
        // Comments between statements go, those inside one (up to its delimiter) stay; string literals stay whole (a
        // delimiter or comment mark inside is text).
        {"select 1 -- one; two\n; select '--;/*' /* c;\nd */ from t", ";", {"select 1 -- one; two", "select '--;/*' /* c;\nd */ from t"}},
        {"insert into t values ('a;b', \"x;y\")", ";", {"insert into t values ('a;b', \"x;y\")"}},
        {"select 'it''s; fine'; x", ";", {"select 'it''s; fine'", "x"}},
        // A block comment holding "--" does not swallow the code after it.
        {"/* a -- b */ select 1", ";", {"select 1"}},
        // Commands become items of their own, also mid-line and in lower case.
        {"select 1 {$CMD CONNECT \"A > B > C\"} select 2; select 3", ";",
         {"select 1", "{$CMD CONNECT \"A > B > C\"}", "select 2", "select 3"}},
        {"{$cmd disconnect}\nselect 1", ";", {"{$cmd disconnect}", "select 1"}},
        // No white space after $CMD: no command.
        {"select '{$CMDX}'; {$CMDX}", ";", {"select '{$CMDX}'", "{$CMDX}"}},
        // Delimiter "\n": every line; blank lines dropped.
        {"a\n\n b \r\nc", "\\n", {"a", "b", "c"}},
        {"a\n'x\ny'\nb", "\\N", {"a", "'x\ny'", "b"}},
        // Regular-expression characters are literal; a word delimiter is case-sensitive.
        {"a $$ b $ c", "$$", {"a", "b $ c"}},
        {"a GO b go c", "GO", {"a", "b go c"}},
        // Empty delimiter: only commands cut.
        {"a; b {$CMD X} c; d", "", {"a; b", "{$CMD X}", "c; d"}},
        {"  -- only a comment\n/* and another */  ", ";", {}},
        // Broken input loses nothing: a command without its brace is SQL, an open literal takes
        // the rest of the text, an open block comment stays text for the server to report.
        {"{$CMD CONNECT x select 1; select 2", ";", {"{$CMD CONNECT x select 1", "select 2"}},
        {"select 1; select 'open; select 2", ";", {"select 1", "select 'open; select 2"}},
        {"select 1; select /* open; select 2", ";", {"select 1", "select /* open", "select 2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandText(c.text, c.delimiter), c.expected) << c.text;
}

// With ";" (or its own delimiter) a text is cut the way the tab's database writes it.
TEST(SplitCommandText, FollowsTheDatabasesOwnRules)
{
    struct Case { db::SqlFamily family; const char* text; const char* delimiter; QStringList expected; };
    const Case cases[] = {
        {db::SqlFamily::MySQL, "DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 'O\\'Brien'; END $$\nDELIMITER ;\nCALL p(); # done", ";",
         {"CREATE PROCEDURE p() BEGIN SELECT 'O\\'Brien'; END", "CALL p()"}},
        {db::SqlFamily::SQLite, "CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END; select 1", ";",
         {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END", "select 1"}},
        // Another delimiter is the user's choice: the family's directives and bodies step back.
        {db::SqlFamily::SQLite, "CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END// select 1", "//",
         {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END", "select 1"}},
        // Batch mode on SQL Server: its batches end at GO lines.
        {db::SqlFamily::SqlServer, "select 1; select 2\nGO\nselect 3", "", {"select 1; select 2", "select 3"}},
        // COPY data stays with its statement: nothing of the text is cut into statements of its own.
        {db::SqlFamily::PostgreSQL, "COPY t FROM stdin;\n1;\tx\n\\.\nselect 1;", ";",
         {"COPY t FROM stdin;\n1;\tx\n\\.", "select 1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandText(c.text, c.delimiter, c.family), c.expected) << c.text;
}

TEST(ScriptCommands, RecognitionAndTokens)
{
    EXPECT_TRUE(TextIsSKVOCommand("{$cmd connect x}"));
    EXPECT_FALSE(TextIsSKVOCommand("{$CMD}"));
    // A statement whose comment or literal holds the pattern is no command (it reaches the server
    // with its comments).
    for (const char* statement : {"select 1 -- {$CMD CONNECT x}", "select '{$CMD DISCONNECT}'"}) {
        EXPECT_FALSE(TextIsSKVOCommand(statement)) << statement;
        EXPECT_EQ(SplitCommandText(statement, ";"), QStringList{statement});
    }
    EXPECT_TRUE(SKVOCommandIs("{$CMD  CONNECT \"a > b\"}", "connect"));
    EXPECT_FALSE(SKVOCommandIs("{$CMD DISCONNECT}", "CONNECT"));
    EXPECT_EQ(CommandTokens("CONNECT \"A > B > C\" extra"), (QStringList{"CONNECT", "A > B > C", "extra"}));
    EXPECT_EQ(CommandTokens("SHELLEXEC \"say \"\"hi\"\"\"\t\x01x"), (QStringList{"SHELLEXEC", "say \"hi\"", "x"}));
    EXPECT_EQ(CommandTokens("   "), QStringList{});
    EXPECT_EQ(CommandTokens("CONNECT \"A > B"), (QStringList{"CONNECT", "A > B"})) << "an open quote runs to the end";
}

struct FakeTarget : ScriptCommandTarget {
    QStringList calls;
    QString connectError;
    db::Result<> ConnectToPath(const QString& p) override
    {
        calls << "connect " + p;
        if (!connectError.isEmpty())
            return db::Error::make(connectError);
        return {};
    }
    void CloseConnection() override { calls << "close"; }
    void ShellOpen(const QString& t) override { calls << "open " + t; }
};

TEST(ScriptCommands, DoRunCommandMessages)
{
    FakeTarget t;
    EXPECT_EQ(DoRunCommand("{$CMD CONNECT \"PG > Local > shop\"}", t), "Successfully connected to \"PG > Local > shop\"\r\n");
    EXPECT_EQ(DoRunCommand("{$CMD disconnect}", t), "Successfully disconnected\r\n");
    EXPECT_EQ(DoRunCommand("{$CMD SHELLEXEC https://example.com}", t), "Successfully launched https://example.com\r\n");
    EXPECT_EQ(t.calls, (QStringList{"connect PG > Local > shop", "close", "open https://example.com"}));
    EXPECT_EQ(DoRunCommand("{$CMD CONNECT}", t), "No parameters supplied");
    EXPECT_EQ(DoRunCommand("{$CMD CONNECT   }", t), "No parameters supplied");
    EXPECT_EQ(DoRunCommand("{$CMD SHELLEXEC \"  \"}", t), "No parameters supplied");
    EXPECT_EQ(DoRunCommand("{$CMD  \t }", t), "Empty command");
    EXPECT_EQ(DoRunCommand("{$CMD DELIMITER}", t), "Unknow command: \"DELIMITER\"");
    t.connectError = "Could not establish connection";
    EXPECT_EQ(DoRunCommand("{$CMD CONNECT x}", t), "Could not establish connection");
}

} // namespace
