// Fetching a big result into a MemTable against the client library's own loop over the same
// rows, for PostgreSQL and MariaDB on the test servers (scripts/test-servers start).
//
// Prints, per server: the time ratio MemTable fetch / plain client-library loop (and for
// PostgreSQL also / `psql -A -t` to /dev/null), each the median of alternating rounds with its
// spread, and memory as a ratio to the raw data size (the
// sum of the values' text lengths as the server sends them): the table's memoryUsage() once
// fetched, the largest memoryUsage() seen while fetching, and the process's peak resident memory
// growth while fetching (which also counts the client library's buffers and the allocator).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <malloc.h>
#include <mysql.h>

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

// Sets the table size and also the fixtures' readiness test: a table whose row count differs is
// dropped and rebuilt with this many rows.
constexpr int kRows = 1000000;
// The reference loops and the drivers all run this same text, so every side fetches identical
// rows.
const char* const kSelect =
    "SELECT id, qty, price, ratio, name, code, flag, day, stamp, note FROM bench_rows";

using Server = BenchServer;

Server server(const char* section)
{
    return benchServer(QString::fromLatin1(section));
}

db::ConnectionParams paramsOf(const Server& s)
{
    return {{"Server", s.host},
            {"Port", QString::number(s.port)},
            {"Database", s.database},
            {"User_Name", s.user},
            {"Password", s.password}};
}

// Wall and CPU times per round, keyed like "pg.libpq" and "pg.libpq.cpu"; the benchmarks fill it
// and printSummary prints it.
RoundTimes g_rounds;
// Single figures for the summary (raw byte counts, fetched and peak memory); a key that was never
// set reads as 0 through operator[].
std::map<std::string, double> g_value;

