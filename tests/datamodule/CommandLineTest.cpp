/*
 * Checks how ParseCommandLine turns an argument list into a CommandLine. The result says whether
 * the console runner or the windowed program starts, whether the splash shows, and which startup
 * file is used. For the runner it also gives the script file, the database path and the encoding.
 * The local parse helper decides which paths count as existing, so that no test needs real files.
 */
#include <gtest/gtest.h>

#include "datamodule/CommandLine.h"

namespace {
CommandLine parse(const QStringList& args)
{
    // The predicate passed to ParseCommandLine is the only existence check the parser sees, and
    // here only "/tmp/exists.sql" passes it.
    return ParseCommandLine(args, [](const QString& p) { return p == "/tmp/exists.sql"; });
}
} // namespace

TEST(CommandLine, NoArgumentsRunTheWindowedProgramWithSplash)
{
    const CommandLine cl = parse({"skarvo"});
    EXPECT_FALSE(cl.console);
    EXPECT_FALSE(cl.runScript);
    EXPECT_TRUE(cl.showSplash);
    EXPECT_TRUE(cl.startupFile.isEmpty());
}

TEST(CommandLine, AnExistingFileBecomesTheStartupFile)
{
    // The two spaces and the tab around the path are trimmed before the existence check. A path
    // that fails the check leaves startupFile empty rather than causing an error.
    const CommandLine cl = parse({"skarvo", "  /tmp/exists.sql\t"});
    EXPECT_EQ(cl.startupFile, "/tmp/exists.sql");
    EXPECT_FALSE(cl.console);
    EXPECT_TRUE(parse({"skarvo", "/tmp/missing.sql"}).startupFile.isEmpty());
}

TEST(CommandLine, ScriptSwitchSelectsTheConsoleRunner)
{
    // The switch is matched after trimming. The next two arguments become the script file and the
    // database path. Both are trimmed, and the leading control character is also dropped from the
    // script name, while the '>' separators inside the path are kept.
    const CommandLine cl = parse({"skarvo", " -scriptfile ", "\x01script.sql ", " A > B > C"});
    EXPECT_TRUE(cl.console);
    EXPECT_TRUE(cl.runScript);
    EXPECT_FALSE(cl.showSplash);
    EXPECT_EQ(cl.scriptFile(), "script.sql");
    EXPECT_EQ(cl.databasePath(), "A > B > C");
    EXPECT_EQ(cl.consoleArgs.size(), 4 + 6);
}

TEST(CommandLine, SwitchInOtherCaseRunsWindowedWithoutSplash)
{
    // Only the lower-case switch sets runScript. The upper-case spelling still sets console and
    // turns the splash off.
    const CommandLine cl = parse({"skarvo", "-SCRIPTFILE", "x.sql"});
    EXPECT_TRUE(cl.console);
    EXPECT_FALSE(cl.runScript);
    EXPECT_FALSE(cl.showSplash);
}

TEST(CommandLine, MissingRunnerArgumentsReadAsEmpty)
{
    // Positions missing after the switch read as empty strings instead of failing the parse.
    const CommandLine cl = parse({"skarvo", "-scriptfile"});
    EXPECT_TRUE(cl.runScript);
    EXPECT_EQ(cl.scriptFile(), "");
    EXPECT_EQ(cl.databasePath(), "");
}

// "-encoding NAME" after the script and the path; missing name reads as "?" (no such encoding).
TEST(CommandLine, RunnerEncodingFollowsThePath)
{
    EXPECT_EQ(parse({"skarvo", "-scriptfile", "x.sql", "A > B > C", "-encoding", "latin1"}).scriptEncoding, "latin1");
    // Unlike -scriptfile, the encoding switch is accepted in upper case.
    EXPECT_EQ(parse({"skarvo", "-scriptfile", "x.sql", "A > B > C", "-ENCODING"}).scriptEncoding, "?");
    const CommandLine early = parse({"skarvo", "-scriptfile", "-encoding", "latin1"});
    EXPECT_TRUE(early.scriptEncoding.isEmpty()) << "the first two arguments are the file and the path";
    EXPECT_EQ(early.scriptFile(), "-encoding");
}
