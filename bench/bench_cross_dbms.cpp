// A statement of a SQL tab that names a 1,000,000-row table of another connection, both ways
// between PostgreSQL and SQLite: the reference copied by CrossDbmsTables, then the statement, then
// the clean-up. References measured in the same run: db::BatchMove alone plus the same statement
// on the copied table, and the command-line route (psql \copy + sqlite3 .import, or sqlite3 CSV
// output + psql \copy) plus the statement in the target's own client. The counter
// peak_rss_growth_MB is the growth of the process's peak resident memory during one statement
// over its resident memory before it (the peak is reset first through /proc/self/clear_refs).
// Needs the PostgreSQL test server (scripts/test-servers start).
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchPg.h"
#include "BenchSupport.h"
#include "datamodule/CrossDbmsTables.h"
#include "db/BatchMove.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// Each call opens a new connection to the test server.
db::ConnectionPtr pg()
{
    return openBenchPg();
}

db::ConnectionPtr lite(const QString& file)
{
    // The file lives in the benchmark's work directory and is created if missing. The open result
    // is not checked; a failed open shows up in later statements.
    auto c = db::DriverRegistry::create("SQLite", {{"Database", benchWorkDir().filePath(file)}, {"OpenMode", "CreateUTF8"}}).value();
    (void)c->open();
    return c;
}

// Reports any error on stderr and returns whether the statement succeeded. When firstValue is
// given and the statement produced a table, it also gets column 0 of the current row.
bool exec(db::Connection& c, const QString& sql, QString* firstValue = nullptr)
{
    db::Query q(&c);
    const db::Result<> e = q.exec(sql);
    if (!e.ok())
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    if (firstValue && q.table())
        *firstValue = q.value(0).toString();
    return e.ok();
}

// Runs a client tool with the PostgreSQL environment, so psql reaches the test server. Standard
// output goes to stdoutFile or is discarded. The process's input is closed at once so it sees end
// of input, and the wait has no timeout. Success means exit code 0.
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

// The PostgreSQL column types of the big table.
const char* kColumns = "id bigint, name varchar(40), amount numeric(10,2), ratio double precision, "
                       "day date, at timestamp, note text";
// The SQLite counterparts of kColumns. The sqlite3 route also uses them to create its target table
// before .import.
const char* kLiteColumns = "id INTEGER, name VARCHAR(40), amount NUMERIC(10,2), ratio REAL, day DATE, at DATETIME, note TEXT";
// The statement, with %1 for the big table; xb_small is a table of the tab's own database.
const char* kStatement = "SELECT count(*), sum(s.id * f.factor) FROM %1 s JOIN xb_small f ON f.id = s.id % 10";

// Builds the same 1,000,000 rows on both sides, plus xb_small (ids 0-9) on PostgreSQL. Every id %
// 10 matches exactly one xb_small row, so count(*) is 1,000,000 (for example, id 1,000,000 joins
// id 0). Every route checks that count.
void setup()
{
    auto p = pg();
    exec(*p, "DROP TABLE IF EXISTS xb_src; DROP TABLE IF EXISTS xb_small; DROP TABLE IF EXISTS xb_cli");
    exec(*p, QStringLiteral("CREATE TABLE xb_src (%1)").arg(kColumns));
    exec(*p, "INSERT INTO xb_src SELECT n, 'name ' || n, (n % 10000) / 100.0, n / 7.0, "
             "date '2000-01-01' + (n % 9000), timestamp '2010-01-01' + n * interval '1 minute', "
             "CASE WHEN n % 4 = 0 THEN NULL ELSE 'note ' || n END FROM generate_series(1, 1000000) n");
    // ANALYZE refreshes the planner's statistics after the bulk insert.
    exec(*p, "CREATE TABLE xb_small (id integer PRIMARY KEY, factor integer); "
             "INSERT INTO xb_small SELECT n, n * 3 + 1 FROM generate_series(0, 9) n; ANALYZE");
    auto l = lite("src.db");
    exec(*l, QStringLiteral("DROP TABLE IF EXISTS xb_src; CREATE TABLE xb_src (%1);"
                            "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 1000000) "
                            "INSERT INTO xb_src SELECT n, 'name ' || n, (n % 10000) / 100.0, n / 7.0, "
                            "date('2000-01-01', '+' || (n % 9000) || ' days'), datetime('2010-01-01', '+' || n || ' minutes'), "
                            "CASE WHEN n % 4 = 0 THEN NULL ELSE 'note ' || n END FROM s")
                 .arg(kLiteColumns));
}

// A fresh SQLite tab database holding xb_small.
db::ConnectionPtr sqliteTab()
{
    // Removing the file makes each iteration start from a new database holding only xb_small.
    QFile::remove(benchWorkDir().filePath("tab.db"));
    auto l = lite("tab.db");
    exec(*l, "CREATE TABLE xb_small (id INTEGER PRIMARY KEY, factor INTEGER);"
             "WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < 9) "
             "INSERT INTO xb_small SELECT n, n * 3 + 1 FROM s");
    return l;
}

