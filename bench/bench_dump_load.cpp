// Dumps of at least 10 MB made by the servers' own tools (pg_dump's plain format with COPY data,
// mariadb-dump with its extended INSERTs, sqlite3's .dump with one INSERT per row), loaded into a
// fresh database by the console runner and by the server's own command-line client, in the same
// run, taking turns. The dumps are of the Chinook corpus database, its tables copied until the
// dump is large enough. The PostgreSQL and MariaDB pairs need scripts/test-servers; the SQLite
// pair always runs.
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

constexpr int kCopies = 26; // Chinook's tables this many times: a dump of 10 MB and more

QTemporaryDir& work()
{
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

struct Result {
    int exitCode = -1;
    QString out, err;
};

Result run(const QString& program, const QStringList& args, const QString& input = {}, const QString& output = {},
           const QMap<QString, QString>& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    e.remove("DISPLAY");
    p.setProcessEnvironment(e);
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    p.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    p.start(program, args);
    if (input.isEmpty())
        p.closeWriteChannel();
    p.waitForFinished(-1);
    return {p.exitCode(), {}, QString::fromUtf8(p.readAllStandardError())};
}

QString corpusFile(const QString& name, const QString& drop)
{
    QFile f(QStringLiteral(SKARVO_SOURCE_DIR "/../shared/corpus/chinook/") + name);
    f.open(QIODevice::ReadOnly);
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
    return {{"PGPASSWORD", server("postgres").value("superpassword")}};
}

QStringList pgAddress()
{
    const auto s = server("postgres");
    return {"-X", "-q", "-h", s.value("host"), "-p", s.value("port"), "-U", s.value("superuser")};
}

void pgRecreate(const QString& db)
{
    run("psql", pgAddress() + QStringList{"-d", "postgres", "-c", "DROP DATABASE IF EXISTS " + db + " WITH (FORCE)",
                                          "-c", "CREATE DATABASE " + db},
        {}, {}, pgEnv());
}

QString pgDump()
{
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
    run("mariadb-dump", myAddress() + QStringList{"--routines", "--triggers", "dl_bench_src", "--result-file=" + dump});
    return dump;
}

// ---- SQLite

QString liteDump()
{
    const QString source = path("source.db");
    run("sqlite3", {source}, corpusFile("Chinook_Sqlite.sql", "^$x"));
    const QStringList tables{"Album", "Artist", "Customer", "Employee", "Genre", "Invoice", "InvoiceLine",
                             "MediaType", "Playlist", "PlaylistTrack", "Track"};
    QString copies = "BEGIN;\n";
    for (int i = 2; i <= kCopies; ++i)
        for (const QString& t : tables)
            copies += QString("CREATE TABLE \"%1_%2\" AS SELECT * FROM \"%1\";\n").arg(t).arg(i);
    copies += "COMMIT;\n";
    run("sqlite3", {source}, writeText("lite-copies.sql", copies));
    const QString dump = path("lite.sql");
    run("sqlite3", {source, ".dump"}, {}, dump);
    return dump;
}

// ---- the runner

QString settingsRoot()
{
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
    const Result r = run(QStringLiteral(SKARVO_BIN_DIR "/skarvo"), {"-scriptfile", script, dbPath}, writeText("enter", "\n"),
                         {}, {{"XDG_CONFIG_HOME", settingsRoot()}});
    return r.exitCode == 1;
}

QMap<QString, QString>& dumps()
{
    static QMap<QString, QString> d;
    return d;
}

// One load into a fresh database, timed; the server settles first (a dropped database is purged
// in the background), which is not timed.
double timedLoad(const std::function<void()>& recreate, const std::function<bool()>& load, bool* ok)
{
    recreate();
    QThread::msleep(1500);
    QElapsedTimer t;
    t.start();
    *ok = load() && *ok;
    return double(t.nsecsElapsed()) / 1e9;
}

// The runner and the native client take turns, each round in the other order, so that neither
// meets the server's background work more often. The benchmark's time is the runner's; the
// client's is a counter, and the ratio of their sums is printed.
void loadPair(benchmark::State& state, const char* name, const QString& dump, const std::function<void()>& recreate,
              const std::function<bool()>& runnerLoad, const std::function<bool()>& nativeLoad)
{
    double runnerTotal = 0, nativeTotal = 0;
    bool ok = true;
    int round = 0;
    for (auto _ : state) {
        double runnerTime = 0;
        if (round++ % 2 == 0) {
            nativeTotal += timedLoad(recreate, nativeLoad, &ok);
            runnerTotal += runnerTime = timedLoad(recreate, runnerLoad, &ok);
        } else {
            runnerTotal += runnerTime = timedLoad(recreate, runnerLoad, &ok);
            nativeTotal += timedLoad(recreate, nativeLoad, &ok);
        }
        state.SetIterationTime(runnerTime);
    }
    if (!ok)
        return state.SkipWithError("the runner reported a failure");
    state.counters["dump_MB"] = double(QFileInfo(dump).size()) / (1 << 20);
    state.counters["native_ms"] = nativeTotal * 1000 / round;
    state.counters["runner_ms"] = runnerTotal * 1000 / round;
    std::printf("ratio runner / %s = %.3f\n", name, runnerTotal / nativeTotal);
}

void BM_PgDump(benchmark::State& state)
{
    if (server("postgres").isEmpty())
        return state.SkipWithError("the PostgreSQL test server is not running");
    const QString dump = dumps().value("pg");
    loadPair(
        state, "psql (pg_dump)", dump, [] { pgRecreate("dl_bench_load"); },
        [&] { return runner(dump, "PostgreSQL > BenchPG > dl_bench_load"); },
        [&] {
            return run("psql", pgAddress() + QStringList{"-d", "dl_bench_load", "-f", dump}, {}, {}, pgEnv()).exitCode == 0;
        });
}

void BM_MariaDbDump(benchmark::State& state)
{
    if (server("mariadb").isEmpty())
        return state.SkipWithError("the MariaDB test server is not running");
    const QString dump = dumps().value("my");
    loadPair(
        state, "mariadb (mariadb-dump)", dump, [] { myRecreate("dl_bench_load"); },
        [&] { return runner(dump, "MySQL > BenchMy > dl_bench_load"); },
        [&] { return run("mariadb", myAddress() + QStringList{"dl_bench_load"}, dump).exitCode == 0; });
}

void BM_SqliteDump(benchmark::State& state)
{
    const QString dump = dumps().value("lite");
    loadPair(
        state, "sqlite3 (.dump)", dump,
        [] {
            QFile::remove(path("runner.db"));
            QFile::remove(path("cli.db"));
        },
        [&] { return runner(dump, "SQLite > BenchLite > x"); },
        [&] { return run("sqlite3", {path("cli.db")}, dump).exitCode == 0; });
}

} // namespace

BENCHMARK(BM_PgDump)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();
BENCHMARK(BM_MariaDbDump)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();
BENCHMARK(BM_SqliteDump)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

int main(int argc, char** argv)
{
    if (!server("postgres").isEmpty())
        dumps().insert("pg", pgDump());
    if (!server("mariadb").isEmpty())
        dumps().insert("my", myDump());
    dumps().insert("lite", liteDump());
    for (auto it = dumps().cbegin(); it != dumps().cend(); ++it)
        std::printf("dump %s: %.1f MB\n", qPrintable(it.key()), double(QFileInfo(it.value()).size()) / (1 << 20));
    return runBenchmarksWithRatios(argc, argv, {});
}
