// From "Execute" in a SQL tab to the first screen of rows, for a SELECT of 1,000,000 rows x 10
// columns from the PostgreSQL test server (scripts/test-servers start), against the plain libpq
// fetch of the same rows (single-row mode, every value looked at) measured in the same run.
//
// The tab runs the statement on its worker, fetches every row into its result copy, hands the
// result step to the UI thread, builds the result frame and paints its grid; the time ends when
// the grid's viewport gets its first paint event with rows. Rounds of reference and subject
// alternate so that a slow phase of the shared machine hits both sides of the ratio alike. The
// rest of the fetch is also timed, with the longest pause of the UI thread's events meanwhile.
//
// The result frame appears while the rows are still fetched: the first painted screen of the
// 1,000,000-row result is compared with that of the same query limited to 1,000 rows (flat: it
// does not depend on the result's size), and the time to the end of the fetch is kept beside it,
// with the memory of the finished result. The same is measured on a SQLite file holding the same
// rows.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "BenchSupport.h"
#include "controls/TQoGrid.h"
#include "controls/TQoMemo.h"
#include "datamodule/TDM.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "grid/TfraGridFrame.h"
#include "sqlframe/TfraSQLFrame.h"
#include "BenchServer.h"
#include "TfraSQLFrameProbe.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kRounds = 5;
const char* const kSelect =
    "SELECT id, qty, price, ratio, name, code, flag, day, stamp, note FROM bench_rows";

using Server = BenchServer;

Server pgServer()
{
    return benchServer("postgres");
}

QString prepareRows(const Server& s)
{
    auto c = db::DriverRegistry::create("PG", {{"Server", s.host},
                                               {"Port", QString::number(s.port)},
                                               {"Database", s.database},
                                               {"User_Name", s.user},
                                               {"Password", s.password}}).value();
    if (db::Result<> e = c->open(); !e.ok())
        return e.message();
    db::Query q(c.get());
    if (q.exec("SELECT count(*) FROM bench_rows").ok() && q.value(0).toLongLong() == kRows)
        return {};
    const db::Result<> made = q.exec(QString("DROP TABLE IF EXISTS bench_rows;"
                          "CREATE TABLE bench_rows (id int PRIMARY KEY, qty bigint, price numeric(12,2), "
                          "ratio float8, name varchar(40), code char(8), flag boolean, day date, "
                          "stamp timestamp, note text);"
                          "INSERT INTO bench_rows SELECT g, g::bigint * 1000003, (g % 100000) / 100.0 + 1000, "
                          "g / 7.0, 'name ' || g, substr(md5(g::text), 1, 8), g % 3 = 0, "
                          "date '2000-01-01' + g % 9000, timestamp '2020-01-01' + g * interval '1 second', "
                          "repeat('note ', 1 + g % 5) FROM generate_series(1, %1) g; ANALYZE bench_rows")
                      .arg(kRows));
    return made.ok() ? QString() : made.message();
}

std::map<std::string, std::vector<double>> g_ms;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<double> roundRatios(const std::string& a, const std::string& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < std::min(g_ms[a].size(), g_ms[b].size()); ++i)
        r.push_back(g_ms[a][i] / g_ms[b][i]);
    return r;
}

double medianRatio(const std::string& a, const std::string& b)
{
    return median(roundRatios(a, b));
}

// "spread <lowest> .. <highest>" of the rounds' ratios a / b.
std::string spread(const std::string& a, const std::string& b)
{
    const std::vector<double> r = roundRatios(a, b);
    if (r.empty())
        return "no rounds";
    char text[64];
    std::snprintf(text, sizeof text, "spread %.2f .. %.2f", *std::min_element(r.begin(), r.end()),
                  *std::max_element(r.begin(), r.end()));
    return text;
}

// The reference: libpq's own loop over the rows.
void BM_LibpqFetch(benchmark::State& state)
{
    const Server s = pgServer();
    const QByteArray conninfo = QString("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                    .arg(s.host, QString::number(s.port), s.database, s.user, s.password)
                                    .toUtf8();
    PGconn* c = PQconnectdb(conninfo.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(c));
        PQfinish(c);
        return;
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        quint64 bytes = 0, rows = 0;
        PQsendQuery(c, kSelect);
        PQsetSingleRowMode(c);
        while (PGresult* r = PQgetResult(c)) {
            if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
                ++rows;
                for (int i = 0; i < PQnfields(r); ++i)
                    if (!PQgetisnull(r, 0, i))
                        bytes += quint64(PQgetlength(r, 0, i)) + quint8(PQgetvalue(r, 0, i)[0]) * 0;
            }
            PQclear(r);
        }
        benchmark::DoNotOptimize(bytes);
        g_ms["libpq"].push_back(double(t.nsecsElapsed()) / 1e6);
        state.counters["rows"] = double(rows);
    }
    PQfinish(c);
}

