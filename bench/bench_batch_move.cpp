// Batch move of 1,000,000 rows PostgreSQL -> SQLite and SQLite -> PostgreSQL, against the
// command-line route over a file in the same run: psql \copy into a CSV file plus sqlite3
// .import, and sqlite3 CSV output plus psql \copy. Needs the PostgreSQL test server
// (scripts/test-servers start).
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchPg.h"
#include "BenchSupport.h"
#include "db/BatchMove.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// Each benchmark opens its own PostgreSQL connection through this.
db::ConnectionPtr pg()
{
    return openBenchPg();
}

// Opens, or creates, the named SQLite file in the benchmark work directory.
db::ConnectionPtr lite(const QString& file)
{
    auto c = db::DriverRegistry::create("SQLite", {{"Database", benchWorkDir().filePath(file)}, {"OpenMode", "CreateUTF8"}}).value();
    (void)c->open();
    return c;
}

// Runs sql and discards its result.
void exec(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    (void)q.exec(sql);
}

// Runs a command-line tool to its end, with stdout going to stdoutFile or discarded. Closing the
// write channel gives the tool end-of-input at once, and waitForFinished(-1) waits without a time
// limit. Success means exit code 0.
bool runTool(const QString& program, const QStringList& args, const QString& stdoutFile = {})
{
    QProcess p;
    p.setProcessEnvironment(benchPgEnvironment());
    p.setStandardOutputFile(stdoutFile.isEmpty() ? QProcess::nullDevice() : stdoutFile);
    p.start(program, args);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.exitCode() == 0;
}

// Shared by the PostgreSQL source table and the table the command-line route creates, so both
// routes load the same columns.
const char* kColumns = "id bigint, name varchar(40), amount numeric(10,2), ratio double precision, "
                       "day date, at timestamp, note text";

// Builds both sources with 1,000,000 rows. Every fourth row (n = 4, 8, ...) has a NULL note, so
// both routes carry NULLs. On SQLite, a recursive CTE counts n from 1 up.
void setup()
{
    auto p = pg();
    exec(*p, "DROP TABLE IF EXISTS bm_src; DROP TABLE IF EXISTS bm_back; DROP TABLE IF EXISTS bm_cli");
    exec(*p, QStringLiteral("CREATE TABLE bm_src (%1)").arg(kColumns));
    exec(*p, "INSERT INTO bm_src SELECT n, 'name ' || n, (n % 10000) / 100.0, n / 7.0, "
             "date '2000-01-01' + (n % 9000), timestamp '2010-01-01' + n * interval '1 minute', "
             "CASE WHEN n % 4 = 0 THEN NULL ELSE 'note ' || n END FROM generate_series(1, 1000000) n");
    auto l = lite("src.db");
    exec(*l, "DROP TABLE IF EXISTS bm_src; CREATE TABLE bm_src (id INTEGER, name VARCHAR(40), amount NUMERIC(10,2), "
             "ratio REAL, day DATE, at DATETIME, note TEXT);"
             "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 1000000) "
             "INSERT INTO bm_src SELECT n, 'name ' || n, (n % 10000) / 100.0, n / 7.0, date('2000-01-01', '+' || (n % 9000) || ' days'), "
             "datetime('2010-01-01', '+' || n || ' minutes'), CASE WHEN n % 4 = 0 THEN NULL ELSE 'note ' || n END FROM s");
}

// Each iteration deletes target.db first, so BatchMove creates bm_copy in an empty file. A count
// other than 1,000,000 rows marks the benchmark as failed.
void BM_BatchMovePgToSqlite(benchmark::State& state)
{
    auto p = pg();
    for (auto _ : state) {
        QFile::remove(benchWorkDir().filePath("target.db"));
        auto l = lite("target.db");
        db::BatchMove m(*p, *l);
        m.setSourceSql("SELECT * FROM bm_src");
        m.setTargetTable("bm_copy");
        const db::Result<qint64> n = m.execute();
        if (!n.ok() || n.value() != 1000000)
            state.SkipWithError(n.ok() ? "wrong row count" : qPrintable(n.message()));
    }
}