// Returns the first number after `key` on its line of /proc/self/status, in kB: "VmRSS:   123456
// kB" gives 123456. It returns 0 when the file cannot be read or the key is absent.
long statusKb(const char* key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Runs before each measured fetch. malloc_trim(0) hands free heap back to the system so the
// baseline RSS is low. On Linux, writing 5 to clear_refs resets the peak that VmHWM reports, so
// the VmHWM read afterwards covers this fetch only.
void resetPeak()
{
    malloc_trim(0);
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A sink that keeps the result and samples its memory while rows arrive.
class TableSink : public db::ResultSink {
public:
    db::MemTablePtr beginResultSet(const db::FieldDefs& fields) override
    {
        // Makes a new table per result set; if a statement yields several, `table` keeps the last
        // one.
        table = std::make_shared<db::MemTable>(fields);
        return table;
    }
    void statementDone(qint64) override {}
    void serverMessage(const QString&) override {}
    bool shouldStop() const override
    {
        // Counts polls once a table exists and samples memoryUsage() only when the low 16 bits of
        // the count are zero, that is on polls 65536, 131072 and so on. It never asks to stop, and
        // the members are mutable because the method is const.
        if (table && (++m_polls & 0xffff) == 0)
            peak = std::max(peak, table->memoryUsage());
        return false;
    }
    db::MemTablePtr table;
    // The largest sampled size; it stays 0 when fewer than 65536 polls happen, which is why the
    // callers also take the final size.
    mutable size_t peak = 0;

private:
    mutable quint64 m_polls = 0;
};

// ---------------------------------------------------------------------------------------------
// fixtures

bool preparePg(const Server& s, QString* error)
{
    // Builds bench_rows on the PostgreSQL server unless it already holds exactly kRows rows;
    // `error` gets the message of a failed open or build.
    auto c = db::DriverRegistry::create("PG", paramsOf(s)).value();
    if (db::Result<> e = c->open(); !e.ok()) {
        *error = e.message();
        return false;
    }
    db::Query q(c.get());
    // A failed count, as when the table does not exist yet, falls through to the rebuild.
    if (q.exec("SELECT count(*) FROM bench_rows").ok() && q.value(0).toLongLong() == kRows)
        return true;
    // Each column is derived from the generate_series value g. For g = 7 this gives qty 7000021,
    // price 1000.07, ratio 1, flag false and note "note " three times. ANALYZE refreshes the
    // planner statistics after the load.
    const db::Result<> e = q.exec(
        QString(
            "DROP TABLE IF EXISTS bench_rows;"
            "CREATE TABLE bench_rows (id int PRIMARY KEY, qty bigint, price numeric(12,2), ratio "
            "float8, "
            "name varchar(40), code char(8), flag boolean, day date, stamp timestamp, note text);"
            "INSERT INTO bench_rows SELECT g, g::bigint * 1000003, (g % 100000) / 100.0 + 1000, g "
            "/ 7.0, "
            "'name ' || g, substr(md5(g::text), 1, 8), g % 3 = 0, date '2000-01-01' + g % 9000, "
            "timestamp '2020-01-01' + g * interval '1 second', repeat('note ', 1 + g % 5) "
            "FROM generate_series(1, %1) g;"
            "ANALYZE bench_rows")
            .arg(kRows));
    *error = e.message();
    // `error` is written on success too; the caller reads it only after a false return.
    return e.ok();
}

bool prepareMy(const Server& s, QString* error)
{
    auto c = db::DriverRegistry::create("MySQL", paramsOf(s)).value();
    if (db::Result<> e = c->open(); !e.ok()) {
        *error = e.message();
        return false;
    }
    db::Query q(c.get());
    if (q.exec("SELECT count(*) FROM bench_rows").ok() && q.value(0).toLongLong() == kRows)
        return true;
    // seq_1_to_N is MariaDB's sequence table, which gives seq from 1 to kRows in place of
    // generate_series.
    const db::Result<> e =
        q.exec(QString("DROP TABLE IF EXISTS bench_rows;"
                       "CREATE TABLE bench_rows (id int PRIMARY KEY, qty bigint, price "
                       "decimal(12,2), ratio double, "
                       "name varchar(40), code char(8), flag boolean, day date, stamp datetime, "
                       "note text) ENGINE=InnoDB;"
                       "INSERT INTO bench_rows SELECT seq, seq * 1000003, (seq % 100000) / 100.0 + "
                       "1000, seq / 7.0, "
                       "CONCAT('name ', seq), LEFT(MD5(seq), 8), seq % 3 = 0, "
                       "DATE_ADD('2000-01-01', INTERVAL seq % 9000 DAY), "
                       "DATE_ADD('2020-01-01', INTERVAL seq SECOND), REPEAT('note ', 1 + seq % 5) "
                       "FROM seq_1_to_%1")
                   .arg(kRows));
    *error = e.message();
    return e.ok();
}

// ---------------------------------------------------------------------------------------------
// PostgreSQL

QByteArray pgConninfo(const Server& s)
{
    return QString("host=%1 port=%2 dbname=%3 user=%4 password=%5")
        .arg(s.host, QString::number(s.port), s.database, s.user, s.password)
        .toUtf8();
}

// The plain libpq loop: single-row mode, every value looked at.
void BM_PgLibpqLoop(benchmark::State& state)
{
    const Server s = server("postgres");
    // On the failure path, the connection object is still freed with PQfinish.
    PGconn* c = PQconnectdb(pgConninfo(s).constData());
    if (PQstatus(c) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(c));
        PQfinish(c);
        return;
    }
    for (auto _ : state) {
        QElapsedTimer t;
        const double cpu0 = RoundTimes::cpuMs();
        t.start();
        quint64 bytes = 0, rows = 0;
        PQsendQuery(c, kSelect);
        // Single-row mode has to be set right after PQsendQuery and before the first PQgetResult.
        // Each row then arrives as its own PGRES_SINGLE_TUPLE result, followed by a final zero-row
        // result and then a null that ends the loop.
        PQsetSingleRowMode(c);
        while (PGresult* r = PQgetResult(c)) {
            if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
                ++rows;
                // Adds up the text length of each non-null value. Reading the first byte and
                // multiplying it by zero touches every value without changing the sum, and that
                // sum is the raw size the memory ratios divide by.
                for (int i = 0; i < PQnfields(r); ++i)
                    if (!PQgetisnull(r, 0, i))
                        bytes += quint64(PQgetlength(r, 0, i)) + quint8(PQgetvalue(r, 0, i)[0]) * 0;
            }
            PQclear(r);
        }
        benchmark::DoNotOptimize(bytes);
        g_rounds.record("pg.libpq", double(t.nsecsElapsed()) / 1e6);
        g_rounds.record("pg.libpq.cpu", RoundTimes::cpuMs() - cpu0);
        g_value["pg.raw"] = double(bytes);
        state.counters["rows"] = double(rows);
    }
    PQfinish(c);
}

