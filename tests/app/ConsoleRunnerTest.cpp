// The console script runner, end to end through the built program.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include <signal.h>

#include "TestEnv.h"
#include "datamodule/RunHistory.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// What one console run leaves behind: its standard output decoded as UTF-8 and its exit code;
// standard error is not captured here.
struct ScriptRun {
    QString out;
    int exitCode = -1;
};

// Runs `skarvo -scriptfile <script> <path>` without a display, answering the final prompt.
ScriptRun runScript(const QStringList& args)
{
    // The program gets the test's environment minus DISPLAY and QT_QPA_PLATFORM, so nothing points
    // it at a display and the console path runs on its own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    QProcess p;
    p.setProcessEnvironment(env);
    // The args go after -scriptfile: the script, then the database path to start on, then options
    // such as -encoding; an empty list passes -scriptfile alone, which FileAndPathProblems relies
    // on.
    p.start(binDir() + "/skarvo", QStringList{"-scriptfile"} + args);
    EXPECT_TRUE(p.waitForStarted());
    // The newline answers the final "Press Enter to continue" prompt; closing the write channel
    // after it gives the program end of input for any later read.
    p.write("\n");
    p.closeWriteChannel();
    // A run gets 60 seconds; when it overruns, the expectation fails but whatever output arrived
    // is still returned.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {QString::fromUtf8(p.readAllStandardOutput()), p.exitCode()};
}

// Each test gets its own settings directory. SetUp defines two SQLite connections there: Demo on a
// copy of the demo database found next to the binary, and Scratch on scratch.db, which the tests
// look for in the settings directory to tell whether anything ran on it.
class ConsoleRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(iso.settingsDir() + "Connections.ini",
                  "[Demo]\nDriverID=SQLite\nDatabase=SkarvoDemo.db\n[Scratch]\nDriverID=SQLite\n"
                  "Database=scratch.db\nOpenMode=CreateUTF8\n");
        QFile::copy(binDir() + "/SkarvoDemo.db", iso.settingsDir() + "SkarvoDemo.db");
    }
    // Every call writes the same file under the isolated root and returns its path, so each call
    // replaces the previous script and must come just before the run that uses it.
    QString script(const QByteArray& text) { return writeFile(iso.root() + "/script.sql", text); }
    IsolatedSettings iso;
};

TEST_F(ConsoleRunner, ConnectsThenEchoesAndRunsEveryStatement)
{
    // The run starts on Scratch and the CONNECT directive moves it to Demo; the second select
    // names a table that does not exist, so exactly one statement fails.
    const ScriptRun r = runScript({script("{$CMD CONNECT \"SQLite > Demo > MAIN\"}\n"
                                    "select count(*) as n from customers;\n"
                                    "select * from nope;\n"
                                    "select 'done' as last;"),
                             "SQLite > Scratch > x"});
    EXPECT_EQ(r.exitCode, 0) << "a statement failed\n" << r.out.toStdString();
    const QStringList lines = r.out.split('\n');
    // This message line ends in a carriage return, which splitting on '\n' leaves in place; -1
    // means the message never showed.
    const qsizetype connected = lines.indexOf("Successfully connected to \"SQLite > Demo > MAIN\"\r");
    ASSERT_GE(connected, 0) << r.out.toStdString();
    // The echo of the first statement comes two lines after the connect message, without its
    // semicolon.
    EXPECT_EQ(lines.value(connected + 2), "select count(*) as n from customers");
    EXPECT_TRUE(r.out.contains("1500"));
    EXPECT_TRUE(r.out.contains("Error at line 3: [SQLite] no such table: nope")) << "the run goes on after an error";
    EXPECT_TRUE(r.out.contains("done"));
    // The CONNECT directive is not among the three statements counted; the output ends with the
    // summary and the prompt that runScript's newline answers.
    EXPECT_TRUE(r.out.endsWith("\n3 statement(s) run, 1 failed\n\nPress Enter to continue\n")) << r.out.toStdString();

    // The statements are in the history of runs the windows show, on the database they ran on.
    RunHistory history(iso.settingsDir() + RunHistory::fileName(), RunHistory::kDefaultLimit);
    const QList<HistoryEntry> runs = history.load().value();
    // Newest first, and the CONNECT is not stored: the last select comes first, the failed one
    // second, the count with its single row last.
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].statement.trimmed(), "select 'done' as last");
    EXPECT_EQ(runs[1].outcome, HistoryEntry::Outcome::Error);
    EXPECT_TRUE(runs[1].error.contains("no such table: nope")) << runs[1].error.toStdString();
    EXPECT_EQ(runs[2].rows, 1);
    // Each entry names the database CONNECT switched to, not the Scratch path the run started on.
    for (const HistoryEntry& e : runs)
        EXPECT_EQ(e.connection, "SQLite > Demo > MAIN");
}

