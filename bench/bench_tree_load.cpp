// Loading one PostgreSQL database of 2,000 tables (12 columns, a primary key, a second index and
// a foreign key each) into the tree store: the native bulk loader against the bare catalogue
// query fetched on the same connection (goal: at most twice as long), and the metadata loader
// for comparison; the native loader against itself on a store without the index the completion
// list reads (goal: at most 10 % slower with it). Needs the PostgreSQL test server
// (scripts/test-servers start); the database "skarvo_bench_tree" is made on the first run and
// kept.
#include <QCoreApplication>

#include <cstdio>

#include "BenchSupport.h"
#include "TestEnv.h"
#include "datamodule/CatalogQuery.h"
#include "datamodule/TDM.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// The database counts as complete only when it has exactly this many public tables. The build
// below creates whole batches of 200, so a value that is not a multiple of 200 would create more
// tables than this, and every run would rebuild the database.
constexpr int kTables = 2000;
// Counts the id column too: each table gets id plus c1 to c11. Every third column (c3, c6, c9) is
// numeric(12,2), and the others are NOT NULL varchar(20 + c), so c1 is varchar(21).
constexpr int kColumns = 12;
const QString kDatabase = QStringLiteral("skarvo_bench_tree");
// The tree path of the Bench connection. The bare query appends the database name and " > " to it,
// so its rows carry the same parents the loaders use.
const QString kParents = QStringLiteral("PostgreSQL > Bench > ");

// A function-local static, so the test server is looked up once and shared by params(),
// ensureDatabase(), the Module and main().
TestServer& server()
{
    static TestServer s = testServer(QStringLiteral("postgres"));
    return s;
}

db::ConnectionParams params(const QString& database)
{
    const TestServer& s = server();
    db::ConnectionParams p{{"Server", s.host}, {"Port", QString::number(s.port)}, {"User_Name", s.user},
                           {"Password", s.password}};
    p.setValue(QStringLiteral("Database"), database);
    return p;
}

// Opens a fresh PG connection for every call and returns an empty string on success, otherwise the
// message of the failed open or statement. When firstValue is given and the statement returned a
// row, column 0 of that first row is stored there.
QString exec(const QString& database, const QString& sql, int* firstValue = nullptr)
{
    auto c = db::DriverRegistry::create(QStringLiteral("PG"), params(database)).value();
    db::Result<> e = c->open();
    if (e.ok()) {
        db::Query q(c.get());
        e = q.exec(sql);
        if (e.ok() && firstValue && q.isActive() && !q.eof())
            *firstValue = q.value(0).toInt();
    }
    return e.ok() ? QString() : e.message();
}

// Creates the database once (a few seconds); later runs find it complete.
bool ensureDatabase()
{
    // A missing database makes the open fail and the returned message non-empty, so this check
    // falls through to the rebuild just as a wrong table count does.
    int tables = 0;
    if (exec(kDatabase, QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), &tables)
            .isEmpty() &&
        tables == kTables)
        return true;
    // Runs on the server's own database, since a database cannot be dropped over a connection to
    // itself. The drop's result is ignored; only the CREATE error stops the build.
    exec(server().database, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
    QString error = exec(server().database, QStringLiteral("CREATE DATABASE %1").arg(kDatabase));
    // Sends 200 tables per statement text and stops at the first failed batch, leaving error set.
    for (int first = 0; error.isEmpty() && first < kTables; first += 200) {
        QString sql;
        for (int t = first; t < first + 200; ++t) {
            sql += QStringLiteral("CREATE TABLE t%1 (id integer PRIMARY KEY").arg(t);
            for (int c = 1; c < kColumns; ++c)
                sql += c % 3 == 0 ? QStringLiteral(", c%1 numeric(12,2)").arg(c)
                                  : QStringLiteral(", c%1 varchar(%2) NOT NULL").arg(c).arg(20 + c);
            // Every table but t0 gets a parent column referencing the previous table, so there are
            // 1,999 foreign keys in one chain.
            sql += t == 0 ? QStringLiteral(");") : QStringLiteral(", parent integer REFERENCES t%1 (id));").arg(t - 1);
            sql += QStringLiteral("CREATE INDEX t%1_c1 ON t%1 (c1);").arg(t);
        }
        error = exec(kDatabase, sql);
    }
    if (!error.isEmpty())
        std::fprintf(stderr, "could not build the benchmark database: %s\n", qPrintable(error));
    return error.isEmpty();
}

// iso is declared before dm, so dm is destroyed first and the isolated settings outlive the data
// module.
struct Module {
    IsolatedSettings iso;
    std::unique_ptr<TDM> dm;
    Module()
    {
        const TestServer& s = server();
        // Writes the Bench connection that ReConnect and the loaders name, into the isolated
        // settings folder, before the data module is made.
        writeFile(iso.settingsDir() + QStringLiteral("Connections.ini"),
                  QStringLiteral("[Bench]\nDriverID=PG\nServer=%1\nPort=%2\nUser_Name=%3\nPassword=%4\n")
                      .arg(s.host, QString::number(s.port), s.user, s.password)
                      .toUtf8());
        dm = std::make_unique<TDM>(TDM::Environment{binDir(), nullptr});
        dm->DataModuleCreate();
    }
};