void BM_PgMemTable(benchmark::State& state)
{
    const Server s = server("postgres");
    auto c = db::DriverRegistry::create("PG", paramsOf(s)).value();
    if (db::Result<> e = c->open(); !e.ok()) {
        state.SkipWithError(e.message().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        // The reset comes before the baseline is read, so both RSS figures start from the trimmed
        // heap.
        resetPeak();
        const long baseKb = statusKb("VmRSS:");
        QElapsedTimer t;
        const double cpu0 = RoundTimes::cpuMs();
        t.start();
        TableSink sink;
        const db::Result<> e = c->execute(kSelect, sink);
        // The time is taken before the /proc reads, so those reads stay outside the measurement.
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const long peakKb = statusKb("VmHWM:");
        // On failure the benchmark is skipped with the driver's message, and no figures are
        // recorded.
        if (!e.ok()) {
            state.SkipWithError(e.message().toStdString().c_str());
            return;
        }
        g_rounds.record("pg.memtable", ms);
        g_rounds.record("pg.memtable.cpu", RoundTimes::cpuMs() - cpu0);
        g_value["pg.memory"] = double(sink.table->memoryUsage());
        // Because sampling is sparse, the final size is taken as well, so the peak is never below
        // it.
        g_value["pg.peakTable"] = std::max(double(sink.peak), double(sink.table->memoryUsage()));
        // Keeps the largest growth in bytes over the iterations: a base of 100000 kB and a peak of
        // 350000 kB give 250000 × 1024 = 256,000,000 bytes.
        g_value["pg.peakRss"] = std::max(g_value["pg.peakRss"], double(peakKb - baseKb) * 1024);
        state.counters["rows"] = sink.table->rowCount();
    }
}

void BM_PgPsql(benchmark::State& state)
{
    const Server s = server("postgres");
    for (auto _ : state) {
        // Starts a fresh process each iteration, so the time includes psql's start, its connect
        // and its output formatting.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password goes through PGPASSWORD because psql is given no password argument; its
        // output is discarded to the null device.
        env.insert("PGPASSWORD", s.password);
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start("psql", {"-X", "-A", "-t", "-h", s.host, "-p", QString::number(s.port), "-U",
                         s.user, "-d", s.database, "-c", kSelect});
        // -1 waits without a timeout; a non-zero exit code skips the benchmark and reports psql's
        // standard error.
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return;
        }
        g_rounds.record("pg.psql", double(t.nsecsElapsed()) / 1e6);
    }
}

// ---------------------------------------------------------------------------------------------
// MariaDB

// The plain libmariadb loop: mysql_use_result, every value looked at.
void BM_MySqlClientLoop(benchmark::State& state)
{
    const Server s = server("mariadb");
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, s.host.toUtf8().constData(), s.user.toUtf8().constData(),
                            s.password.toUtf8().constData(), s.database.toUtf8().constData(),
                            unsigned(s.port), nullptr, 0)) {
        state.SkipWithError(mysql_error(m));
        mysql_close(m);
        return;
    }
    mysql_set_character_set(m, "utf8mb4");
    for (auto _ : state) {
        QElapsedTimer t;
        const double cpu0 = RoundTimes::cpuMs();
        t.start();
        quint64 bytes = 0, rows = 0;
        mysql_real_query(m, kSelect, qstrlen(kSelect));
        // mysql_use_result streams rows from the server one at a time instead of buffering the
        // whole result the way mysql_store_result does.
        MYSQL_RES* res = mysql_use_result(m);
        const unsigned int cols = mysql_num_fields(res);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long* lengths = mysql_fetch_lengths(res);
            ++rows;
            // A null value is a null pointer in the row; its length comes from mysql_fetch_lengths
            // rather than from the text.
            for (unsigned int i = 0; i < cols; ++i)
                if (row[i])
                    bytes += lengths[i] + quint8(row[i][0]) * 0;
        }
        mysql_free_result(res);
        benchmark::DoNotOptimize(bytes);
        g_rounds.record("my.client", double(t.nsecsElapsed()) / 1e6);
        g_rounds.record("my.client.cpu", RoundTimes::cpuMs() - cpu0);
        g_value["my.raw"] = double(bytes);
        state.counters["rows"] = double(rows);
    }
    mysql_close(m);
}