// The same rows in a SQLite file (types as SQLite stores them).
QString prepareSqliteRows(const QString& file)
{
    auto c = db::DriverRegistry::create("SQLite", {{"Database", file}, {"OpenMode", "CreateUTF8"}}).value();
    if (db::Result<> e = c->open(); !e.ok())
        return e.message();
    db::Query q(c.get());
    const db::Result<> made = q.exec(QString("CREATE TABLE bench_rows (id integer PRIMARY KEY, qty bigint, "
                          "price numeric(12,2), ratio double, name varchar(40), code char(8), flag boolean, "
                          "day date, stamp timestamp, note text);"
                          "INSERT INTO bench_rows WITH RECURSIVE n(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM n "
                          "WHERE g < %1) SELECT g, g * 1000003, (g % 100000) / 100.0 + 1000, g / 7.0, "
                          "'name ' || g, substr(hex(randomblob(4)), 1, 8), g % 3 = 0, "
                          "date('2000-01-01', '+' || (g % 9000) || ' days'), "
                          "datetime('2020-01-01', '+' || g || ' seconds'), "
                          "substr('note note note note note ', 1, 5 * (1 + g % 5)) FROM n")
                      .arg(kRows));
    return made.ok() ? QString() : made.message();
}

// SQL tabs on the test server and on the SQLite file, alive for the whole program.
struct Tabs {
    QTemporaryDir home;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfraSQLFrame> pg, lite;
    QString error;

    Tabs()
    {
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        const Server s = pgServer();
        const QString file = home.path() + "/bench.db";
        if (error = prepareSqliteRows(file); !error.isEmpty())
            return;
        const QString dir = home.path() + "/Skarvo 32bit/";
        QDir().mkpath(dir);
        QFile ini(dir + "Connections.ini");
        ini.open(QIODevice::WriteOnly);
        ini.write(QString("[Bench]\nDriverID=PG\nServer=%1\nPort=%2\nDatabase=%3\nUser_Name=%4\nPassword=%5\n\n"
                          "[BenchLite]\nDriverID=SQLite\nDatabase=%6\n")
                      .arg(s.host, QString::number(s.port), s.database, s.user, s.password, file)
                      .toUtf8());
        ini.close();
        dm = std::make_unique<TDM>(TDM::Environment{SKARVO_BIN_DIR, [this](const QString& m) { error = m; }});
        if (!dm->DataModuleCreate())
            return;
        pg = open("PostgreSQL > Bench > " + s.database);
        lite = open("SQLite > BenchLite > NO_DB_NAME");
    }

    std::unique_ptr<TfraSQLFrame> open(const QString& path)
    {
        auto frame = std::make_unique<TfraSQLFrame>(dm.get(), nullptr);
        frame->resize(1200, 800);
        frame->show();
        (void)frame->SetDatabase(path, true, true);
        if (!QTest::qWaitFor([&] { return frame->DBConnState() == dbcsConnected; }, 20000))
            error = "the tab did not connect to " + path;
        return frame;
    }
};

// Calls `seen` with the receiver of every paint event of the application.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(std::function<void(QObject*)> seen) : m_seen(std::move(seen)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_seen(watched);
        return false;
    }

private:
    std::function<void(QObject*)> m_seen;
};

Tabs& tabs()
{
    static Tabs t;
    return t;
}

