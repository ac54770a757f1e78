// Fetching a big result into a MemTable through ODBC against the native driver of the same server
// in the same run: the Debian PostgreSQL ODBC driver against libpq, and MariaDB's ODBC driver
// against libmariadb, on the test servers (scripts/test-servers start).
//
// Prints, each as the median of alternating rounds with its spread, the time ratio ODBC / native
// (goal: at most 2 for PostgreSQL), the client CPU ratio, and
// the ratio of the ODBC MemTable fetch to the same driver's own minimal loop over the same rows
// (SQLFetch and SQLGetData as SQL_C_CHAR, no conversion: what the driver costs by itself, before
// any MemTable; goal at most 1.2 for PostgreSQL). The order of the sides flips every other round.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "RoundTimes.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "db/ResultSink.h"

namespace {

// The row count both prepare functions require before they reuse bench_rows, and the size of every
// fetched result. With ten columns, the minimal loop reads 10,000,000 values per round.
constexpr int kRows = 1000000;
// Each round registers every benchmark once. Five rounds therefore give five times per name in
// g_rounds, and RoundTimes pairs the i-th time of one name with the i-th time of another to form
// that round's ratio.
constexpr int kRounds = 5;
// The same ten columns on both servers. minimalLoop reads exactly columns 1 to 10, so this list
// and that loop's bound must change together.
const char* const kSelect =
    "SELECT id, qty, price, ratio, name, code, flag, day, stamp, note FROM bench_rows";

using Server = BenchServer;

// Looks up the connection details of the named test-server section, which is the PostgreSQL one by
// default.
Server server(const char* section = "postgres")
{
    return benchServer(QString::fromLatin1(section));
}

// The same map goes to the native and the ODBC drivers. ODBCDriver names the installed ODBC
// driver, e.g. "MariaDB Unicode" for the MariaDB runs.
db::ConnectionParams paramsOf(const Server& s, const char* odbcDriver = "PostgreSQL Unicode")
{
    return {{"Server", s.host},          {"Port", QString::number(s.port)}, {"Database", s.database},
            {"User_Name", s.user},       {"Password", s.password},          {"ODBCDriver", odbcDriver}};
}

// Holds every round's real and CPU time by name ("odbc", "odbc.cpu", "my.minimal", ...). The
// benchmark bodies fill it, and printSummary reads it only after all benchmarks have run.
RoundTimes g_rounds;

// beginResultSet makes a MemTable with the result's fields and hands it back, keeping its own
// reference so the caller can read the row count after execute returns.
class TableSink : public db::ResultSink {
public:
    db::MemTablePtr beginResultSet(const db::FieldDefs& fields) override
    {
        table = std::make_shared<db::MemTable>(fields);
        return table;
    }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
    // The table of the last result set begun; null until execute starts one.
    db::MemTablePtr table;
};

// Makes sure PostgreSQL holds bench_rows with exactly kRows rows. A table of another size, or a
// count that fails because the table is missing, leads to one multi-statement exec that drops,
// recreates, fills and analyses it. A table of the right size is kept, so repeated runs skip the
// load.
db::Result<> prepare(const Server& s)
{
    auto created = db::DriverRegistry::create("PG", paramsOf(s));
    if (!created.ok())
        return created;
    auto c = std::move(created).value();
    if (db::Result<> e = c->open(); !e.ok())
        return e;
    db::Query q(c.get());
    // Only the count decides reuse: a table with kRows rows is kept whatever its columns are.
    if (q.exec("SELECT count(*) FROM bench_rows").ok() && q.value(0).toLongLong() == kRows)
        return db::Ok();
    // Every value derives from g. For g = 7 this gives qty 7000021, price 1000.07, ratio 1.0, flag
    // false (7 % 3 is 1), and note "note " repeated 1 + 7 % 5 = 3 times.
    return q.exec(
        QString("DROP TABLE IF EXISTS bench_rows;"
                "CREATE TABLE bench_rows (id int PRIMARY KEY, qty bigint, price numeric(12,2), "
                "ratio float8, name varchar(40), code char(8), flag boolean, day date, stamp timestamp, "
                "note text);"
                "INSERT INTO bench_rows SELECT g, g::bigint * 1000003, (g % 100000) / 100.0 + 1000, g / 7.0, "
                "'name ' || g, substr(md5(g::text), 1, 8), g % 3 = 0, date '2000-01-01' + g % 9000, "
                "timestamp '2020-01-01' + g * interval '1 second', repeat('note ', 1 + g % 5) "
                "FROM generate_series(1, %1) g;"
                "ANALYZE bench_rows")
            .arg(kRows));
}

// The MariaDB counterpart of prepare, with the same reuse rule. Rows come from seq_1_to_N, the
// table MariaDB's Sequence engine provides for any N.
db::Result<> prepareMy(const Server& s)
{
    auto created = db::DriverRegistry::create("MySQL", paramsOf(s));
    if (!created.ok())
        return created;
    auto c = std::move(created).value();
    if (db::Result<> e = c->open(); !e.ok())
        return e;
    db::Query q(c.get());
    if (q.exec("SELECT count(*) FROM bench_rows").ok() && q.value(0).toLongLong() == kRows)
        return db::Ok();
    // The types follow MariaDB (decimal, double, datetime), so each column carries values like
    // those on PostgreSQL.
    return q.exec(QString("DROP TABLE IF EXISTS bench_rows;"
                          "CREATE TABLE bench_rows (id int PRIMARY KEY, qty bigint, price decimal(12,2), ratio double, "
                          "name varchar(40), code char(8), flag boolean, day date, stamp datetime, note text) "
                          "ENGINE=InnoDB;"
                          "INSERT INTO bench_rows SELECT seq, seq * 1000003, (seq % 100000) / 100.0 + 1000, seq / 7.0, "
                          "CONCAT('name ', seq), LEFT(MD5(seq), 8), seq % 3 = 0, "
                          "DATE_ADD('2000-01-01', INTERVAL seq % 9000 DAY), "
                          "DATE_ADD('2020-01-01', INTERVAL seq SECOND), REPEAT('note ', 1 + seq % 5) "
                          "FROM seq_1_to_%1")
                      .arg(kRows));
}

// Times one fetch per benchmark iteration. It opens a connection once, then for each iteration
// measures wall time and process CPU time around execute of kSelect into a fresh TableSink. It
// records them under name and name + ".cpu", and reports the row count as a counter.
void fetchInto(const char* driver, const std::string& name, benchmark::State& state,
               const char* section = "postgres", const char* odbcDriver = "PostgreSQL Unicode")
{
    // The connection is opened before the loop, so connecting stays out of the recorded times.
    auto c = db::DriverRegistry::create(driver, paramsOf(server(section), odbcDriver)).value();
    if (db::Result<> e = c->open(); !e.ok()) {
        state.SkipWithError(e.message().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QElapsedTimer t;
        const double cpu0 = RoundTimes::cpuMs();
        t.start();
        // A new sink per iteration makes each round build its MemTable from nothing; building it
        // is part of the timed work.
        TableSink sink;
        const db::Result<> e = c->execute(kSelect, sink);
        // Read right after execute returns, so the error check and the recording stay out of the
        // time.
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!e.ok()) {
            state.SkipWithError(e.message().toStdString().c_str());
            return;
        }
        g_rounds.record(name, ms);
        g_rounds.record(name + ".cpu", RoundTimes::cpuMs() - cpu0);
        // Shows in the benchmark output that the whole result arrived.
        state.counters["rows"] = sink.table->rowCount();
    }
}

void BM_NativeMemTable(benchmark::State& state)
{
    fetchInto("PG", "native", state);
}

void BM_OdbcMemTable(benchmark::State& state)
{
    fetchInto("ODBC", "odbc", state);
}

void BM_MyNativeMemTable(benchmark::State& state)
{
    fetchInto("MySQL", "my.native", state, "mariadb");
}

void BM_MyOdbcMemTable(benchmark::State& state)
{
    fetchInto("ODBC", "my.odbc", state, "mariadb", "MariaDB Unicode");
}

// The driver's own minimal loop over the same rows: SQLFetch, then SQLGetData of every column as
// SQL_C_CHAR (the driver's text of the value, no conversion asked for), every value looked at.
void minimalLoop(benchmark::State& state, const char* section, const char* odbcDriver, const std::string& name)
{
    // Talks to the ODBC driver manager directly, without db::Connection, so the measured time is
    // what the driver itself costs.
    const Server s = server(section);
    SQLHENV env;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc;
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // The driver name is the sixth argument so that it lands in DRIVER={...}, e.g. DRIVER={MariaDB
    // Unicode};SERVER=...
    const QByteArray cs = QString("DRIVER={%6};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
                              .arg(s.host, QString::number(s.port), s.database, s.user, s.password,
                                   QString::fromLatin1(odbcDriver))
                              .toUtf8();
    // SQL_DRIVER_NOPROMPT makes a failed connection return an error instead of asking for input.
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)cs.constData(), SQL_NTS, nullptr, 0, nullptr,
                                        SQL_DRIVER_NOPROMPT))) {
        state.SkipWithError("ODBC connection failed");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer t;
        const double cpu0 = RoundTimes::cpuMs();
        t.start();
        SQLHSTMT st;
        // A new statement handle per round, freed at the round's end, so every round runs the
        // SELECT from its start.
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        if (!SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR*)kSelect, SQL_NTS))) {
            state.SkipWithError("SQLExecDirect failed");
            return;
        }
        // Every value of bench_rows fits, including the longest, note, which has at most 25
        // characters.
        char text[1024];
        SQLLEN len;
        quint64 bytes = 0, rows = 0;
        // The loop ends when SQLFetch reports no more rows, or on an error.
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            ++rows;
            for (SQLUSMALLINT col = 1; col <= 10; ++col) {
                SQLGetData(st, col, SQL_C_CHAR, text, sizeof text, &len);
                // For NULL, len is SQL_NULL_DATA, which is negative, so NULLs and empty values add
                // nothing. Adding the first byte makes bytes depend on the data read, and
                // DoNotOptimize keeps the reads from being dropped.
                if (len > 0)
                    bytes += quint64(len) + quint8(text[0]);
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        benchmark::DoNotOptimize(bytes);
        g_rounds.record(name, double(t.nsecsElapsed()) / 1e6);
        g_rounds.record(name + ".cpu", RoundTimes::cpuMs() - cpu0);
        state.counters["rows"] = double(rows);
    }
    // Only after every iteration, so all rounds share one connection, like fetchInto.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

