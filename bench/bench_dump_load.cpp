// Dumps of at least 10 MB made by the servers' own tools (pg_dump's plain format with COPY data,
// mariadb-dump with its extended INSERTs, sqlite3's .dump with one INSERT per row), loaded into a
// fresh database by the console runner and by the server's own command-line client, in the same
// run. The dumps are of the Chinook corpus database, its tables copied until the dump is large
// enough. The PostgreSQL and MariaDB pairs need scripts/test-servers; the SQLite pair always runs.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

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
    QMap<QString, QString> values;
    QFile f(QStringLiteral(SKARVO_BUILD_DIR "/test-servers/servers.ini"));
    if (!f.open(QIODevice::ReadOnly))
        return values;
    bool in = false;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith('['))
            in = line.compare("[" + name + "]", Qt::CaseInsensitive) == 0;
        else if (in && line.contains('='))
            values.insert(line.section('=', 0, 0).trimmed().toLower(), line.section('=', 1).trimmed());
    }
    return values.value("started") == "1" ? values : QMap<QString, QString>();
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

void runner(benchmark::State& state, const QString& script, const QString& dbPath)
{
    const Result r = run(QStringLiteral(SKARVO_BIN_DIR "/skarvo"), {"-scriptfile", script, dbPath}, writeText("enter", "\n"),
                         {}, {{"XDG_CONFIG_HOME", settingsRoot()}});
    if (r.exitCode != 1)
        state.SkipWithError("the runner reported a failure");
}

QMap<QString, QString>& dumps()
{
    static QMap<QString, QString> d;
    return d;
}

void setCounters(benchmark::State& state, const QString& dump)
{
    state.counters["dump_MB"] = double(QFileInfo(dump).size()) / (1 << 20);
}

void BM_RunnerPgDump(benchmark::State& state)
{
    if (server("postgres").isEmpty())
        return state.SkipWithError("the PostgreSQL test server is not running");
    for (auto _ : state) {
        state.PauseTiming();
        pgRecreate("dl_bench_load");
        state.ResumeTiming();
        runner(state, dumps().value("pg"), "PostgreSQL > BenchPG > dl_bench_load");
    }
    setCounters(state, dumps().value("pg"));
}

void BM_PsqlPgDump(benchmark::State& state)
{
    if (server("postgres").isEmpty())
        return state.SkipWithError("the PostgreSQL test server is not running");
    for (auto _ : state) {
        state.PauseTiming();
        pgRecreate("dl_bench_load");
        state.ResumeTiming();
        run("psql", pgAddress() + QStringList{"-d", "dl_bench_load", "-f", dumps().value("pg")}, {}, {}, pgEnv());
    }
    setCounters(state, dumps().value("pg"));
}

void BM_RunnerMariaDbDump(benchmark::State& state)
{
    if (server("mariadb").isEmpty())
        return state.SkipWithError("the MariaDB test server is not running");
    for (auto _ : state) {
        state.PauseTiming();
        myRecreate("dl_bench_load");
        state.ResumeTiming();
        runner(state, dumps().value("my"), "MySQL > BenchMy > dl_bench_load");
    }
    setCounters(state, dumps().value("my"));
}

void BM_MariadbMariaDbDump(benchmark::State& state)
{
    if (server("mariadb").isEmpty())
        return state.SkipWithError("the MariaDB test server is not running");
    for (auto _ : state) {
        state.PauseTiming();
        myRecreate("dl_bench_load");
        state.ResumeTiming();
        run("mariadb", myAddress() + QStringList{"dl_bench_load"}, dumps().value("my"));
    }
    setCounters(state, dumps().value("my"));
}

void BM_RunnerSqliteDump(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path("runner.db"));
        state.ResumeTiming();
        runner(state, dumps().value("lite"), "SQLite > BenchLite > x");
    }
    setCounters(state, dumps().value("lite"));
}

void BM_Sqlite3SqliteDump(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path("cli.db"));
        state.ResumeTiming();
        run("sqlite3", {path("cli.db")}, dumps().value("lite"));
    }
    setCounters(state, dumps().value("lite"));
}

} // namespace

BENCHMARK(BM_RunnerPgDump)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsqlPgDump)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RunnerMariaDbDump)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MariadbMariaDbDump)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RunnerSqliteDump)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite3SqliteDump)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (!server("postgres").isEmpty())
        dumps().insert("pg", pgDump());
    if (!server("mariadb").isEmpty())
        dumps().insert("my", myDump());
    dumps().insert("lite", liteDump());
    for (auto it = dumps().cbegin(); it != dumps().cend(); ++it)
        std::printf("dump %s: %.1f MB\n", qPrintable(it.key()), double(QFileInfo(it.value()).size()) / (1 << 20));
    return runBenchmarksWithRatios(argc, argv,
                                   {{"BM_RunnerPgDump", "BM_PsqlPgDump"},
                                    {"BM_RunnerMariaDbDump", "BM_MariadbMariaDbDump"},
                                    {"BM_RunnerSqliteDump", "BM_Sqlite3SqliteDump"}});
}
