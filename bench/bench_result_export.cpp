// Export of a 1,000,000 × 10 result to delimited text and JSON against psql's \copy of the same
// rows to a file, and import of 100,000 rows from our binary file into a result saved into
// PostgreSQL against psql's \copy from a CSV file of them, in the same run. Needs the PostgreSQL
// test server (scripts/test-servers start).
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchPg.h"
#include "BenchSupport.h"
#include "datamodule/ResultExport.h"
#include "datamodule/ResultImport.h"
#include "db/DriverRegistry.h"
#include "db/MemTableStorage.h"
#include "db/Query.h"
#include "db/UpdateApplier.h"

namespace {

db::ConnectionPtr pg()
{
    return openBenchPg();
}

bool exec(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    return q.exec(sql).ok();
}

bool psql(const QString& command)
{
    QProcess p;
    p.setProcessEnvironment(benchPgEnvironment());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start("psql", benchPsqlArgs() << "-v" << "ON_ERROR_STOP=1" << "-c" << command);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.exitCode() == 0;
}

const char* kSelect = "SELECT * FROM ex_src ORDER BY id";
const char* kColumns = "id bigint, name varchar(40), amount numeric(10,2), ratio double precision, day date, "
                       "at timestamp, note text, qty integer, flag boolean, code varchar(12)";

db::MemTablePtr g_result; // the 1,000,000 rows as a shown result holds them

void setup()
{
    auto p = pg();
    exec(*p, "DROP TABLE IF EXISTS ex_src; DROP TABLE IF EXISTS ex_dst");
    exec(*p, QStringLiteral("CREATE TABLE ex_src (%1)").arg(kColumns));
    exec(*p, QStringLiteral("CREATE TABLE ex_dst (%1)").arg(kColumns));
    exec(*p, "INSERT INTO ex_src SELECT n, 'name ' || n, (n % 10000) / 100.0, n / 7.0, date '2000-01-01' + (n % 9000), "
             "timestamp '2010-01-01' + n * interval '1 minute', CASE WHEN n % 4 = 0 THEN NULL ELSE 'note ' || n END, "
             "n % 1000, n % 2 = 0, 'C' || (n % 77) FROM generate_series(1, 1000000) n");
    db::Query q(p.get());
    if (q.exec(kSelect).ok())
        g_result = q.table();
}

QList<GridCopy::Column> columns(const db::MemTable& t)
{
    QList<GridCopy::Column> c;
    for (int i = 0; i < t.fieldCount(); ++i)
        c.append({t.field(i).name, i});
    return c;
}

void exportTo(benchmark::State& state, const QString& name)
{
    const QString path = benchWorkDir().filePath(name);
    for (auto _ : state) {
        ResultExport::Progress progress;
        const db::Result<bool> r = ResultExport::ExportToFile(*g_result, columns(*g_result), {}, false, path, progress);
        if (!r.ok() || !r.value())
            state.SkipWithError(r.ok() ? "stopped" : qPrintable(r.error().message));
    }
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}

void BM_ExportText(benchmark::State& state)
{
    exportTo(state, "result.txt");
}

void BM_ExportJson(benchmark::State& state)
{
    exportTo(state, "result.json");
}

void BM_ExportBinary(benchmark::State& state)
{
    exportTo(state, "result.bin");
}

void BM_PsqlCopyToFile(benchmark::State& state)
{
    const QString path = benchWorkDir().filePath("psql.txt");
    for (auto _ : state)
        if (!psql(QStringLiteral("\\copy (%1) TO '%2'").arg(kSelect, path)))
            state.SkipWithError("psql failed");
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}

// 100,000 rows: a binary file of them and the same rows as CSV.
const char* kImportRows = "SELECT * FROM ex_src WHERE id <= 100000 ORDER BY id";

void BM_ImportBinaryAndSave(benchmark::State& state)
{
    auto p = pg();
    const QString file = benchWorkDir().filePath("import.bin");
    {
        db::Query q(p.get());
        if (!q.exec(kImportRows).ok() ||
            !db::MemTableStorage::save(*q.table(), file, db::MemTableStorage::Format::Binary).ok()) {
            state.SkipWithError("no file to import");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        exec(*p, "TRUNCATE ex_dst");
        db::Query shown(p.get());
        if (!shown.exec("SELECT * FROM ex_dst").ok()) {
            state.SkipWithError("no result to import into");
            return;
        }
        const db::MemTablePtr result = shown.table();
        state.ResumeTiming();
        db::Result<db::MemTablePtr> source = db::MemTableStorage::load(file, db::MemTableStorage::Format::Binary);
        if (!source.ok()) {
            state.SkipWithError(qPrintable(source.error().message));
            return;
        }
        ResultImport import(result, source.value());
        while (import.run(20000, {}) == ResultImport::State::Running) {
        }
        if (const db::Result<> saved = db::UpdateApplier::apply(*result, *p); !saved.ok())
            state.SkipWithError(qPrintable(saved.error().message));
    }
}

// The import alone (load and append), without the save.
void BM_ImportBinary(benchmark::State& state)
{
    auto p = pg();
    const QString file = benchWorkDir().filePath("import.bin");
    db::Query shown(p.get());
    if (!QFile::exists(file) || !shown.exec("SELECT * FROM ex_dst WHERE false").ok()) {
        state.SkipWithError("no file to import");
        return;
    }
    for (auto _ : state) {
        const db::MemTablePtr result = shown.table()->copy();
        db::Result<db::MemTablePtr> source = db::MemTableStorage::load(file, db::MemTableStorage::Format::Binary);
        if (!source.ok()) {
            state.SkipWithError(qPrintable(source.error().message));
            return;
        }
        ResultImport import(result, source.value());
        while (import.run(20000, {}) == ResultImport::State::Running) {
        }
        benchmark::DoNotOptimize(result->recordCount());
    }
}

void BM_PsqlCopyFromCsv(benchmark::State& state)
{
    auto p = pg();
    const QString csv = benchWorkDir().filePath("import.csv");
    psql(QStringLiteral("\\copy (%1) TO '%2' CSV").arg(kImportRows, csv));
    for (auto _ : state) {
        state.PauseTiming();
        exec(*p, "TRUNCATE ex_dst");
        state.ResumeTiming();
        if (!psql(QStringLiteral("\\copy ex_dst FROM '%1' CSV").arg(csv)))
            state.SkipWithError("psql failed");
    }
}

} // namespace

BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportJson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsqlCopyToFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportBinaryAndSave)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PsqlCopyFromCsv)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    if (!benchServer("postgres").started) {
        std::fprintf(stderr, "The PostgreSQL test server is not running: scripts/test-servers start\n");
        return 1;
    }
    setup();
    if (!g_result || g_result->recordCount() != 1000000) {
        std::fprintf(stderr, "Could not fetch the rows to export\n");
        return 1;
    }
    return runBenchmarksWithRatios(argc, argv,
                                   {{"BM_ExportText", "BM_PsqlCopyToFile"},
                                    {"BM_ExportJson", "BM_PsqlCopyToFile"},
                                    {"BM_ExportBinary", "BM_PsqlCopyToFile"},
                                    {"BM_ImportBinaryAndSave", "BM_PsqlCopyFromCsv"},
                                    {"BM_ImportBinary", "BM_PsqlCopyFromCsv"}});
}