// The reference for the PostgreSQL-to-SQLite move: psql writes the CSV and sqlite3 reads it into
// the same table definition. Removing cli.db each round lets CREATE TABLE succeed.
void BM_PsqlCopyThenSqliteImport(benchmark::State& state)
{
    const QString csv = benchWorkDir().filePath("pg.csv");
    for (auto _ : state) {
        QFile::remove(benchWorkDir().filePath("cli.db"));
        if (!runTool("psql", benchPsqlArgs() << "-c" << QStringLiteral("\\copy bm_src TO '%1' CSV").arg(csv)) ||
            !runTool("sqlite3", {benchWorkDir().filePath("cli.db"),
                                 "CREATE TABLE bm_copy (id INTEGER, name VARCHAR(40), amount NUMERIC(10,2), "
                                 "ratio REAL, day DATE, at DATETIME, note TEXT)",
                                 ".mode csv", QStringLiteral(".import %1 bm_copy").arg(csv)}))
            state.SkipWithError("psql or sqlite3 failed");
    }
}

// Reads src.db from setup. bm_back is dropped before each move, so BatchMove creates it anew.
void BM_BatchMoveSqliteToPg(benchmark::State& state)
{
    auto p = pg();
    auto l = lite("src.db");
    for (auto _ : state) {
        exec(*p, "DROP TABLE IF EXISTS bm_back");
        db::BatchMove m(*l, *p);
        m.setSourceSql("SELECT * FROM bm_src");
        m.setTargetTable("bm_back");
        const db::Result<qint64> n = m.execute();
        if (!n.ok() || n.value() != 1000000)
            state.SkipWithError(n.ok() ? "wrong row count" : qPrintable(n.message()));
    }
}

// The reference for the SQLite-to-PostgreSQL move: psql recreates bm_cli from kColumns, sqlite3's
// stdout goes to lite.csv, and psql copies it in. The first tool that fails stops the chain for
// that iteration.
void BM_SqliteCsvThenPsqlCopy(benchmark::State& state)
{
    const QString csv = benchWorkDir().filePath("lite.csv");
    for (auto _ : state) {
        if (!runTool("psql", benchPsqlArgs() << "-c"
                                             << QStringLiteral("DROP TABLE IF EXISTS bm_cli; CREATE TABLE bm_cli (%1)")
                                                    .arg(kColumns)) ||
            !runTool("sqlite3", {"-csv", benchWorkDir().filePath("src.db"), "SELECT * FROM bm_src"}, csv) ||
            !runTool("psql", benchPsqlArgs() << "-c" << QStringLiteral("\\copy bm_cli FROM '%1' CSV").arg(csv)))
            state.SkipWithError("psql or sqlite3 failed");
    }
}

} // namespace

// One iteration per benchmark in real time, so each figure is one complete move, including the
// tools' process start-up.
BENCHMARK(BM_BatchMovePgToSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PsqlCopyThenSqliteImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BatchMoveSqliteToPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SqliteCsvThenPsqlCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    if (!benchServer("postgres").started) {
        std::fprintf(stderr, "The PostgreSQL test server is not running: scripts/test-servers start\n");
        return 1;
    }
    // Runs before any benchmark, so building the source tables stays out of every figure.
    setup();
    return runBenchmarksWithRatios(
        argc, argv,
        {{"BM_BatchMovePgToSqlite", "BM_PsqlCopyThenSqliteImport",
          "db::BatchMove copies SELECT * of 1,000,000 x 7 from PostgreSQL into a new table of a new SQLite file",
          "psql \\copy of the table to a CSV file, then sqlite3 creates the table and .import's the file"},
         {"BM_BatchMoveSqliteToPg", "BM_SqliteCsvThenPsqlCopy",
          "db::BatchMove copies SELECT * of 1,000,000 x 7 from SQLite into a new PostgreSQL table",
          "psql creates the table, sqlite3 -csv writes the rows to a file, psql \\copy's it in"}});
}
