// How long a cancel takes to end a running statement: a statement that would run for half a
// minute is started on a thread of its own and the connection's cancel() called from this one;
// the time is from the call to the statement's return with "cancelled". PostgreSQL and MariaDB
// (the test servers, scripts/test-servers start) and SQLite, on the native drivers. No reference
// program does the same, so each figure stands against its goal (the user waits for Stop).
// Run: build/bench/bench_cancel [--rounds=N] (default 5)
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>

#include "BenchPg.h"
#include "BenchServer.h"
#include "BenchSupport.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

constexpr double kGoalMs = 1000;

// Runs `sql` on a thread, cancels it 300 ms after it started, and returns the ms from the cancel
// to the statement's end; ends the benchmark when the statement was not cancelled.
double cancelMs(db::Connection& c, const QString& sql)
{
    std::atomic<bool> started = false;
    auto worker = std::async(std::launch::async, [&] {
        db::Query q(&c);
        started = true;
        return q.exec(sql);
    });
    while (!started)
        QThread::msleep(5);
    QThread::msleep(300);
    const auto t0 = std::chrono::steady_clock::now();
    c.cancel();
    if (worker.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        benchFail("%s: the cancel did not end the statement", qPrintable(c.driverId()));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const db::Result<> e = worker.get();
    if (e.ok() || e.error().layerCode != db::Error::Cancelled)
        benchFail("%s: the statement ended without being cancelled: %s", qPrintable(c.driverId()),
                  qPrintable(e.message()));
    return ms;
}

db::ConnectionPtr openMariaDb()
{
    const BenchServer s = benchServer(QStringLiteral("mariadb"));
    auto c = db::DriverRegistry::create("MySQL", {{"Server", s.host},
                                                  {"Port", QString::number(s.port)},
                                                  {"User_Name", s.user},
                                                  {"Password", s.password},
                                                  {"Database", s.database}})
                 .value();
    if (const db::Result<> e = c->open(); !e.ok())
        benchFail("MariaDB: %s", qPrintable(e.message()));
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = benchRounds(argc, argv, 5);
    if (!benchServer("postgres").started || !benchServer("mariadb").started)
        benchFail("The PostgreSQL and MariaDB test servers are not running: scripts/test-servers start");
    auto pg = openBenchPg();
    if (!pg->isOpen())
        benchFail("Could not connect to PostgreSQL");
    auto my = openMariaDb();
    QTemporaryDir dir;
    auto lite = db::DriverRegistry::create("SQLite", {{"Database", dir.filePath("cancel.db")}, {"OpenMode", "CreateUTF8"}})
                    .value();
    if (const db::Result<> e = lite->open(); !e.ok())
        benchFail("SQLite: %s", qPrintable(e.message()));

    std::printf("%d rounds, the kinds taking turns\n\n", rounds);
    RoundTimes times;
    times.alternate(rounds, {
        {"PostgreSQL", [&] { return cancelMs(*pg, "SELECT pg_sleep(30)"); }},
        {"MariaDB", [&] { return cancelMs(*my, "SELECT SLEEP(30)"); }},
        {"SQLite", [&] {
             return cancelMs(*lite, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                    "SELECT COUNT(*) FROM c");
         }},
    });
    const struct {
        const char* name;
        const char* does;
    } kinds[] = {
        {"PostgreSQL", "SELECT pg_sleep(30) cancelled (libpq's cancel request) 300 ms after it started"},
        {"MariaDB", "SELECT SLEEP(30) cancelled (KILL QUERY on a second connection) 300 ms after it started"},
        {"SQLite", "an endless recursive count cancelled (sqlite3_interrupt) 300 ms after it started"},
    };
    for (const auto& k : kinds) {
        const std::vector<double>& v = times.times(k.name);
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        std::printf("  %s: %s\n      from cancel() to the statement's end: median %.1f ms (%.1f .. %.1f)  goal <= %.0f ms\n\n",
                    k.name, k.does, times.median(k.name), *lo, *hi, kGoalMs);
    }
    return 0;
}