// One data module for all four benchmarks, built on first use. They therefore share one tree
// store, which is why the no-index benchmark puts the index back.
Module& module()
{
    static Module m;
    return m;
}

// The reference: the same catalogue text, run and fetched on the tree connection.
void BM_BareCatalogueQuery(benchmark::State& state)
{
    TDM& dm = *module().dm;
    // The built-in PG catalogue text, formatted with the database's parent path and a filter that
    // leaves out the system schemas.
    const QString text = FormatSqlText(BuiltInCatalogQuery(QStringLiteral("PG")),
                                       {kParents + kDatabase + QStringLiteral(" > "),
                                        QStringLiteral(" WHERE sch_name NOT IN ('information_schema', 'pg_catalog') ")})
                             .value();
    qint64 rows = 0;
    for (auto _ : state) {
        // The reconnect is inside the timed loop, so its cost is part of the reference time.
        if (!dm.ReConnect(QStringLiteral("PG"), QStringLiteral("Bench"), kDatabase).ok()) {
            state.SkipWithError("no connection");
            return;
        }
        db::Query& q = dm.fdqExt();
        if (db::Result<> e = q.exec(text); !e.ok()) {
            state.SkipWithError(qPrintable(e.message()));
            return;
        }
        // The row count of the last result, or 0 when there is none. Only the last iteration's
        // value is reported.
        rows = q.results().empty() ? 0 : q.results().back().rowsAffected;
        q.close();
    }
    state.counters["rows"] = double(rows);
}

void BM_FillTree_DB_Native(benchmark::State& state)
{
    TDM& dm = *module().dm;
    for (auto _ : state) {
        // The same options are used in all three loader benchmarks, so each one loads the same
        // objects.
        const db::Result<> loaded = dm.FillTree_DB_Native(kParents, kDatabase, {true, true, false});
        if (!loaded.ok()) {
            state.SkipWithError(qPrintable(loaded.message()));
            return;
        }
    }
    // After timing, reports how many rows the store's Tree table holds, read through the internal
    // query. A failed count is not checked.
    db::Query& q = dm.fdqInt();
    (void)q.exec(QStringLiteral("SELECT count(*) FROM Tree"));
    state.counters["tree rows"] = q.value(0).toDouble();
    q.close();
}

// The same load into the store without its Type, FullName index (what the completion list reads),
// which is dropped before each load and made again after it, outside the timing.
void BM_FillTree_DB_Native_NoTypeIndex(benchmark::State& state)
{
    TDM& dm = *module().dm;
    for (auto _ : state) {
        // Timing is paused around the index drop and rebuild, so only the load itself is measured.
        state.PauseTiming();
        (void)dm.ExecIntQuery(QStringLiteral("DROP INDEX IF EXISTS Tree_Type_FullName"));
        state.ResumeTiming();
        const db::Result<> loaded = dm.FillTree_DB_Native(kParents, kDatabase, {true, true, false});
        state.PauseTiming();
        (void)dm.ExecIntQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS Tree_Type_FullName ON Tree "
                                             "(Type, FullName COLLATE NOCASE)"));
        state.ResumeTiming();
        if (!loaded.ok()) {
            state.SkipWithError(qPrintable(loaded.message()));
            return;
        }
    }
}

void BM_FillTree_DB_Metadata(benchmark::State& state)
{
    TDM& dm = *module().dm;
    for (auto _ : state) {
        const db::Result<> loaded = dm.FillTree_DB(kParents, kDatabase, {true, true, false});
        if (!loaded.ok()) {
            state.SkipWithError(qPrintable(loaded.message()));
            return;
        }
    }
    db::Query& q = dm.fdqInt();
    (void)q.exec(QStringLiteral("SELECT count(*) FROM Tree"));
    state.counters["tree rows"] = q.value(0).toDouble();
    q.close();
}

} // namespace

// Real time is measured because most of the work happens in the server and the store, not in this
// process's CPU.
BENCHMARK(BM_BareCatalogueQuery)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FillTree_DB_Native)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FillTree_DB_Native_NoTypeIndex)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
// Run once only, because it is there only for comparison and has no goal.
BENCHMARK(BM_FillTree_DB_Metadata)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!server().started) {
        std::fprintf(stderr, "The PostgreSQL test server is not running: start it with "
                             "scripts/test-servers start\n");
        return 1;
    }
    if (!ensureDatabase())
        return 1;
    const char* bare = "the native catalogue query of that database alone, run and fetched on the tree connection";
    // Each entry pairs a measured benchmark with its reference. The limits are 2 (at most twice
    // the bare query) and 1.1 (at most 10 % over the load without the index). The metadata entry
    // gives no limit.
    return runBenchmarksWithRatios(
        argc, argv,
        {{"BM_FillTree_DB_Native", "BM_BareCatalogueQuery",
          "FillTree_DB_Native: a PostgreSQL database of 2,000 tables loaded into the tree store by the "
          "native bulk loader",
          bare, 2},
         {"BM_FillTree_DB_Native", "BM_FillTree_DB_Native_NoTypeIndex",
          "FillTree_DB_Native as above, into the store with its Type, FullName index",
          "the same load into the store without that index", 1.1},
         {"BM_FillTree_DB_Metadata", "BM_BareCatalogueQuery",
          "FillTree_DB: the same database loaded by the metadata loader (for comparison)", bare}},
        3);
}