void BM_MySqlMemTable(benchmark::State& state)
{
    // Measured in the same way as BM_PgMemTable, with the figures kept under the "my." keys.
    const Server s = server("mariadb");
    auto c = db::DriverRegistry::create("MySQL", paramsOf(s)).value();
    if (db::Result<> e = c->open(); !e.ok()) {
        state.SkipWithError(e.message().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        resetPeak();
        const long baseKb = statusKb("VmRSS:");
        QElapsedTimer t;
        const double cpu0 = RoundTimes::cpuMs();
        t.start();
        TableSink sink;
        const db::Result<> e = c->execute(kSelect, sink);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const long peakKb = statusKb("VmHWM:");
        if (!e.ok()) {
            state.SkipWithError(e.message().toStdString().c_str());
            return;
        }
        g_rounds.record("my.memtable", ms);
        g_rounds.record("my.memtable.cpu", RoundTimes::cpuMs() - cpu0);
        g_value["my.memory"] = double(sink.table->memoryUsage());
        g_value["my.peakTable"] = std::max(double(sink.peak), double(sink.table->memoryUsage()));
        g_value["my.peakRss"] = std::max(g_value["my.peakRss"], double(peakKb - baseKb) * 1024);
        state.counters["rows"] = sink.table->rowCount();
    }
}

constexpr int kRounds = 5;

// Rounds of reference and driver one after the other, so that a slow phase of the machine (it is
// shared) hits both sides of a ratio alike; every other round in the reverse order.
void registerRounds()
{
    for (int round = 1; round <= kRounds; ++round) {
        // Each benchmark is registered once per round under a suffixed name such as
        // "PG_MemTable/round:2", with one iteration, so every round records one fetch per side.
        const std::string r = "/round:" + std::to_string(round);
        struct Entry {
            const char* name;
            void (*fn)(benchmark::State&);
        };
        const Entry entries[] = {{"PG_libpq_loop", BM_PgLibpqLoop},
                                 {"PG_MemTable", BM_PgMemTable},
                                 {"PG_psql", BM_PgPsql},
                                 {"MariaDB_client_loop", BM_MySqlClientLoop},
                                 {"MariaDB_MemTable", BM_MySqlMemTable}};
        // The order flips every other round, so that neither side always runs first.
        std::vector<Entry> order(std::begin(entries), std::end(entries));
        // Rounds are counted from 1, so rounds 2 and 4 run the list backwards: MariaDB_MemTable
        // first and PG_libpq_loop last.
        if (round % 2 == 0)
            std::reverse(order.begin(), order.end());
        // The library runs benchmarks in registration order by default, so this order is also the
        // run order.
        for (const Entry& e : order)
            benchmark::RegisterBenchmark((e.name + r).c_str(), e.fn)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
    }
}

void printSummary()
{
    // Returns 0 when the reference is 0, as when its benchmark was skipped and never set the
    // value.
    auto ratio = [](double a, double b) {
        return b > 0 ? a / b : 0.0;
    };
    std::printf("\n%d rows x 10 columns, %d rounds, sides alternating\n\n", kRows, kRounds);
    const char* pgOurs = "the PG driver fetches the SELECT into a MemTable on an open connection";
    const char* pgLoop = "a bare libpq loop in single-row mode over the same SELECT, every value looked at";
    g_rounds.print({"pg.memtable", "pg.libpq", pgOurs, pgLoop, 1.3});
    // The same pair again, with goal 0 and the trailing flag set; each side recorded both a
    // wall-clock series and a .cpu series under these names.
    g_rounds.print({"pg.memtable", "pg.libpq", pgOurs, pgLoop, 0, true});
    // psql has no .cpu series, because its work happens in another process.
    g_rounds.print({"pg.memtable", "pg.psql", pgOurs,
                    "psql -X -A -t -c with the SELECT to /dev/null (its process start and connect included)", 1.0});
    const double pgRaw = g_value["pg.raw"];
    // The memory ratios divide by the raw text size from the libpq loop: 110 MB fetched over 100
    // MB raw prints 1.10.
    std::printf("  PostgreSQL raw data %.1f MB; memory ratio fetched %.2f (goal <= 1.2), peak of the table "
                "%.2f, peak of the process %.2f (goal <= 1.5)\n\n",
                pgRaw / 1048576, ratio(g_value["pg.memory"], pgRaw), ratio(g_value["pg.peakTable"], pgRaw),
                ratio(g_value["pg.peakRss"], pgRaw));
    const char* myOurs = "the MySQL driver fetches the SELECT into a MemTable on an open connection";
    const char* myLoop = "a bare libmariadb loop (mysql_use_result) over the same SELECT, every value looked at";
    g_rounds.print({"my.memtable", "my.client", myOurs, myLoop, 1.3});
    g_rounds.print({"my.memtable", "my.client", myOurs, myLoop, 0, true});
    const double myRaw = g_value["my.raw"];
    std::printf("  MariaDB raw data %.1f MB; memory ratio fetched %.2f (goal <= 1.2), peak of the table "
                "%.2f, peak of the process %.2f (goal <= 1.5)\n",
                myRaw / 1048576, ratio(g_value["my.memory"], myRaw), ratio(g_value["my.peakTable"], myRaw),
                ratio(g_value["my.peakRss"], myRaw));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const Server pg = server("postgres"), my = server("mariadb");
    // Both servers must be running; otherwise nothing is prepared or registered.
    if (!pg.started || !my.started) {
        std::fprintf(stderr,
                     "The test servers do not run; start them with scripts/test-servers start\n");
        return 1;
    }
    // PostgreSQL is prepared first and MariaDB only when that succeeds, so `error` holds the
    // message of whichever one failed.
    if (!preparePg(pg, &error) || !prepareMy(my, &error)) {
        std::fprintf(stderr, "Preparing the rows failed: %s\n", error.toUtf8().constData());
        return 1;
    }
    registerRounds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary comes after Shutdown and uses only the figures the runs left in g_rounds and
    // g_value.
    printSummary();
    return 0;
}