TEST_F(ConsoleRunner, EndsOnTheRunnerMessages)
{
    // exitCode is what the program must return: here 1 only for the script with nothing to run, 0
    // for each message that ends a run.
    struct Case { QByteArray script; const char* expected; int exitCode; };
    const Case cases[] = {
        {"-- only comments\n/* nothing */\n", "Empty SQL text", 1},
        {"select 1;\n{$CMD DISCONNECT}\nselect 'after' as a;", "Unknow command: \"DISCONNECT\"", 0},
        {"{$CMD CONNECT}\n", "No parameters supplied", 0},
        {"{$CMD CONNECT \"SQLite > Nobody > x\"}\nselect 'still runs';", "\"Nobody\" is not found", 0},
        {"select 'open", "Unterminated string literal starting at line 1. Nothing was run.", 0},
        // Nothing runs from a script holding a NUL character, wherever it is.
        {QByteArray("create table after (a int);\ninsert into nt values (1);@NUL@insert into nt values (2);\n")
             .replace("@NUL@", QByteArray(1, '\0')),
         "NUL character at line 2", 0},
    };
    for (const Case& c : cases) {
        // All cases start on Scratch, so a statement that ran would leave its mark in scratch.db.
        const ScriptRun r = runScript({script(c.script), "SQLite > Scratch > x"});
        EXPECT_TRUE(r.out.contains(c.expected)) << c.script.toStdString() << "\n" << r.out.toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script.toStdString();
        // "after" is only in script text that must never run; seeing it would mean such a
        // statement was echoed as run.
        EXPECT_FALSE(r.out.contains("after")) << "nothing runs after the ending message";
    }
    // SQLite keeps a table's CREATE text in the database file, so "after" in scratch.db would mean
    // the refused script created its table.
    EXPECT_FALSE(QFile::exists(iso.settingsDir() + "scratch.db") && readFile(iso.settingsDir() + "scratch.db").contains("after"))
        << "no table was created by a refused script";

    // A literal left open further on ends the run there, naming its line.
    const ScriptRun r = runScript({script("select 'ran' as a;\n\nselect 'open;\nselect 2;\n"), "SQLite > Scratch > x"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("ran")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Error at line 3: Unterminated string literal starting at line 3\n1 statement(s) run, 1 failed"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\nUnterminated string literal starting at line 3\n")) << "the run's ending message";
}

TEST_F(ConsoleRunner, FileAndPathProblems)
{
    // No arguments after -scriptfile: refused before any file is read, with exit code 0.
    ScriptRun r = runScript({});
    EXPECT_TRUE(r.out.startsWith("Empty file name is not allowed\n")) << r.out.toStdString();
    EXPECT_EQ(r.exitCode, 0);
    // A missing script is named by its full path in the message.
    r = runScript({iso.root() + "/missing.sql", "SQLite > Demo > MAIN"});
    EXPECT_TRUE(r.out.startsWith(QString("File \"%1/missing.sql\" not found").arg(iso.root())));
    // With a script but no database path the run still starts and fails on its first connect, with
    // an empty definition name.
    r = runScript({script("select 1;")});
    EXPECT_EQ(r.exitCode, 0) << "no database path: the first connect fails";
    EXPECT_TRUE(r.out.contains("Connection definition \"\" is not found")) << r.out.toStdString();
}

TEST_F(ConsoleRunner, ReadsUtf16ScriptsWithByteOrderMarkAndRefusesThemWithout)
{
    const QString text = QString::fromUtf8("select 'Grüße' as g;\r\n");
    // The raw code units in the host's byte order, two bytes each: the 22 units of the text give
    // 44 bytes. The FF FE mark written before them declares little-endian order, so the first run
    // reads them back right only on a little-endian host.
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    ScriptRun r = runScript({script(QByteArray("\xFF\xFE", 2) + utf16), "SQLite > Scratch > x"});
    // 1, as for other runs where no statement failed, and the decoded letters come back in the
    // output.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("Grüße"))) << r.out.toStdString();
    r = runScript({script(utf16), "SQLite > Scratch > x"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("NUL character at line 1 (the file is not text, or UTF-16 text without a byte-order mark)"))
        << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("Gr")) << "nothing ran";
}