void BM_OdbcMinimalLoop(benchmark::State& state)
{
    minimalLoop(state, "postgres", "PostgreSQL Unicode", "minimal");
}

void BM_MyOdbcMinimalLoop(benchmark::State& state)
{
    minimalLoop(state, "mariadb", "MariaDB Unicode", "my.minimal");
}

// Registers all six benchmarks kRounds times, with the round in the name, e.g.
// "PG_ODBC_MemTable/round:3". Iterations(1) makes each registration one timed fetch, so each round
// records one time per name.
void registerRounds()
{
    for (int round = 1; round <= kRounds; ++round) {
        const std::string r = "/round:" + std::to_string(round);
        struct Entry {
            const char* name;
            void (*fn)(benchmark::State&);
        };
        const Entry entries[] = {{"PG_native_MemTable", BM_NativeMemTable},
                                 {"PG_ODBC_MemTable", BM_OdbcMemTable},
                                 {"PG_ODBC_minimal_loop", BM_OdbcMinimalLoop},
                                 {"MariaDB_native_MemTable", BM_MyNativeMemTable},
                                 {"MariaDB_ODBC_MemTable", BM_MyOdbcMemTable},
                                 {"MariaDB_ODBC_minimal_loop", BM_MyOdbcMinimalLoop}};
        // The order flips every other round, so that neither side always runs first.
        std::vector<Entry> order(std::begin(entries), std::end(entries));
        // In even rounds the MariaDB minimal loop runs first and the PostgreSQL native fetch last.
        if (round % 2 == 0)
            std::reverse(order.begin(), order.end());
        for (const Entry& e : order)
            benchmark::RegisterBenchmark((e.name + r).c_str(), e.fn)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
    }
}