// Reads a line such as "VmRSS:  204800 kB" from the process status. It drops the key, trims the
// rest and returns the first token, here 204800. It returns 0 when the file can't be read or the
// key isn't there.
qint64 statusKb(const char* key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Measures the growth of the peak resident memory over the resident memory at construction.
class RssGrowth {
public:
    RssGrowth()
    {
        QFile f("/proc/self/clear_refs");
        if (f.open(QIODevice::WriteOnly))
            f.write("5"); // resets VmHWM to the current resident size
        // The baseline is the resident size right after the reset, so megabytes() measures only
        // the growth after construction.
        m_start = statusKb("VmRSS:");
    }
    // For example, a peak 204,800 kB above the baseline gives 200 MB.
    double megabytes() const { return double(statusKb("VmHWM:") - m_start) / 1024.0; }

private:
    qint64 m_start = 0;
};

// The first result column must read exactly this, compared as text.
const QString kExpectedCount = "1000000";

// Each iteration times a fresh tab connection plus the full CrossDbmsTables path: transfer,
// statement, then drop.
void crossDbms(benchmark::State& state, bool pgIntoSqlite)
{
    auto p = pg();
    double growth = 0;
    for (auto _ : state) {
        db::ConnectionPtr tab = pgIntoSqlite ? sqliteTab() : pg();
        // The resolver ignores its three arguments. It always hands out the other side: a new
        // PostgreSQL connection, or src.db.
        CrossDbmsTables tables([&](const QString&, const QString&, const QString&) -> db::Result<db::ConnectionPtr> {
            return pgIntoSqlite ? pg() : lite("src.db");
        });
        // References in the @@@[...] form that CrossDbmsTables resolves, one for each direction.
        const QString ref = pgIntoSqlite ? "@@@[PostgreSQL].[Bench].[db].[public].[xb_src]"
                                         : "@@@[SQLite].[Bench].[NO_DB_NAME].[main].[xb_src]";
        // Created before the transfer, so the peak covers the copy, the statement and the drop.
        RssGrowth rss;
        db::Query q(tab.get());
        q.setSql(QString::fromLatin1(kStatement).arg(ref));
        if (auto e = tables.TransferTablesForQuery(q, *tab); !e.ok()) {
            state.SkipWithError(qPrintable(e.message()));
            break;
        }
        const db::Result<> ran = q.exec();
        // The temporary tables are dropped before the result is checked, so a failed statement
        // still cleans up.
        tables.DropTempTables(*tab);
        // This keeps the largest growth over all iterations.
        growth = std::max(growth, rss.megabytes());
        if (!ran.ok() || q.value(0).toString() != kExpectedCount) {
            state.SkipWithError(ran.ok() ? "wrong row count" : qPrintable(ran.message()));
            break;
        }
    }
    state.counters["peak_rss_growth_MB"] = growth;
}

// The reference for crossDbms: the same copy done directly with db::BatchMove into xb_copy, then
// the same statement, then the drop.
void batchMoveAlone(benchmark::State& state, bool pgIntoSqlite)
{
    for (auto _ : state) {
        db::ConnectionPtr tab = pgIntoSqlite ? sqliteTab() : pg();
        db::ConnectionPtr source = pgIntoSqlite ? pg() : lite("src.db");
        // A leftover xb_copy from a broken earlier run would otherwise collide with the target
        // table.
        exec(*tab, "DROP TABLE IF EXISTS xb_copy");
        db::BatchMove m(*source, *tab);
        m.setSourceSql("SELECT * FROM xb_src");
        m.setSourceTable(pgIntoSqlite ? "public" : "main", "xb_src");
        m.setTargetTable("xb_copy");
        // execute() returns the number of rows moved, or an error.
        const db::Result<qint64> n = m.execute();
        QString count;
        const bool ran = exec(*tab, QString::fromLatin1(kStatement).arg("xb_copy"), &count);
        exec(*tab, "DROP TABLE xb_copy");
        if (!n.ok() || !ran || count != kExpectedCount) {
            state.SkipWithError(n.ok() ? "wrong row count" : qPrintable(n.message()));
            break;
        }
    }
}

void BM_CrossDbmsPgIntoSqliteTab(benchmark::State& state) { crossDbms(state, true); }
void BM_BatchMoveAndStatementPgIntoSqlite(benchmark::State& state) { batchMoveAlone(state, true); }
void BM_CrossDbmsSqliteIntoPgTab(benchmark::State& state) { crossDbms(state, false); }
void BM_BatchMoveAndStatementSqliteIntoPg(benchmark::State& state) { batchMoveAlone(state, false); }

void BM_PsqlCopySqliteImportAndStatement(benchmark::State& state)
{
    const QString csv = benchWorkDir().filePath("pg.csv");
    for (auto _ : state) {
        // Recreates tab.db with xb_small and closes the connection at once, so that sqlite3 can
        // open the file.
        sqliteTab().reset();
        runTool("psql", benchPsqlArgs() << "-c" << QStringLiteral("\\copy xb_src TO '%1' CSV").arg(csv));
        const QString out = benchWorkDir().filePath("cli.out");
        // sqlite3 runs the arguments after the file in order: create the table, switch to CSV,
        // import, then the statement. Its output goes to cli.out.
        runTool("sqlite3", {benchWorkDir().filePath("tab.db"), QStringLiteral("CREATE TABLE xb_copy (%1)").arg(kLiteColumns),
                            ".mode csv", QStringLiteral(".import %1 xb_copy").arg(csv),
                            QString::fromLatin1(kStatement).arg("xb_copy")},
                out);
        QFile f(out);
        // sqlite3's output starts with the count, so the check is a prefix match on "1000000".
        if (!f.open(QIODevice::ReadOnly) || !f.readAll().startsWith(kExpectedCount.toLatin1())) {
            state.SkipWithError("the command-line route gave another count");
            break;
        }
    }
}

void BM_SqliteCsvPsqlCopyAndStatement(benchmark::State& state)
{
    const QString csv = benchWorkDir().filePath("lite.csv");
    for (auto _ : state) {
        // Without a header option, sqlite3 -csv writes only the rows, which is what the following
        // \copy ... CSV reads.
        runTool("sqlite3", {"-csv", benchWorkDir().filePath("src.db"), "SELECT * FROM xb_src"}, csv);
        const QString out = benchWorkDir().filePath("cli.out");
        // psql runs each -c in order. -At prints unaligned tuples only, so the statement's line
        // reads "1000000|<sum>".
        runTool("psql", benchPsqlArgs() << "-At" << "-c" << QStringLiteral("DROP TABLE IF EXISTS xb_cli") << "-c"
                                   << QStringLiteral("CREATE TABLE xb_cli (%1)").arg(kColumns) << "-c"
                                   << QStringLiteral("\\copy xb_cli FROM '%1' CSV").arg(csv) << "-c"
                                   << QString::fromLatin1(kStatement).arg("xb_cli"),
                out);
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly) || !f.readAll().contains(QByteArray(kExpectedCount.toLatin1() + "|"))) {
            state.SkipWithError("the command-line route gave another count");
            break;
        }
    }
}

} // namespace