// The runner against the PostgreSQL and MariaDB test servers: CONNECT to each, statements with
// a dollar-quoted body and a DELIMITER block, a failing statement in the middle.
TEST_F(ConsoleRunner, RunsAgainstTheServers)
{
    // name picks the test server, driver is the DriverID written to Connections.ini, dbms is the
    // first part of the database path, and expect is output that only shows if the statements were
    // split right.
    struct Server { const char* name; const char* driver; const char* dbms; QByteArray script; const char* expect; };
    // The 'a;b' literal, the semicolon inside the dollar-quoted notice and the semicolons inside
    // the DELIMITER block must not split statements; "2 row(s) affected" needs the two-row insert
    // to run whole.
    const Server servers[] = {
        {"postgres", "PG", "PostgreSQL",
         "drop table if exists runner_t;\ncreate table runner_t (id int, name text);\n"
         "insert into runner_t values (1, 'a;b'), (2, 'c');\n"
         "do $$ begin raise notice 'hello from plpgsql; really'; end $$;\n"
         "select nope;\nselect count(*) as n from runner_t;\n",
         "hello from plpgsql; really"},
        {"mariadb", "MySQL", "MySQL",
         "drop table if exists runner_t;\ncreate table runner_t (id int, name text);\n"
         "insert into runner_t values (1, 'a;b'), (2, 'c');\n"
         "DELIMITER //\ncreate procedure runner_p() begin select 1; select 2; end //\nDELIMITER ;\n"
         "drop procedure runner_p;\nselect nope;\nselect count(*) as n from runner_t;\n",
         "2 row(s) affected"},
    };
    for (const Server& s : servers) {
        const TestServer server = testServer(s.name);
        // A server that is not running skips only its own iteration, so the other server is still
        // tested.
        if (!server.started) {
            std::cout << "[ SKIPPED  ] " << s.name << " test server not started (scripts/test-servers start)\n";
            continue;
        }
        // Replaces SetUp's definitions with a single Srv section for this server.
        writeFile(iso.settingsDir() + "Connections.ini",
                  QString("[Srv]\nDriverID=%1\nServer=%2\nPort=%3\nUser_Name=%4\nPassword=%5\nDatabase=%6\n")
                      .arg(s.driver, server.host, QString::number(server.port), server.user, server.password, server.database)
                      .toUtf8());
        const QString path = QString("%1 > Srv > %2").arg(s.dbms, server.database);
        // The script first CONNECTs to the path the run already started on, then runs the server's
        // statements.
        const ScriptRun r = runScript({script("{$CMD CONNECT \"" + path.toUtf8() + "\"}\n" + s.script), path});
        EXPECT_EQ(r.exitCode, 0) << s.name << ": a statement failed\n" << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("Successfully connected to \"" + path + "\"")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(s.expect)) << s.name << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("Error at line")) << "the failing statement is reported";
        // A line holding only 2, optionally indented: the count of the two rows inserted into the
        // freshly created table, run after the failing select.
        EXPECT_TRUE(r.out.contains(QRegularExpression("\\n\\s*2\\n"))) << "the count after the error ran";
        EXPECT_FALSE(r.out.contains("[FireDAC]"));
    }
}

