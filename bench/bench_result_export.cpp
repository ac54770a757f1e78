// Export and import of a 1,000,000 × 10 result fetched from PostgreSQL, each against a database
// client doing the same job, in alternating rounds of one run (subject, reference, subject, ...):
//  - CSV export against psql's \copy (SELECT * FROM t) TO file CSV (target <= 1.0);
//  - JSON, binary and tab-separated text export against the same \copy;
//  - CSV import of the 1,000,000 rows into a result against the sqlite3 shell's .import --csv of
//    the same file into a new table (target <= 1.5);
//  - import of 100,000 rows from our binary file into a result saved into PostgreSQL against
//    psql's \copy from a CSV file of them.
// Needs the PostgreSQL test server (scripts/test-servers start).
// Run: build/bench/bench_result_export [rounds]
#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchPg.h"
#include "BenchSupport.h"
#include "datamodule/ResultExport.h"
#include "datamodule/ResultImport.h"
#include "db/DriverRegistry.h"
#include "db/MemTableStorage.h"
#include "db/Query.h"
#include "db/UpdateApplier.h"

namespace {

double timeMs(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

bool exec(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    return q.exec(sql).ok();
}

bool runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool psql(const QString& command)
{
    return runTool("psql",
                   benchPsqlArgs() << "-v"
                                   << "ON_ERROR_STOP=1"
                                   << "-c" << command,
                   benchPgEnvironment());
}

const char* kSelect = "SELECT * FROM ex_src ORDER BY id";
const char* kColumns =
    "id bigint, name varchar(40), amount numeric(10,2), ratio double precision, day date, "
    "at timestamp, note text, qty integer, flag boolean, code varchar(12)";

QList<GridCopy::Column> columns(const db::MemTable& t)
{
    QList<GridCopy::Column> c;
    for (int i = 0; i < t.fieldCount(); ++i)
        c.append({t.field(i).name, i});
    return c;
}

bool exportTo(const db::MemTable& t, const QString& path)
{
    ResultExport::Progress progress;
    const db::Result<bool> r = ResultExport::ExportToFile(t, columns(t), {}, false, path, progress);
    if (!r.ok())
        std::fprintf(stderr, "export failed: %s\n", qPrintable(r.error().message));
    return r.ok() && r.value();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (!benchServer("postgres").started) {
        std::fprintf(stderr,
                     "The PostgreSQL test server is not running: scripts/test-servers start\n");
        return 1;
    }
    auto pg = openBenchPg();
    exec(*pg, "DROP TABLE IF EXISTS ex_src; DROP TABLE IF EXISTS ex_dst");
    exec(*pg, QStringLiteral("CREATE TABLE ex_src (%1)").arg(kColumns));
    exec(*pg, QStringLiteral("CREATE TABLE ex_dst (%1)").arg(kColumns));
    exec(*pg, "INSERT INTO ex_src SELECT n, 'name ' || n, (n % 10000) / 100.0, n / 7.0, date "
              "'2000-01-01' + (n % 9000), "
              "timestamp '2010-01-01' + n * interval '1 minute', CASE WHEN n % 4 = 0 THEN NULL "
              "ELSE 'note ' || n END, "
              "n % 1000, n % 2 = 0, 'C' || (n % 77) FROM generate_series(1, 1000000) n");
    db::Query fetch(pg.get());
    if (!fetch.exec(kSelect).ok() || !fetch.table() || fetch.table()->recordCount() != 1000000) {
        std::fprintf(stderr, "Could not fetch the rows to export\n");
        return 1;
    }
    const db::MemTablePtr result = fetch.table();
    db::Query emptyQuery(pg.get());
    if (!emptyQuery.exec("SELECT * FROM ex_dst WHERE false").ok())
        return 1;
    const db::MemTablePtr empty = emptyQuery.table();
    QTemporaryDir& dir = benchWorkDir();
    const QString csv = dir.filePath("result.csv");
    std::printf("%d rows x %d columns\n\n", result->recordCount(), result->fieldCount());

    std::vector<double> exportCsv, exportJson, exportBinary, exportTsv, psqlCopy;
    std::vector<double> importCsv, sqliteImport;
    for (int r = 0; r < rounds; ++r) {
        exportCsv.push_back(timeMs([&] { exportTo(*result, csv); }));
        psqlCopy.push_back(timeMs([&] {
            psql(QStringLiteral("\\copy (%1) TO '%2' CSV").arg(kSelect, dir.filePath("psql.csv")));
        }));
        exportJson.push_back(timeMs([&] { exportTo(*result, dir.filePath("result.json")); }));
        exportBinary.push_back(timeMs([&] { exportTo(*result, dir.filePath("result.bin")); }));
        exportTsv.push_back(timeMs([&] { exportTo(*result, dir.filePath("result.tsv")); }));

        int added = 0;
        importCsv.push_back(timeMs([&] {
            const db::Result<ResultExport::ImportFile> file =
                ResultExport::LoadImportFile(csv, ",");
            if (!file.ok()) {
                std::fprintf(stderr, "import failed: %s\n", qPrintable(file.error().message));
                return;
            }
            const db::MemTablePtr into = empty->copy();
            ResultImport import(into, file.value().table, ResultImport::Source::Text);
            while (import.run(20000, {}) == ResultImport::State::Running) {
            }
            added = import.added();
        }));
        if (added != 1000000) {
            std::fprintf(stderr, "the CSV import added %d records\n", added);
            return 1;
        }
        const QString liteDb = dir.filePath(QStringLiteral("import%1.db").arg(r));
        sqliteImport.push_back(timeMs([&] {
            runTool("sqlite3", {liteDb, ".import --csv " + csv + " t"});
        }));
        QFile::remove(liteDb);
    }
    std::printf("file sizes: ours %.1f MB, psql %.1f MB\n\n", double(QFile(csv).size()) / 1e6,
                double(QFile(dir.filePath("psql.csv")).size()) / 1e6);
    printAlternatingRatio("CSV export of 1,000,000 x 10 / psql \\copy ... TO file CSV", exportCsv,
                          psqlCopy, 1.0);
    printAlternatingRatio("JSON export / psql \\copy", exportJson, psqlCopy);
    printAlternatingRatio("binary export / psql \\copy", exportBinary, psqlCopy);
    printAlternatingRatio("TSV export / psql \\copy", exportTsv, psqlCopy);
    printAlternatingRatio("CSV import of 1,000,000 rows into a result / sqlite3 .import --csv",
                          importCsv, sqliteImport, 1.5);

    // 100,000 rows from our binary file into a result saved into PostgreSQL, against psql's \copy
    // of the same rows from CSV.
    const char* kImportRows = "SELECT * FROM ex_src WHERE id <= 100000 ORDER BY id";
    const QString bin = dir.filePath("import.bin");
    const QString rowsCsv = dir.filePath("import.csv");
    {
        db::Query q(pg.get());
        if (!q.exec(kImportRows).ok() ||
            !db::MemTableStorage::save(*q.table(), bin, db::MemTableStorage::Format::Binary).ok())
            return 1;
    }
    psql(QStringLiteral("\\copy (%1) TO '%2' CSV").arg(kImportRows, rowsCsv));
    std::vector<double> importSave, psqlFrom;
    for (int r = 0; r < std::min(rounds, 3); ++r) {
        exec(*pg, "TRUNCATE ex_dst");
        db::Query shown(pg.get());
        if (!shown.exec("SELECT * FROM ex_dst").ok())
            return 1;
        const db::MemTablePtr into = shown.table();
        importSave.push_back(timeMs([&] {
            db::Result<db::MemTablePtr> source =
                db::MemTableStorage::load(bin, db::MemTableStorage::Format::Binary);
            if (!source.ok())
                return;
            ResultImport import(into, source.value());
            while (import.run(20000, {}) == ResultImport::State::Running) {
            }
            if (const db::Result<> saved = db::UpdateApplier::apply(*into, *pg); !saved.ok())
                std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.error().message));
        }));
        exec(*pg, "TRUNCATE ex_dst");
        psqlFrom.push_back(
            timeMs([&] { psql(QStringLiteral("\\copy ex_dst FROM '%1' CSV").arg(rowsCsv)); }));
    }
    printAlternatingRatio("binary import of 100,000 rows and save / psql \\copy FROM CSV",
                          importSave, psqlFrom);
    exec(*pg, "DROP TABLE IF EXISTS ex_src; DROP TABLE IF EXISTS ex_dst");
    return 0;
}