// Arguments: 0 the whole result, 1 the same query limited to 1,000 rows; 0 PostgreSQL, 1 SQLite.
void BM_ExecuteToFirstScreen(benchmark::State& state)
{
    const bool small = state.range(0) != 0;
    const bool sqlite = state.range(1) != 0;
    const std::string key = std::string(sqlite ? "lite" : "tab") + (small ? "_1k" : "");
    Tabs& t = tabs();
    TfraSQLFrame* fp = sqlite ? t.lite.get() : t.pg.get();
    if (!t.error.isEmpty() || !fp) {
        state.SkipWithError(t.error.toStdString().c_str());
        return;
    }
    TfraSQLFrame& f = *fp;
    for (auto _ : state) {
        // The previous round's rows go outside the measurement; its task has ended.
        QTest::qWaitFor([&] { return !f.QueryInProgress() && !f.RunTaskActive(); }, 30000);
        f.DestroyRSComponents();
        parts(f).FResultSetsCount = 0;
        QCoreApplication::processEvents();
        f.UpdateActions();
        parts(f).MemoCode->setPlainText(small ? QString(kSelect) + " ORDER BY id LIMIT 1000" : QString(kSelect));
        f.UpdateActions();
        QElapsedTimer timer;
        timer.start();
        // The event loop waits as the program's own does, not spinning beside the worker; the
        // time is taken when the result grid's viewport receives its first paint with rows.
        QEventLoop loop;
        double firstPaint = -1;
        TPaintWatch watch([&](QObject* watched) {
            TfraGridFrame* fr = f.ResultFrames().value(0);
            if (firstPaint < 0 && fr && watched == fr->ResultGrid()->viewport() &&
                fr->ResultGrid()->RowCount() > 0) {
                firstPaint = double(timer.nsecsElapsed()) / 1e6;
                loop.quit();
            }
        });
        qApp->installEventFilter(&watch);
        QObject::connect(&f, &TfraSQLFrame::RunEnded, &loop, [&] {
            if (f.ResultFrames().isEmpty())
                loop.quit(); // the statement failed
        });
        parts(f).acExecuteSQL->trigger();
        loop.exec();
        qApp->removeEventFilter(&watch);
        TfraGridFrame* frame = f.ResultFrames().value(0);
        if (!frame || firstPaint < 0) {
            state.SkipWithError(f.MessagesText().toStdString().c_str());
            return;
        }
        g_ms[key].push_back(firstPaint);
        // The rest of the fetch, outside the first screen. A 10 ms timer meanwhile shows how long
        // the UI thread is kept from its events (the longest gap between two of its ticks).
        if (f.QueryInProgress()) {
            QEventLoop rest;
            QObject::connect(&f, &TfraSQLFrame::RunEnded, &rest, &QEventLoop::quit);
            QElapsedTimer tick;
            tick.start();
            double longest = 0;
            QTimer ticks;
            ticks.setInterval(10);
            QObject::connect(&ticks, &QTimer::timeout, &rest, [&] {
                longest = std::max(longest, double(tick.nsecsElapsed()) / 1e6);
                tick.restart();
            });
            ticks.start();
            rest.exec();
            g_ms[key + "_gap"].push_back(longest);
        }
        g_ms[key + "_end"].push_back(double(timer.nsecsElapsed()) / 1e6);
        // The memory of the finished result (its stored rows).
        g_ms[key + "_mb"].push_back(double(f.ResultFrames().value(0)->Dataset()->memoryUsage()) / (1 << 20));
        state.counters["rows"] = double(f.ResultFrames().value(0)->ResultGrid()->RowCount());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Server s = pgServer();
    if (!s.started) {
        std::fprintf(stderr, "The test servers do not run; start them with scripts/test-servers start\n");
        return 1;
    }
    if (const QString e = prepareRows(s); !e.isEmpty()) {
        std::fprintf(stderr, "Preparing the rows failed: %s\n", e.toUtf8().constData());
        return 1;
    }
    for (int round = 1; round <= kRounds; ++round) {
        const std::string r = "/round:" + std::to_string(round);
        // The reference goes first in odd rounds and last in even ones.
        const auto reference = [&] {
            benchmark::RegisterBenchmark(("libpq_fetch" + r).c_str(), BM_LibpqFetch)
                ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
        };
        if (round % 2)
            reference();
        for (int sqlite = 0; sqlite < 2; ++sqlite) {
            const std::string on = sqlite ? "sqlite_" : "";
            // The 1,000-row side goes first in even rounds.
            for (int limited : {round % 2 ? 0 : 1, round % 2 ? 1 : 0})
                benchmark::RegisterBenchmark(
                    (on + (limited ? "execute_to_first_screen_1000_rows" : "execute_to_first_screen") + r).c_str(),
                    BM_ExecuteToFirstScreen)
                    ->Args({limited, sqlite})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
        }
        if (round % 2 == 0)
            reference();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d rows x 10 columns, %d rounds: median tab %.0f ms, median libpq %.0f ms\n", kRows,
                kRounds, median(g_ms["tab_end"]), median(g_ms["libpq"]));
    std::printf("  execute_to_end_of_fetch: Execute in a SQL tab until its result holds every row (worker fetch, "
                "result frame, first paint)\n"
                "  libpq_fetch: a bare libpq single-row-mode loop over the same SELECT, every value looked at\n");
    std::printf("ratio execute_to_end_of_fetch / libpq_fetch = %.2f (median of the rounds' ratios), %s  goal <= 1.5\n",
                medianRatio("tab_end", "libpq"), spread("tab_end", "libpq").c_str());
    std::printf("  first screen: Execute until the grid's first paint with rows, for the 1,000,000-row SELECT and "
                "for the same SELECT limited to 1,000 rows\n");
    for (const char* on : {"tab", "lite"}) {
        const std::string k = on;
        std::printf("%s first screen: median %.0f ms for %d rows, %.0f ms for 1000 rows; ratio %.2f, %s  goal <= 1.2\n",
                    k == "tab" ? "PostgreSQL" : "SQLite", median(g_ms[k]), kRows, median(g_ms[k + "_1k"]),
                    medianRatio(k, k + "_1k"), spread(k, k + "_1k").c_str());
        std::printf("    end of the fetch: median %.0f ms; finished result %.1f MiB; longest UI gap while "
                    "fetching: median %.0f ms\n",
                    median(g_ms[k + "_end"]), median(g_ms[k + "_mb"]), median(g_ms[k + "_gap"]));
    }
    tabs().pg.reset();
    tabs().lite.reset();
    return 0;
}