// Each route runs once, timed by wall clock, because much of the work happens in server and tool
// processes this process's CPU time would miss.
BENCHMARK(BM_CrossDbmsPgIntoSqliteTab)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BatchMoveAndStatementPgIntoSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PsqlCopySqliteImportAndStatement)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CrossDbmsSqliteIntoPgTab)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BatchMoveAndStatementSqliteIntoPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SqliteCsvPsqlCopyAndStatement)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    // Without the server, the program stops before setup, with a hint on how to start it.
    if (!benchServer("postgres").started) {
        std::fprintf(stderr, "The PostgreSQL test server is not running: scripts/test-servers start\n");
        return 1;
    }
    // The source tables are built once, before any benchmark.
    setup();
    const char* intoLite = "a SQLite tab's statement naming the 1,000,000-row PostgreSQL table: CrossDbmsTables "
                           "copies it into a temporary table, the statement runs, the copy is dropped";
    const char* intoPg = "a PostgreSQL tab's statement naming the 1,000,000-row SQLite table: CrossDbmsTables "
                         "copies it into a temporary table, the statement runs, the copy is dropped";
    // These entries have no ratio argument, unlike the completion benchmark's limit of 2.
    return runBenchmarksWithRatios(
        argc, argv,
        {{"BM_CrossDbmsPgIntoSqliteTab", "BM_BatchMoveAndStatementPgIntoSqlite", intoLite,
          "db::BatchMove of the table into a SQLite table, the same statement on it, the table dropped"},
         {"BM_CrossDbmsPgIntoSqliteTab", "BM_PsqlCopySqliteImportAndStatement", intoLite,
          "psql \\copy of the table to CSV, then sqlite3 creates a table, .import's the file and runs the "
          "statement"},
         {"BM_CrossDbmsSqliteIntoPgTab", "BM_BatchMoveAndStatementSqliteIntoPg", intoPg,
          "db::BatchMove of the table into a PostgreSQL table, the same statement on it, the table dropped"},
         {"BM_CrossDbmsSqliteIntoPgTab", "BM_SqliteCsvPsqlCopyAndStatement", intoPg,
          "sqlite3 -csv of the table to a file, then psql creates a table, \\copy's the file in and runs the "
          "statement"}});
}
