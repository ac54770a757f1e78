// Fetching 1,000,000 rows x 10 columns from an SQLite file into a MemTable, against a plain
// sqlite3_step loop reading the same rows. Also reports the MemTable's memory against the raw
// data size (the sum of the values' text lengths), once fetched and at the peak while fetching.
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

#include "BenchSupport.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// The setup's recursive CTE generates this many rows. Both benchmarks multiply it by the
// iterations for items per second, and the MemTable fetch checks each result against it.
constexpr int kRows = 1000000;
// Both benchmarks run this same SELECT of all ten columns, so their times compare directly.
const char* kSelect = "SELECT id, qty, name, descr, price, ratio, day, at, note, code FROM big";

QString& dbPath()
{
    // These are function-local statics: the temporary directory is made on the first call and
    // removed at program exit, and every caller gets the same file path inside it.
    static QTemporaryDir dir;
    static QString path = dir.filePath("bench.db");
    return path;
}

void createData()
{
    sqlite3* db = nullptr;
    sqlite3_open(dbPath().toUtf8().constData(), &db);
    // One sqlite3_exec runs every statement, with journaling and syncing off for the load. The CTE
    // counts n from 1 to 1,000,000; for example, n = 2 gives qty 2, name 'name 15838', code
    // 'C00002' and a NULL note, since note is NULL on every even row.
    const char* sql = R"(
        PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;
        CREATE TABLE big (id INTEGER PRIMARY KEY, qty INTEGER, name VARCHAR(20), descr TEXT,
                          price REAL, ratio REAL, day DATE, at DATETIME, note TEXT, code VARCHAR(8));
        WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 1000000)
        INSERT INTO big SELECT n, n % 97, 'name ' || (n * 7919 % 100000),
            'a longer description of row ' || n || ' with some words to make it realistic',
            n * 1.25, (n % 1000) / 7.0, date('2000-01-01', '+' || (n % 9000) || ' days'),
            datetime('2010-01-01', '+' || n || ' minutes'),
            CASE WHEN n % 2 = 0 THEN NULL ELSE 'note ' || n END, printf('C%05d', n % 100000)
        FROM s;)";
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK)
        std::fprintf(stderr, "setup failed: %s\n", err);
    sqlite3_close(db);
}

double rawDataSize()
{
    sqlite3* db = nullptr;
    sqlite3_open(dbPath().toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    // Casting each value to BLOB and taking its length counts the bytes of its text form, so id
    // 1000000 counts 7. A NULL gives NULL, which coalesce turns into 0, and the sum is read as a
    // double.
    sqlite3_prepare_v2(db,
                       "SELECT sum(coalesce(length(CAST(id AS BLOB)),0) + coalesce(length(CAST(qty AS BLOB)),0)"
                       " + coalesce(length(CAST(name AS BLOB)),0) + coalesce(length(CAST(descr AS BLOB)),0)"
                       " + coalesce(length(CAST(price AS BLOB)),0) + coalesce(length(CAST(ratio AS BLOB)),0)"
                       " + coalesce(length(CAST(day AS BLOB)),0) + coalesce(length(CAST(at AS BLOB)),0)"
                       " + coalesce(length(CAST(note AS BLOB)),0) + coalesce(length(CAST(code AS BLOB)),0))"
                       " FROM big",
                       -1, &st, nullptr);
    sqlite3_step(st);
    const double size = sqlite3_column_double(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return size;
}

void BM_Sqlite3StepLoop(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(dbPath().toUtf8().constData(), &db);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // The statement is prepared inside the timed loop, so each iteration pays for preparing as
        // well as stepping.
        sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
        qint64 sum = 0;
        // Every value is read by its storage class and folded into sum, which DoNotOptimize keeps
        // alive. Text adds its byte count plus its first byte, and NULLs fall to default.
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 10; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: sum += sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: sum += static_cast<qint64>(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT: sum += sqlite3_column_bytes(st, c) + *sqlite3_column_text(st, c); break;
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_MemTableFetch(benchmark::State& state)
{
    // The connection is made and opened once, outside the timed loop, so only the query's
    // execution and fetch are timed.
    auto conn = db::DriverRegistry::create("SQLite", {{"Database", dbPath()}}).value();
    (void)conn->open();
    for (auto _ : state) {
        db::Query q(conn.get());
        (void)q.exec(QString::fromLatin1(kSelect));
        if (q.table()->recordCount() != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// One fetch outside the timed runs: the table's memory once fetched and the heap's peak while
// fetching, both against the raw data size.
void reportMemory()
{
    const double raw = rawDataSize();
    auto conn = db::DriverRegistry::create("SQLite", {{"Database", dbPath()}}).value();
    (void)conn->open();
    const size_t before = heapInUse();
    size_t peak = 0, tableBytes = 0;
    {
        HeapPeakSampler sampler;
        db::Query q(conn.get());
        (void)q.exec(QString::fromLatin1(kSelect));
        tableBytes = q.table()->memoryUsage();
        // This takes the larger of the sampler's recorded peak and the heap in use now, while the
        // fetched table is still alive. The block then ends, and the query goes before printing.
        peak = std::max(sampler.peak(), heapInUse());
    }
    // Both ratios divide by raw. The peak ratio subtracts the heap in use before the fetch, so
    // only the fetch's growth counts.
    std::printf("raw data %.1f MB; MemTable %.1f MB: ratio %.3f once fetched, %.3f at the peak\n",
                raw / 1e6, tableBytes / 1e6, tableBytes / raw, double(peak - before) / raw);
}

} // namespace

BENCHMARK(BM_Sqlite3StepLoop)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MemTableFetch)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    createData();
    reportMemory();
    return runBenchmarksWithRatios(
        argc, argv,
        {{"BM_MemTableFetch", "BM_Sqlite3StepLoop",
          "the SQLite driver runs the SELECT of 1,000,000 x 10 into a MemTable (db::Query::exec)",
          "a bare sqlite3_prepare_v2 + sqlite3_step loop over the same SELECT, reading every value"}});
}
