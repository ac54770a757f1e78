// Dumps of at least 10 MB made by the servers' own tools (pg_dump's plain format with COPY data,
// mariadb-dump with its extended INSERTs, sqlite3's .dump with one INSERT per row), loaded into a
// fresh database by the console runner and by the server's own command-line client, in the same
// run, the two sides alternating round by round. The dumps are of the Chinook database of the test
// data (tests/data/chinook), its tables copied until the dump is large enough. Needs
// scripts/test-servers; a missing server, script or dump ends the benchmark with an error and no
// figure. Usage: bench_dump_load [--rounds=N] (default 4).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

#include "BenchServer.h"
#include "BenchSupport.h"

namespace {

// The copy loops run i from 2 to kCopies, so each dump holds the original tables plus 25 copies.
constexpr int kCopies = 26; // Chinook's tables this many times: a dump of 10 MB and more

QTemporaryDir& work()
{
    // A static directory, so every helper writes into the same temporary directory, which lasts
    // until the program exits.
    static QTemporaryDir dir;
    return dir;
}

QString path(const QString& name)
{
    return work().filePath(name);
}

// The keys of a section of the test servers' file, empty when that server was not started.
QMap<QString, QString> server(const QString& name)
{
    return benchServer(name).values;
}

// exitCode keeps -1 until a process has run.
struct Result {
    int exitCode = -1;
    QString out, err;
};

// Runs a program with optional extra environment, a file as standard input, and a file for
// standard output (discarded when empty). It waits without a timeout and returns the exit code and
// standard error.
Result run(const QString& program, const QStringList& args, const QString& input = {}, const QString& output = {},
           const QMap<QString, QString>& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    // DISPLAY is taken out of every child's environment, the runner's included.
    e.remove("DISPLAY");
    p.setProcessEnvironment(e);
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    p.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    p.start(program, args);
    // Without an input file, closing the channel gives the child end of input at once.
    if (input.isEmpty())
        p.closeWriteChannel();
    p.waitForFinished(-1);
    return {p.exitCode(), {}, QString::fromUtf8(p.readAllStandardError())};
}

// Copies a Chinook script into the work directory under the same name, without the lines matched
// by drop. An unreadable or empty script ends the benchmark.
QString corpusFile(const QString& name, const QString& drop)
{
    QFile f(QStringLiteral(SKARVO_SOURCE_DIR "/tests/data/chinook/") + name);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        benchFail("The Chinook script %s cannot be read: %s", qPrintable(f.fileName()), qPrintable(f.errorString()));
    QStringList kept;
    const QRegularExpression re(drop);
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
        if (!re.match(line).hasMatch())
            kept << line;
    const QString out = path(name);
    QFile o(out);
    o.open(QIODevice::WriteOnly);
    o.write(kept.join('\n').toUtf8());
    return out;
}

QString writeText(const QString& name, const QString& text)
{
    QFile f(path(name));
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return f.fileName();
}

// ---- PostgreSQL

QMap<QString, QString> pgEnv()
{
    // psql and pg_dump read the password from PGPASSWORD, so no prompt blocks a run.
    return {{"PGPASSWORD", server("postgres").value("superpassword")}};
}

QStringList pgAddress()
{
    const auto s = server("postgres");
    // -X skips psqlrc and -q quiets psql. pg_dump gets mid(2), which drops exactly these two
    // psql-only flags.
    return {"-X", "-q", "-h", s.value("host"), "-p", s.value("port"), "-U", s.value("superuser")};
}

void pgRecreate(const QString& db)
{
    // WITH (FORCE) drops the database even while sessions are still connected to it.
    run("psql", pgAddress() + QStringList{"-d", "postgres", "-c", "DROP DATABASE IF EXISTS " + db + " WITH (FORCE)",
                                          "-c", "CREATE DATABASE " + db},
        {}, {}, pgEnv());
}

QString pgDump()
{
    // The script's own DROP/CREATE DATABASE and \c lines are removed. With search_path set to
    // chinook, its tables land in that schema, and the DO block then copies each table into
    // chinook2 to chinook26.
    pgRecreate("dl_bench_src");
    run("psql", pgAddress() + QStringList{"-d", "dl_bench_src", "-c", "CREATE SCHEMA chinook"}, {}, {}, pgEnv());
    auto env = pgEnv();
    env.insert("PGOPTIONS", "-c search_path=chinook");
    run("psql", pgAddress() + QStringList{"-d", "dl_bench_src", "-f",
                                          corpusFile("Chinook_PostgreSql.sql", "^(DROP DATABASE|CREATE DATABASE|\\\\c )")},
        {}, {}, env);
    run("psql", pgAddress() + QStringList{"-d", "dl_bench_src", "-c", QString(R"(DO $$ DECLARE t text; BEGIN
        FOR i IN 2..%1 LOOP
          EXECUTE format('CREATE SCHEMA chinook%s', i);
          FOR t IN SELECT tablename FROM pg_tables WHERE schemaname = 'chinook' LOOP
            EXECUTE format('CREATE TABLE chinook%s.%I (LIKE chinook.%I INCLUDING ALL)', i, t, t);
            EXECUTE format('INSERT INTO chinook%s.%I SELECT * FROM chinook.%I', i, t, t);
          END LOOP;
        END LOOP; END $$)").arg(kCopies)},
        {}, {}, pgEnv());
    const QString dump = path("pg.sql");
    run("pg_dump", pgAddress().mid(2) + QStringList{"-d", "dl_bench_src", "-f", dump}, {}, {}, pgEnv());
    return dump;
}

// ---- MariaDB

QStringList myAddress()
{
    const auto s = server("mariadb");
    return {"--no-defaults", "-h", s.value("host"), "-P", s.value("port"), "-u", s.value("superuser")};
}

void myRecreate(const QString& db)
{
    run("mariadb", myAddress() + QStringList{"-e", "DROP DATABASE IF EXISTS " + db + "; CREATE DATABASE " + db});
}

QString myDump()
{
    myRecreate("dl_bench_src");
    // With its database lines and USE removed, the script loads into dl_bench_src, which is named
    // on the command line.
    run("mariadb", myAddress() + QStringList{"dl_bench_src"},
        corpusFile("Chinook_MySql.sql", "^(DROP DATABASE|CREATE DATABASE|USE )"));
    const QStringList tables{"Album", "Artist", "Customer", "Employee", "Genre", "Invoice", "InvoiceLine",
                             "MediaType", "Playlist", "PlaylistTrack", "Track"};
    QString copies;
    for (int i = 2; i <= kCopies; ++i)
        for (const QString& t : tables)
            copies += QString("CREATE TABLE `%1_%2` LIKE `%1`; INSERT INTO `%1_%2` SELECT * FROM `%1`;\n").arg(t).arg(i);
    run("mariadb", myAddress() + QStringList{"dl_bench_src"}, writeText("my-copies.sql", copies));
    const QString dump = path("my.sql");
    // The dump also carries routines and triggers, and is written through --result-file.
    run("mariadb-dump", myAddress() + QStringList{"--routines", "--triggers", "dl_bench_src", "--result-file=" + dump});
    return dump;
}

// ---- SQLite

QString liteDump()
{
    const QString source = path("source.db");
    // The pattern "^$x" matches no line, so the SQLite script is kept whole.
    run("sqlite3", {source}, corpusFile("Chinook_Sqlite.sql", "^$x"));
    const QStringList tables{"Album", "Artist", "Customer", "Employee", "Genre", "Invoice", "InvoiceLine",
                             "MediaType", "Playlist", "PlaylistTrack", "Track"};
    // The copies run in one transaction, so sqlite3 does not commit after each CREATE TABLE ... AS
    // SELECT.
    QString copies = "BEGIN;\n";
    for (int i = 2; i <= kCopies; ++i)
        for (const QString& t : tables)
            copies += QString("CREATE TABLE \"%1_%2\" AS SELECT * FROM \"%1\";\n").arg(t).arg(i);
    copies += "COMMIT;\n";
    run("sqlite3", {source}, writeText("lite-copies.sql", copies));
    const QString dump = path("lite.sql");
    // The .dump output, with one INSERT per row, is taken from standard output into lite.sql.
    run("sqlite3", {source, ".dump"}, {}, dump);
    return dump;
}

// ---- the runner

QString settingsRoot()
{
    // Writes the runner's Connections.ini under config/"Skarvo 32bit" and returns config, for use
    // as XDG_CONFIG_HOME. A server section is written only when that server was started. The file
    // is written again on each runner call.
    const QString root = path("config");
    QDir().mkpath(root + "/Skarvo 32bit");
    QString conns = QString("[BenchLite]\nDriverID=SQLite\nDatabase=%1\nOpenMode=CreateUTF8\n").arg(path("runner.db"));
    const auto pg = server("postgres");
    if (!pg.isEmpty())
        conns += QString("[BenchPG]\nDriverID=PG\nServer=%1\nPort=%2\nUser_Name=%3\nPassword=%4\nDatabase=postgres\n")
                     .arg(pg.value("host"), pg.value("port"), pg.value("superuser"), pg.value("superpassword"));
    const auto my = server("mariadb");
    if (!my.isEmpty())
        conns += QString("[BenchMy]\nDriverID=MySQL\nServer=%1\nPort=%2\nUser_Name=%3\nDatabase=mysql\n")
                     .arg(my.value("host"), my.value("port"), my.value("superuser"));
    QFile f(root + "/Skarvo 32bit/Connections.ini");
    f.open(QIODevice::WriteOnly);
    f.write(conns.toUtf8());
    return root;
}

bool runner(const QString& script, const QString& dbPath)
{
    // The runner is given the script and the target path such as "PostgreSQL > BenchPG >
    // dl_bench_load". Its standard input is a file holding one newline.
    const Result r = run(QStringLiteral(SKARVO_BIN_DIR "/skarvo"), {"-scriptfile", script, dbPath}, writeText("enter", "\n"),
                         {}, {{"XDG_CONFIG_HOME", settingsRoot()}});
    // A load counts as done when the runner exits with code 1.
    return r.exitCode == 1;
}

QMap<QString, QString>& dumps()
{
    // A function-local static, so main fills the map once and the later lookups use it.
    static QMap<QString, QString> d;
    return d;
}

// One load into a fresh database, timed (ms); the server settles first (a dropped database is
// purged in the background), which is not timed. A failed load ends the benchmark.
double timedLoad(const char* what, const std::function<void()>& recreate, const std::function<bool()>& load)
{
    recreate();
    // The 1.5 s pause lets the server settle after the recreate, and it stays outside the timing.
    QThread::msleep(1500);
    QElapsedTimer t;
    t.start();
    if (!load())
        benchFail("%s failed", what);
    // Nanoseconds / 1e6 gives milliseconds, for example 2,500,000,000 ns -> 2,500 ms.
    return double(t.nsecsElapsed()) / 1e6;
}

// The dump must be there and large: a ratio of loading an empty file says nothing.
void requireDump(const QString& dump)
{
    const qint64 size = QFileInfo(dump).size();
    // 10 * (1 << 20) is 10,485,760 bytes.
    if (size < 10 * (1 << 20))
        benchFail("The dump %s has %.1f MB, less than the 10 MB the benchmark needs", qPrintable(dump),
                  double(size) / (1 << 20));
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = benchRounds(argc, argv, 4);
    // Both servers are checked before any dump is built. SQLite needs no server.
    if (server("postgres").isEmpty() || server("mariadb").isEmpty())
        benchFail("The PostgreSQL and MariaDB test servers are not running: scripts/test-servers start");
    dumps().insert("pg", pgDump());
    dumps().insert("my", myDump());
    dumps().insert("lite", liteDump());
    // Every dump is checked for size before any timing starts.
    for (auto it = dumps().cbegin(); it != dumps().cend(); ++it) {
        requireDump(it.value());
        std::printf("dump %s: %.1f MB\n", qPrintable(it.key()), double(QFileInfo(it.value()).size()) / (1 << 20));
    }
    std::printf("%d rounds, sides alternating\n\n", rounds);
    // The flush makes the sizes appear before the long loads begin.
    std::fflush(stdout);

    RoundTimes times;
    const QString pg = dumps().value("pg"), my = dumps().value("my"), lite = dumps().value("lite");
    // Within each pair, the runner and the client alternate round by round, loading the same file
    // into the same freshly recreated database.
    times.alternate(rounds, {
        {"runner pg", [&] {
             return timedLoad("the runner (PostgreSQL)", [] { pgRecreate("dl_bench_load"); },
                              [&] { return runner(pg, "PostgreSQL > BenchPG > dl_bench_load"); });
         }},
        {"psql", [&] {
             return timedLoad("psql", [] { pgRecreate("dl_bench_load"); }, [&] {
                 return run("psql", pgAddress() + QStringList{"-d", "dl_bench_load", "-f", pg}, {}, {}, pgEnv())
                            .exitCode == 0;
             });
         }},
    });
    times.print({"runner pg", "psql",
                 "skarvo -scriptfile runs the pg_dump file into a fresh database (process start, connect, every "
                 "statement and COPY block)",
                 "psql -f runs the same file into a fresh database (process start, connect, the file)"});
    times.alternate(rounds, {
        {"runner my", [&] {
             return timedLoad("the runner (MariaDB)", [] { myRecreate("dl_bench_load"); },
                              [&] { return runner(my, "MySQL > BenchMy > dl_bench_load"); });
         }},
        {"mariadb", [&] {
             return timedLoad("mariadb", [] { myRecreate("dl_bench_load"); }, [&] {
                 return run("mariadb", myAddress() + QStringList{"dl_bench_load"}, my).exitCode == 0;
             });
         }},
    });
    times.print({"runner my", "mariadb",
                 "skarvo -scriptfile runs the mariadb-dump file into a fresh database (process start, connect, "
                 "every statement)",
                 "the mariadb client runs the same file from its standard input into a fresh database"});
    // Removing both files makes every SQLite load create a new database file.
    const auto freshFiles = [] {
        QFile::remove(path("runner.db"));
        QFile::remove(path("cli.db"));
    };
    times.alternate(rounds, {
        {"runner lite", [&] {
             // The runner's target path ends in "x" after the BenchLite connection, whose database
             // file is runner.db.
             return timedLoad("the runner (SQLite)", freshFiles, [&] { return runner(lite, "SQLite > BenchLite > x"); });
         }},
        {"sqlite3", [&] {
             return timedLoad("sqlite3", freshFiles,
                              [&] { return run("sqlite3", {path("cli.db")}, lite).exitCode == 0; });
         }},
    });
    times.print({"runner lite", "sqlite3",
                 "skarvo -scriptfile runs the sqlite3 .dump file into a new database file",
                 "sqlite3 runs the same file from its standard input into a new database file"});
    return 0;
}