// The runner opens a tunnel as the window does; an SSH server it does not know yet is refused
// with the key it offered (there is nobody to ask).
TEST_F(ConsoleRunner, RunsThroughAnSshTunnelAndRefusesAnUnknownHostKey)
{
    const TestServer ssh = testServer("ssh");
    if (!ssh.started)
        GTEST_SKIP() << "the SSH test server does not run; start it with scripts/test-servers start";
    // Writes a PostgreSQL connection reached through an SSH tunnel with key-file login; only the
    // known-hosts file differs between the two runs. The second arg() call fills %10 once %1 to %9
    // are replaced.
    const auto definition = [&](const QString& knownHosts) {
        writeFile(iso.settingsDir() + "Connections.ini",
                  QString("[Tunnelled]\nDriverID=PG\nServer=%1\nPort=%2\nUser_Name=%3\nPassword=%4\nDatabase=%5\n"
                          "SSHTunnel=True\nSSHHost=%6\nSSHPort=%7\nSSHUser=%8\nSSHAuth=KeyFile\nSSHKeyFile=%9\n"
                          "SSHKnownHosts=%10\n")
                      .arg(ssh.value("dbhost"), ssh.value("pgport"), ssh.value("tunneluser"), ssh.value("tunnelpassword"),
                           ssh.value("database"), ssh.host, QString::number(ssh.port), ssh.user, ssh.value("userkey"))
                      .arg(knownHosts)
                      .toUtf8());
    };
    const QString path = "PostgreSQL > Tunnelled > " + ssh.value("database");
    // True only when PostgreSQL sees the connection coming from the SSH host's address, that is,
    // through the tunnel.
    const QString sql = script("select inet_client_addr() = '" + ssh.host.toUtf8() + "'::inet as through_tunnel;\n");

    // A known-hosts file that lists the server's key: the statement runs and the run ends with
    // exit code 1.
    definition(ssh.value("knownhosts"));
    const ScriptRun through = runScript({sql, path});
    EXPECT_EQ(through.exitCode, 1) << through.out.toStdString();
    // Allows an optional rule of dashes under the column name and several spellings of a true
    // value.
    EXPECT_TRUE(through.out.contains(QRegularExpression("through_tunnel\\s*\\n[-\\s]*\\n?\\s*(1|t|true|True)")))
        << through.out.toStdString();

    // A file this test never writes, so the server's key is in no list; with nobody to confirm it,
    // the connect is refused, the key's SHA256 fingerprint is shown and the exit code is 0.
    definition(iso.root() + "/empty_known_hosts");
    const ScriptRun refused = runScript({sql, path});
    EXPECT_EQ(refused.exitCode, 0) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("[SSH] The host key of the SSH server")) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains("SHA256:")) << refused.out.toStdString();
}

// A failing login on every server driver: the password is in no line the runner writes, on
// standard output or standard error, neither for the path it starts on nor for a CONNECT.
TEST_F(ConsoleRunner, FailingLoginsNeverShowThePassword)
{
    // Every section gets this value instead of the servers' passwords, so every login fails; the
    // checks look for its prefix.
    const QString password = "Runner-Pw;7}Zq";
    const TestServer pg = testServer("postgres"), my = testServer("mariadb"), fb = testServer("firebird"),
                     odbc = testServer("odbc");
    // All four servers are needed, since each run CONNECTs to every path.
    if (!pg.started || !my.started || !fb.started || !odbc.started)
        GTEST_SKIP() << "the test servers do not run; start them with scripts/test-servers start";
    auto section = [&](const char* name, const char* driver, const TestServer& s, const QString& more) {
        return QString("[%1]\nDriverID=%2\nServer=%3\nPort=%4\nUser_Name=%5\nPassword=%6\n%7\n")
            .arg(name, driver, s.host, QString::number(s.port), s.user, password, more);
    };
    // Five server sections, two of them reached through ODBC by DSN, plus the SQLite Demo that the
    // second run of each path starts on.
    writeFile(iso.settingsDir() + "Connections.ini",
              (section("Pg", "PG", pg, "Database=" + pg.database) + section("My", "MySQL", my, "Database=" + my.database) +
               section("Fb", "FB", fb, "Database=" + fb.database + "\nProtocol=TCPIP") +
               section("OdbcPg", "ODBC", pg, "DataSource=" + odbc.value("pg_dsn")) +
               section("OdbcMy", "ODBC", my, "DataSource=" + odbc.value("mariadb_dsn")) +
               "[Demo]\nDriverID=SQLite\nDatabase=SkarvoDemo.db\n")
                  .toUtf8());
    const QStringList paths{"PostgreSQL > Pg > x", "MySQL > My > x", "Firebird > Fb > x", "ODBC > OdbcPg > x",
                            "ODBC > OdbcMy > x"};
    for (const QString& path : paths) {
        // select 1, then a CONNECT to each of the five paths, the starting one included.
        QByteArray text = "select 1;\n";
        for (const QString& other : paths)
            text += "{$CMD CONNECT \"" + other.toUtf8() + "\"}\n";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        // ODBCINI points the ODBC driver manager at the test servers' DSN definitions.
        env.insert("ODBCINI", odbc.value("odbcini"));
        QProcess p;
        p.setProcessEnvironment(env);
        // Merged channels, so standard error is searched for the password as well.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Two runs per path. Starting on the failing path itself, the run ends at once with the
        // driver's bracketed error; starting on Demo, select 1 runs and each of the five CONNECTs
        // fails with its own error.
        for (const QString& start : {path, QString("SQLite > Demo > MAIN")}) {
            // The same QProcess is started again once the previous run has finished.
            p.start(binDir() + "/skarvo", {"-scriptfile", script(text), start});
            ASSERT_TRUE(p.waitForStarted());
            p.write("\n");
            p.closeWriteChannel();
            ASSERT_TRUE(p.waitForFinished(120000));
            const QString out = QString::fromUtf8(p.readAll());
            EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
            if (start == path)
                EXPECT_TRUE(out.startsWith("[")) << "the driver's error: " << out.toStdString();
            else
                EXPECT_EQ(out.count("Error at line"), paths.size()) << out.toStdString();
            // Only the password's prefix is searched, so a partly written password still fails the
            // check.
            EXPECT_FALSE(out.contains("Runner-Pw")) << out.toStdString();
        }
    }
}

