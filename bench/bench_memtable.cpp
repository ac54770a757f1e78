// The in-memory table against SQLite on the same 1,000,000 rows, in one run:
//  - sorting by a text column and by two columns, against ORDER BY over an in-memory SQLite
//    table (and re-sorting / reversing an already sorted column);
//  - a DoFindRegEx scan through local SQL, against the same query over a native SQLite table;
//  - JSON and binary save + load.
#include <QTemporaryDir>

#include <cstdio>

#include "BenchSupport.h"
#include "db/DriverRegistry.h"
#include "db/LocalSql.h"
#include "db/MemTableStorage.h"
#include "db/Query.h"

namespace {

// Row count for the whole file. The fixture's recursive CTE stops at 1000000, and saveLoad checks
// each loaded table against this value, so the two must change together.
constexpr int kRows = 1000000;

// Holds the same 1,000,000 rows three ways: a native SQLite table, the MemTable fetched from it,
// and that MemTable registered under the name m on a second SQLite connection through LocalSql.
struct Fixture {
    db::ConnectionPtr sqlite; // in-memory database with table `big`
    db::MemTablePtr table;    // the same rows
    db::ConnectionPtr local;  // local SQL connection with `big` shown as `m`
    std::unique_ptr<db::LocalSql> localSql;

    Fixture()
    {
        sqlite = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
        (void)sqlite->open();
        db::Query q(sqlite.get());
        (void)q.exec("CREATE TABLE big (id INTEGER, name VARCHAR(40), city VARCHAR(20), amount REAL, note TEXT);"
               "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 1000000) "
               "INSERT INTO big SELECT n, 'customer ' || ((n * 7919) % 1000003), "
               "'city ' || (n % 97), (n % 1000) / 4.0, CASE WHEN n % 5 = 0 THEN NULL ELSE 'note ' || n END FROM s;");
        (void)q.exec("SELECT * FROM big");
        // The fetched result of SELECT * (5 columns, 1,000,000 rows). It is held by the fixture
        // after q goes out of scope, and every MemTable benchmark clones or reads it.
        table = q.table();
        // A second, separate in-memory database, so the find over m never runs on the connection
        // that holds the native table big.
        local = db::DriverRegistry::create("SQLite", {{"Database", ":memory:"}}).value();
        (void)local->open();
        // LocalSql is bound to *local, which outlives it as an earlier member. addTable exposes
        // the MemTable as m, the name BM_FindLocalSql puts into kFind.
        localSql = std::make_unique<db::LocalSql>(*local);
        (void)localSql->addTable("m", table);
    }
};

// A function-local static, so the fixture is built once, on the first call. main calls it before
// running anything, so building 1,000,000 rows twice is never timed.
Fixture& fx()
{
    static Fixture f;
    return f;
}

// Each timed pass runs the query afresh and fetches the whole result. orderBy is pasted verbatim
// after ORDER BY, and recordCount is read so the fetch is not optimized away.
void orderBySqlite(benchmark::State& state, const char* orderBy)
{
    for (auto _ : state) {
        db::Query q(fx().sqlite.get());
        (void)q.exec(QStringLiteral("SELECT rowid FROM big ORDER BY %1").arg(QLatin1String(orderBy)));
        benchmark::DoNotOptimize(q.table()->recordCount());
    }
}

// Works on a clone so the fixture's table keeps its order for the other benchmarks. Each pass
// first clears the sort with an empty spec, so the timed setSort starts from unsorted rows and
// does not find the same spec already applied.
void sortMemTable(benchmark::State& state, const char* spec)
{
    auto clone = fx().table->clone();
    for (auto _ : state) {
        (void)clone->setSort(QString());
        (void)clone->setSort(QLatin1String(spec));
        benchmark::DoNotOptimize(clone->recordIndex(1));
    }
}

// rowid as the last key gives rows with equal names a fixed order on the SQLite side.
void BM_SqliteOrderByText(benchmark::State& s) { orderBySqlite(s, "name, rowid"); }
void BM_MemTableSortText(benchmark::State& s) { sortMemTable(s, "name:A"); }
void BM_SqliteOrderByTwo(benchmark::State& s) { orderBySqlite(s, "city DESC, amount, rowid"); }
// Spec format as used here: keys separated by ';', each ending in :A or :D, matching the ASC/DESC
// of the SQLite query above.
void BM_MemTableSortTwo(benchmark::State& s) { sortMemTable(s, "city:D;amount:A"); }

// The ascending sort on name is set before the loop. Each pass then flips between name:D and
// name:A, so every timed call reverses an existing sort on the same column. With 4 iterations, two
// passes go to descending and two back to ascending.
void BM_MemTableReverseSorted(benchmark::State& state)
{
    auto clone = fx().table->clone();
    (void)clone->setSort("name:A");
    bool desc = true;
    for (auto _ : state) {
        (void)clone->setSort(desc ? "name:D" : "name:A");
        desc = !desc;
    }
}

// The same spec is requested again on a table already sorted by it, so the time is for a repeated
// setSort on an already sorted column.
void BM_MemTableResortSame(benchmark::State& state)
{
    auto clone = fx().table->clone();
    (void)clone->setSort("name:A");
    for (auto _ : state)
        (void)clone->setSort("name:A");
}

// %1 is replaced by big or m, so both find benchmarks send identical SQL. COALESCE keeps the rows
// whose note is NULL (every fifth row) from turning the whole concatenation into NULL.
const char* kFind = "SELECT count(*) FROM %1 WHERE DoFindRegEx('customer 12', COALESCE(name, '') || ' ' || "
                    "COALESCE(city, '') || ' ' || COALESCE(note, ''), 0, 0, 1)";

void BM_FindNativeTable(benchmark::State& state)
{
    for (auto _ : state) {
        db::Query q(fx().sqlite.get());
        (void)q.exec(QString::fromLatin1(kFind).arg("big"));
        benchmark::DoNotOptimize(q.value(0));
    }
}

void BM_FindLocalSql(benchmark::State& state)
{
    for (auto _ : state) {
        db::Query q(fx().local.get());
        (void)q.exec(QString::fromLatin1(kFind).arg("m"));
        benchmark::DoNotOptimize(q.value(0));
    }
}

// One file path inside a temporary directory that is removed when dir is destroyed. Each pass
// overwrites the file, loads it back, and fails the run if the load errors or the loaded table has
// a row count other than kRows.
void saveLoad(benchmark::State& state, db::MemTableStorage::Format format)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t");
    for (auto _ : state) {
        (void)db::MemTableStorage::save(*fx().table, path, format);
        const db::Result<db::MemTablePtr> back = db::MemTableStorage::load(path, format);
        if (!back.ok() || back.value()->recordCount() != kRows)
            state.SkipWithError("round trip failed");
    }
}

