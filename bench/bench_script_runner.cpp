// A script of 100,000 INSERT statements run by the console script runner against the command-line
// clients of the same servers, on the same file in the same run: SQLite (sqlite3) and the
// PostgreSQL test server (psql -f; scripts/test-servers start).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include "BenchServer.h"
#include "BenchSupport.h"

namespace {

// Each script inserts this many rows into bench_ins, one INSERT statement per row.
constexpr int kStatements = 100000;

// A function-local static, so one temporary directory is created on first use and shared by the
// scripts, the database files and the settings; QTemporaryDir removes it when the program exits.
QTemporaryDir& work()
{
    static QTemporaryDir dir;
    return dir;
}

QString scriptPath(bool sqlite = false)
{
    return work().filePath(sqlite ? "inserts-sqlite.sql" : "inserts.sql");
}

// The same statements for both kinds; the SQLite copy first turns off syncing to disk so that
// both sides measure statement handling rather than the disk's flush latency.
void writeScript(bool sqlite)
{
    QFile f(scriptPath(sqlite));
    f.open(QIODevice::WriteOnly);
    if (sqlite)
        f.write("PRAGMA synchronous = OFF;\nPRAGMA journal_mode = MEMORY;\n");
    // IF NOT EXISTS lets the script run even if the table is already there; each timed round still
    // starts empty, because the SQLite file is deleted and the PostgreSQL table is dropped first.
    f.write("CREATE TABLE IF NOT EXISTS bench_ins (id INTEGER, name VARCHAR(40), amount NUMERIC(10,2));\n");
    // For example, i = 1234 writes VALUES (1234, 'name 1234', 234.25).
    for (int i = 0; i < kStatements; ++i)
        f.write(QStringLiteral("INSERT INTO bench_ins VALUES (%1, 'name %1', %2.25);\n").arg(i).arg(i % 1000).toUtf8());
}

// Key/value pairs of the PostgreSQL section of the test servers' file, empty when not started.
QMap<QString, QString> pgServer()
{
    return benchServer("postgres").values;
}

// The program's exit code, -1 when it crashed.
int run(const QString& program, const QStringList& args, const QMap<QString, QString>& env = {},
        const QString& input = {})
{
    // The given variables are laid over a copy of this process's environment, so entries in env
    // replace inherited ones with the same name.
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.setStandardOutputFile(QProcess::nullDevice());
    // When a file is given it becomes the child's standard input; otherwise the write channel is
    // closed, so a child that reads its input sees end of file instead of waiting.
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    p.start(program, args);
    if (input.isEmpty())
        p.closeWriteChannel();
    // A timeout of -1 waits without limit.
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A settings directory whose Connections.ini names the benchmark's databases.
QString settingsRoot()
{
    // The runner is pointed at this directory through XDG_CONFIG_HOME, and Connections.ini is
    // written in its Skarvo 32bit subdirectory.
    const QString root = work().filePath("config");
    QDir().mkpath(root + "/Skarvo 32bit");
    QString conns = QStringLiteral("[BenchLite]\nDriverID=SQLite\nDatabase=%1\nOpenMode=CreateUTF8\n")
                        .arg(work().filePath("runner.db"));
    const auto pg = pgServer();
    // The BenchPG section is written only when the server's values are known.
    if (!pg.isEmpty())
        conns += QStringLiteral("[BenchPG]\nDriverID=PG\nServer=%1\nPort=%2\nUser_Name=%3\nPassword=%4\nDatabase=%5\n")
                     .arg(pg.value("host"), pg.value("port"), pg.value("user"), pg.value("password"), pg.value("database"));
    QFile f(root + "/Skarvo 32bit/Connections.ini");
    f.open(QIODevice::WriteOnly);
    f.write(conns.toUtf8());
    return root;
}

void BM_RunnerSqlite(benchmark::State& state)
{
    // The settings are written once, outside the timed loop.
    const QString root = settingsRoot();
    for (auto _ : state) {
        // Deleting the file makes every round create a new database.
        QFile::remove(work().filePath("runner.db"));
        // The runner exits with 1 when every statement ran.
        if (run(QStringLiteral(SKARVO_BIN_DIR "/skarvo"), {"-scriptfile", scriptPath(true), "SQLite > BenchLite > x"},
                {{"XDG_CONFIG_HOME", root}, {"QT_QPA_PLATFORM", "offscreen"}}) != 1)
            state.SkipWithError("the runner reported a failure");
    }
}

void BM_Sqlite3Cli(benchmark::State& state)
{
    for (auto _ : state) {
        QFile::remove(work().filePath("cli.db"));
        // sqlite3 gets the same SQLite copy of the script on standard input; exit code 0 counts as
        // success.
        if (run("sqlite3", {work().filePath("cli.db")}, {}, scriptPath(true)) != 0)
            state.SkipWithError("sqlite3 failed");
    }
}

void BM_RunnerPostgres(benchmark::State& state)
{
    if (pgServer().isEmpty()) {
        state.SkipWithError("the PostgreSQL test server is not running");
        return;
    }
    const QString root = settingsRoot();
    const auto pg = pgServer();
    for (auto _ : state) {
        // The drop's exit code is ignored, and it sits inside the timed loop, so both PostgreSQL
        // benchmarks pay for it.
        run("psql", {"-h", pg.value("host"), "-p", pg.value("port"), "-U", pg.value("user"), "-d",
                     pg.value("database"), "-q", "-c", "DROP TABLE IF EXISTS bench_ins"},
            {{"PGPASSWORD", pg.value("password")}});
        if (run(QStringLiteral(SKARVO_BIN_DIR "/skarvo"),
                {"-scriptfile", scriptPath(), "PostgreSQL > BenchPG > " + pg.value("database")},
                {{"XDG_CONFIG_HOME", root}, {"QT_QPA_PLATFORM", "offscreen"}}) != 1)
            state.SkipWithError("the runner reported a failure");
    }
}

void BM_PsqlFile(benchmark::State& state)
{
    const auto pg = pgServer();
    if (pg.isEmpty()) {
        state.SkipWithError("the PostgreSQL test server is not running");
        return;
    }
    for (auto _ : state) {
        run("psql", {"-h", pg.value("host"), "-p", pg.value("port"), "-U", pg.value("user"), "-d",
                     pg.value("database"), "-q", "-c", "DROP TABLE IF EXISTS bench_ins"},
            {{"PGPASSWORD", pg.value("password")}});
        // -X skips the psqlrc file, and ON_ERROR_STOP=1 makes psql stop with a nonzero exit at the
        // first failing statement.
        if (run("psql", {"-h", pg.value("host"), "-p", pg.value("port"), "-U", pg.value("user"), "-d",
                         pg.value("database"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-f", scriptPath()},
                {{"PGPASSWORD", pg.value("password")}}) != 0)
            state.SkipWithError("psql failed");
    }
}

} // namespace

// One iteration each, timed by wall clock, because the work runs in child processes rather than in
// this one.
BENCHMARK(BM_RunnerSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Sqlite3Cli)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RunnerPostgres)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PsqlFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    // The program stops here, before any script is written, when the PostgreSQL server's values
    // are missing.
    if (pgServer().isEmpty())
        benchFail("The PostgreSQL test server is not running: scripts/test-servers start");
    // Both scripts are written before any benchmark starts, so writing them is never timed.
    writeScript(false);
    writeScript(true);
    // Each entry pairs a subject benchmark with its reference, followed by the description printed
    // for each side.
    return runBenchmarksWithRatios(
        argc, argv,
        {{"BM_RunnerSqlite", "BM_Sqlite3Cli",
          "skarvo -scriptfile: a script of 100,000 INSERTs into a new SQLite file (process start included)",
          "sqlite3 reading the same script from standard input into a new file"},
         {"BM_RunnerPostgres", "BM_PsqlFile",
          "psql drops the table, then skarvo -scriptfile runs the 100,000 INSERTs on the PostgreSQL server",
          "psql drops the table, then psql -f runs the same script"}});
}