// The settings' command time-out holds in the runner: a statement the server does not finish in
// time fails and the run goes on. A lost connection ends the run at once, also when the server
// stops answering altogether (its process frozen), which the runner used to wait for forever.
TEST_F(ConsoleRunner, TimeOutsAndLostConnectionsEndTheWait)
{
    const TestServer server = testServer("postgres");
    if (!server.started)
        GTEST_SKIP() << "the PostgreSQL test server is not running (scripts/test-servers start)";
    writeFile(iso.settingsDir() + "Connections.ini",
              QString("[Srv]\nDriverID=PG\nServer=%1\nPort=%2\nUser_Name=%3\nPassword=%4\nDatabase=%5\n")
                  .arg(server.host, QString::number(server.port), server.user, server.password, server.database)
                  .toUtf8());
    // A command time-out of 1 second, read from the isolated settings.
    writeFile(iso.settingsDir() + "Settings.ini", "[Options]\nQueryExecTO=1\n");
    const QString path = "PostgreSQL > Srv > " + server.database;

    ScriptRun r = runScript({script("select pg_sleep(3);\nselect 'goes on' as a;\n"
                                    "select pg_terminate_backend(pg_backend_pid());\nselect 'never' as b;\n"),
                             path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("Error at line 1: [PG] Command timed out after 1 s")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("goes on"));
    EXPECT_TRUE(r.out.contains("The connection was lost at line 3; the script was stopped there"));
    EXPECT_FALSE(r.out.contains("never"));
    EXPECT_TRUE(r.out.contains("\n3 statement(s) run, 2 failed\n"));

    // The server process of the runner's session stops (SIGSTOP): not even a cancel is answered.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    QProcess p;
    p.setProcessEnvironment(env);
    // The alias makes the statement's text unique, so the watcher can find it in pg_stat_activity.
    p.start(binDir() + "/skarvo", {"-scriptfile", script("select pg_sleep(30) as frozen;\nselect 'never' as b;\n"), path});
    ASSERT_TRUE(p.waitForStarted());
    p.write("\n");
    p.closeWriteChannel();
    // A connection of the test's own, used only to find the runner's server process.
    db::ConnectionPtr watcher = db::DriverRegistry::create(
        "PG", {{"Server", server.host}, {"Port", QString::number(server.port)}, {"User_Name", server.user},
               {"Password", server.password}, {"Database", server.database}}).value();
    ASSERT_OK(watcher->open());
    qint64 backend = 0;
    // Up to 100 tries, 50 ms apart; the watcher's own query also matches the pattern, so its
    // backend is excluded by pid.
    for (int i = 0; i < 100 && backend == 0; ++i) {
        db::Query q(watcher.get());
        ASSERT_OK(q.exec("select pid from pg_stat_activity where query like 'select pg_sleep(30) as frozen%' "
                         "and pid <> pg_backend_pid()"));
        if (!q.eof())
            backend = q.value(0).toLongLong();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(backend, 0) << "the runner's statement did not show up";
    // The pid comes from the server's own view, so signalling it reaches the backend only when
    // that server runs on this machine.
    ASSERT_EQ(::kill(pid_t(backend), SIGSTOP), 0);
    // Up to 30 s, the length of the sleep; the backend is resumed before the check so a failing
    // assertion does not leave it stopped.
    const bool finished = p.waitForFinished(30000);
    ::kill(pid_t(backend), SIGCONT);
    ASSERT_TRUE(finished) << "the runner still waits for the frozen server";
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(out.contains("did not answer the cancel request")) << out.toStdString();
    EXPECT_TRUE(out.contains("The connection was lost at line 1")) << out.toStdString();
    EXPECT_FALSE(out.contains("never"));
}

// A script's bytes that are not UTF-8 reach the database unchanged, as with sqlite3; with
// "-encoding" the file is read in that encoding instead; an encoding nobody knows runs nothing.
TEST_F(ConsoleRunner, BytesThatAreNotUtf8AreKeptOrDecodedAsTold)
{
    // Raw E9 bytes that are not UTF-8; the literal is split after "Ren\xe9" because the hex escape
    // would otherwise take the following e as another hex digit. hex(a) shows the bytes as stored.
    const QString file = script("create table enc (id int, a text);\ninsert into enc values (1, 'Jos\xe9');\n"
                                "insert into enc values (2, 'Ren\xe9" "e');\nselect id, hex(a) as h from enc order by id;\n");
    // By default the E9 bytes reach the database as they are.
    ScriptRun r = runScript({file, "SQLite > Scratch > x"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(" 1 4A6F73E9\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(" 2 52656EE965\n")) << r.out.toStdString();
    // Removed so the next run's CREATE TABLE starts on an empty database.
    QFile::remove(iso.settingsDir() + "scratch.db");

    // Read as latin1, E9 becomes é, stored as its UTF-8 bytes C3 A9, and the echo shows the
    // decoded text.
    r = runScript({file, "SQLite > Scratch > x", "-encoding", "latin1"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(" 1 4A6F73C3A9\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("insert into enc values (1, 'José')"))) << "the echo shows the text";
    QFile::remove(iso.settingsDir() + "scratch.db");

    // An unknown encoding is refused before any connection: scratch.db, removed just before, is
    // not created again.
    r = runScript({file, "SQLite > Scratch > x", "-encoding", "klingon"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("Unknown encoding \"klingon\"\n")) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(iso.settingsDir() + "scratch.db")) << "nothing ran";
}

// Each statement's output is on the console before the next statement runs: a statement that
// waits (for a lock the test holds) can be seen waiting, and after Ctrl+C what ran before it is
// there.
TEST_F(ConsoleRunner, EachStatementShowsBeforeTheNextRuns)
{
    const TestServer server = testServer("postgres");
    if (!server.started)
        GTEST_SKIP() << "the PostgreSQL test server is not running (scripts/test-servers start)";
    writeFile(iso.settingsDir() + "Connections.ini",
              QString("[Srv]\nDriverID=PG\nServer=%1\nPort=%2\nUser_Name=%3\nPassword=%4\nDatabase=%5\n")
                  .arg(server.host, QString::number(server.port), server.user, server.password, server.database)
                  .toUtf8());
    // Holds the advisory lock that the runner's second statement asks for, so that statement
    // waits.
    db::ConnectionPtr holder = db::DriverRegistry::create(
        "PG", {{"Server", server.host}, {"Port", QString::number(server.port)}, {"User_Name", server.user},
               {"Password", server.password}, {"Database", server.database}}).value();
    ASSERT_OK(holder->open());
    {
        // The query object goes at the end of the block, but the lock stays with the holder's
        // session until it closes.
        db::Query q(holder.get());
        ASSERT_OK(q.exec("select pg_advisory_lock(4711)"));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    QProcess p;
    p.setProcessEnvironment(env);
    // Nothing is written to standard input: the run is interrupted before it could reach its final
    // prompt.
    p.start(binDir() + "/skarvo", {"-scriptfile",
                                   script("select 'ran before' as first_row;\nselect pg_advisory_lock(4711) as waits;\n"
                                          "select 'never' as b;\n"),
                                   "PostgreSQL > Srv > " + server.database});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray out;
    // Reads until the waiting statement's echo arrives, or until 60 s pass with no output; the
    // first result must already be there, written before the blocked statement.
    while (!out.contains("select pg_advisory_lock(4711) as waits") && p.waitForReadyRead(60000))
        out += p.readAllStandardOutput();
    EXPECT_TRUE(out.contains("ran before")) << out.toStdString();
    EXPECT_TRUE(out.contains("select pg_advisory_lock(4711) as waits")) << "the waiting statement shows";
    // Still running: the second statement is blocked on the lock.
    EXPECT_EQ(p.state(), QProcess::Running);
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    out += p.readAllStandardOutput();
    EXPECT_TRUE(out.contains("ran before"));
    EXPECT_FALSE(out.contains("never"));
    // Closing the session releases the advisory lock.
    holder->close();
}

} // namespace
