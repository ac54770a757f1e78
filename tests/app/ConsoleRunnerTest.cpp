// The console script runner, end to end through the built program.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>

#include "TestEnv.h"

namespace {

struct ScriptRun {
    QString out;
    int exitCode = -1;
};

// Runs `skarvo -scriptfile <script> <path>` without a display, answering the final prompt.
ScriptRun runScript(const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(binDir() + "/skarvo", QStringList{"-scriptfile"} + args);
    EXPECT_TRUE(p.waitForStarted());
    p.write("\n");
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {QString::fromUtf8(p.readAllStandardOutput()), p.exitCode()};
}

class ConsoleRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(iso.settingsDir() + "Connections.ini",
                  "[Demo]\nDriverID=SQLite\nDatabase=SkarvoDemo.db\n[Scratch]\nDriverID=SQLite\n"
                  "Database=scratch.db\nOpenMode=CreateUTF8\n");
        QFile::copy(binDir() + "/SkarvoDemo.db", iso.settingsDir() + "SkarvoDemo.db");
    }
    QString script(const QByteArray& text) { return writeFile(iso.root() + "/script.sql", text); }
    IsolatedSettings iso;
};

TEST_F(ConsoleRunner, ConnectsThenEchoesAndRunsEveryStatement)
{
    const ScriptRun r = runScript({script("{$CMD CONNECT \"SQLite > Demo > MAIN\"}\n"
                                    "select count(*) as n from customers;\n"
                                    "select * from nope;\n"
                                    "select 'done' as last;"),
                             "SQLite > Scratch > x"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    const QStringList lines = r.out.split('\n');
    const qsizetype connected = lines.indexOf("Successfully connected to \"SQLite > Demo > MAIN\"\r");
    ASSERT_GE(connected, 0) << r.out.toStdString();
    EXPECT_EQ(lines.value(connected + 2), "select count(*) as n from customers");
    EXPECT_TRUE(r.out.contains("1500"));
    EXPECT_TRUE(r.out.contains("Error at line 2: [SQLite] no such table: nope")) << "the run goes on after an error";
    EXPECT_TRUE(r.out.contains("done"));
    EXPECT_TRUE(r.out.endsWith("\nPress Enter to continue\n"));
}

TEST_F(ConsoleRunner, EndsOnTheRunnerMessages)
{
    struct Case { QByteArray script; const char* expected; int exitCode; };
    const Case cases[] = {
        {"-- only comments\n/* nothing */\n", "Empty SQL text", 1},
        {"select 1;\n{$CMD DISCONNECT}\nselect 'after' as a;", "Unknow command: \"DISCONNECT\"", 0},
        {"{$CMD CONNECT}\n", "No parameters supplied", 0},
        {"{$CMD CONNECT \"SQLite > Nobody > x\"}\nselect 'still runs';", "\"Nobody\" is not found", 1},
        {"select 'open", "Unterminated string literal", 0},
    };
    for (const Case& c : cases) {
        const ScriptRun r = runScript({script(c.script), "SQLite > Scratch > x"});
        EXPECT_TRUE(r.out.contains(c.expected)) << c.script.toStdString() << "\n" << r.out.toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script.toStdString();
        EXPECT_FALSE(r.out.contains("after")) << "nothing runs after the ending message";
    }
}

TEST_F(ConsoleRunner, FileAndPathProblems)
{
    ScriptRun r = runScript({});
    EXPECT_TRUE(r.out.startsWith("Empty file name is not allowed\n")) << r.out.toStdString();
    EXPECT_EQ(r.exitCode, 0);
    r = runScript({iso.root() + "/missing.sql", "SQLite > Demo > MAIN"});
    EXPECT_TRUE(r.out.startsWith(QString("File \"%1/missing.sql\" not found").arg(iso.root())));
    r = runScript({script("select 1;")});
    EXPECT_EQ(r.exitCode, 0) << "no database path: the first connect fails";
    EXPECT_TRUE(r.out.contains("Connection definition \"\" is not found")) << r.out.toStdString();
}

TEST_F(ConsoleRunner, ReadsUtf16ScriptsWithByteOrderMark)
{
    const QString text = QString::fromUtf8("select 'Grüße' as g;\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const ScriptRun r = runScript({script(bytes), "SQLite > Scratch > x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("Grüße"))) << r.out.toStdString();
}

// The runner against the PostgreSQL and MariaDB test servers: CONNECT to each, statements with
// a dollar-quoted body and a DELIMITER block, a failing statement in the middle.
TEST_F(ConsoleRunner, RunsAgainstTheServers)
{
    struct Server { const char* name; const char* driver; const char* dbms; QByteArray script; const char* expect; };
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
        if (!server.started) {
            std::cout << "[ SKIPPED  ] " << s.name << " test server not started (scripts/test-servers start)\n";
            continue;
        }
        writeFile(iso.settingsDir() + "Connections.ini",
                  QString("[Srv]\nDriverID=%1\nServer=%2\nPort=%3\nUser_Name=%4\nPassword=%5\nDatabase=%6\n")
                      .arg(s.driver, server.host, QString::number(server.port), server.user, server.password, server.database)
                      .toUtf8());
        const QString path = QString("%1 > Srv > %2").arg(s.dbms, server.database);
        const ScriptRun r = runScript({script("{$CMD CONNECT \"" + path.toUtf8() + "\"}\n" + s.script), path});
        EXPECT_EQ(r.exitCode, 1) << s.name << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("Successfully connected to \"" + path + "\"")) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(s.expect)) << s.name << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("Error at line")) << "the failing statement is reported";
        EXPECT_TRUE(r.out.contains(QRegularExpression("\\n\\s*2\\n"))) << "the count after the error ran";
        EXPECT_FALSE(r.out.contains("[FireDAC]"));
    }
}

} // namespace