// Each print takes {subject, reference, subjectDoes, referenceDoes, goal, cpuTime}; a goal of 0
// prints none.
void printSummary()
{
    std::printf("\n%d rows x 10 columns, %d rounds, sides alternating\n\n", kRows, kRounds);
    const char* odbc = "the ODBC driver (psqlODBC, \"PostgreSQL Unicode\") fetches the SELECT into a MemTable";
    const char* native = "the native PG driver (libpq) fetches the same SELECT into a MemTable";
    // The real-time comparison carries the goal of 2; its CPU-time twin just below has no goal.
    g_rounds.print({"odbc", "native", odbc, native, 2});
    g_rounds.print({"odbc", "native", odbc, native, 0, true});
    const char* minimal = "the driver's own minimal loop over the same rows: SQLFetch, SQLGetData of every column "
                          "as SQL_C_CHAR (no conversion asked for), every value looked at";
    g_rounds.print({"odbc", "minimal", odbc, minimal, 1.2});
    g_rounds.print({"odbc", "minimal", odbc, minimal, 0, true});
    const char* myOdbc = "the ODBC driver (\"MariaDB Unicode\") fetches the SELECT into a MemTable";
    const char* myNative = "the native MySQL driver (libmariadb) fetches the same SELECT into a MemTable";
    // The MariaDB comparisons have no goal, and the minimal-loop one compares real time only.
    g_rounds.print({"my.odbc", "my.native", myOdbc, myNative});
    g_rounds.print({"my.odbc", "my.native", myOdbc, myNative, 0, true});
    g_rounds.print({"my.odbc", "my.minimal", myOdbc, "the same minimal loop through that driver"});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Server s = server();
    // Stops before preparing anything when the servers are down.
    if (!s.started) {
        std::fprintf(stderr, "The test servers do not run; start them with scripts/test-servers start\n");
        return 1;
    }
    // MariaDB is prepared only after PostgreSQL succeeded, so the first failure is the one
    // reported.
    db::Result<> prepared = prepare(s);
    if (prepared.ok())
        prepared = prepareMy(server("mariadb"));
    if (!prepared.ok()) {
        std::fprintf(stderr, "Preparing the rows failed: %s\n", prepared.message().toUtf8().constData());
        return 1;
    }
    // Registered before RunSpecifiedBenchmarks, so a benchmark filter on the command line can
    // still select rounds or sides by name. Names left out then print "no time".
    registerRounds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after Shutdown, when g_rounds holds every round that ran.
    printSummary();
    return 0;
}