void BM_SaveLoadJson(benchmark::State& s) { saveLoad(s, db::MemTableStorage::Format::Json); }
void BM_SaveLoadBinary(benchmark::State& s) { saveLoad(s, db::MemTableStorage::Format::Binary); }

} // namespace

BENCHMARK(BM_SqliteOrderByText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemTableSortText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteOrderByTwo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemTableSortTwo)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemTableReverseSorted)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_MemTableResortSame)->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(BM_FindNativeTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FindLocalSql)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveLoadJson)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveLoadBinary)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // Builds the fixture up front, so no benchmark's first iteration carries the setup.
    fx();
    const char* sortText = "MemTable::setSort(\"name:A\") on a clone of the 1,000,000-row result (5 columns)";
    // Each entry names two registered benchmarks followed by a description of each. The pairs put
    // the MemTable sorts against SQLite ORDER BY, a reverse against a full sort, local SQL against
    // a native table, and binary against JSON storage.
    return runBenchmarksWithRatios(
        argc, argv,
        {{"BM_MemTableSortText", "BM_SqliteOrderByText", sortText,
          "SELECT rowid FROM big ORDER BY name, rowid on an in-memory SQLite table of the same rows, fetched"},
         {"BM_MemTableSortTwo", "BM_SqliteOrderByTwo", "MemTable::setSort(\"city:D;amount:A\") on the clone",
          "SELECT rowid ... ORDER BY city DESC, amount, rowid on the SQLite table, fetched"},
         {"BM_MemTableReverseSorted", "BM_MemTableSortText",
          "reversing the clone's sort on name (name:A <-> name:D)", sortText},
         {"BM_FindLocalSql", "BM_FindNativeTable",
          "a DoFindRegEx count over the result shown to local SQL (virtual table over the MemTable)",
          "the same query over the native in-memory SQLite table of the same rows"},
         {"BM_SaveLoadBinary", "BM_SaveLoadJson", "the result saved to and loaded from the binary format",
          "the result saved to and loaded from JSON"}});
}
