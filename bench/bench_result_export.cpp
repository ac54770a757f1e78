// Export and import of a 1,000,000 x 10 PostgreSQL table, each against the database's own client
// doing the same job from the same starting point, the sides alternating round by round:
//  - Execute of SELECT * FROM t and export of the fetched result to a CSV file (goal <= 1.0), to
//    JSON, to our binary format and to tab-separated text, each against psql's
//    \copy (SELECT * FROM t) TO file CSV (the same query, no ORDER BY on either side);
//  - 100,000 rows imported from a CSV file into the shown result of an empty table and saved into
//    PostgreSQL (goal <= 1.5), and the same from our binary file, against psql's \copy of the same
//    CSV file into the table.
// Our side starts from an open connection; psql's time includes its process start and connect.
// Needs the PostgreSQL test server (scripts/test-servers start).
// Run: build/bench/bench_result_export [--rounds=N] (default 5)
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

const char* kSelect = "SELECT * FROM ex_src";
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

// Execute of kSelect and export of the result to `path`, timed together (ms).
double executeAndExport(db::Connection& pg, const QString& path)
{
    return RoundTimes::timeMs([&] {
        db::Query fetch(&pg);
        if (!fetch.exec(kSelect).ok() || !fetch.table() || fetch.table()->recordCount() != 1000000)
            benchFail("Could not fetch the rows to export");
        if (!exportTo(*fetch.table(), path))
            benchFail("The export to %s failed", qPrintable(path));
    });
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = benchRounds(argc, argv, 5);
    QCoreApplication app(argc, argv);
    if (!benchServer("postgres").started)
        benchFail("The PostgreSQL test server is not running: scripts/test-servers start");
    auto pg = openBenchPg();
    exec(*pg, "DROP TABLE IF EXISTS ex_src; DROP TABLE IF EXISTS ex_dst");
    exec(*pg, QStringLiteral("CREATE TABLE ex_src (%1)").arg(kColumns));
    exec(*pg, QStringLiteral("CREATE TABLE ex_dst (%1)").arg(kColumns));
    if (!exec(*pg, "INSERT INTO ex_src SELECT n, 'name ' || n, (n % 10000) / 100.0, n / 7.0, date "
                   "'2000-01-01' + (n % 9000), "
                   "timestamp '2010-01-01' + n * interval '1 minute', CASE WHEN n % 4 = 0 THEN NULL "
                   "ELSE 'note ' || n END, "
                   "n % 1000, n % 2 = 0, 'C' || (n % 77) FROM generate_series(1, 1000000) n"))
        benchFail("Could not fill the table");
    QTemporaryDir& dir = benchWorkDir();
    const QString csv = dir.filePath("result.csv");
    const QString psqlCsv = dir.filePath("psql.csv");
    std::printf("1,000,000 rows x 10 columns, %d rounds, sides alternating\n\n", rounds);
    std::fflush(stdout);

    RoundTimes times;
    times.alternate(rounds, {
        {"export CSV", [&] { return executeAndExport(*pg, csv); }},
        {"psql \\copy TO", [&] {
             return RoundTimes::timeMs([&] {
                 if (!psql(QStringLiteral("\\copy (%1) TO '%2' CSV HEADER").arg(kSelect, psqlCsv)))
                     benchFail("psql \\copy failed");
             });
         }},
        {"export JSON", [&] { return executeAndExport(*pg, dir.filePath("result.json")); }},
        {"export binary", [&] { return executeAndExport(*pg, dir.filePath("result.bin")); }},
        {"export TSV", [&] { return executeAndExport(*pg, dir.filePath("result.tsv")); }},
    });
    std::printf("file sizes: ours %.1f MB, psql %.1f MB\n\n", double(QFile(csv).size()) / 1e6,
                double(QFile(psqlCsv).size()) / 1e6);
    const std::string copyDoes = "psql (process start, connect) runs \\copy (" + std::string(kSelect) +
                                 ") TO a CSV file with a header line";
    auto exportDoes = [](const char* format) {
        return std::string("Execute of ") + kSelect + " on an open connection, the 1,000,000 rows fetched into a "
               "result, the result exported to a " + format + " file";
    };
    times.print({"export CSV", "psql \\copy TO", exportDoes("CSV"), copyDoes, 1.0});
    times.print({"export JSON", "psql \\copy TO", exportDoes("JSON"), copyDoes});
    times.print({"export binary", "psql \\copy TO", exportDoes("binary (our format)"), copyDoes});
    times.print({"export TSV", "psql \\copy TO", exportDoes("tab-separated text"), copyDoes});

    // 100,000 rows from a CSV file and from our binary file into the shown result of the empty
    // table, saved into PostgreSQL, against psql's \copy of the same CSV file into the table.
    const char* kImportRows = "SELECT * FROM ex_src WHERE id <= 100000";
    const QString bin = dir.filePath("import.bin");
    const QString rowsCsv = dir.filePath("import.csv");
    {
        db::Query q(pg.get());
        if (!q.exec(kImportRows).ok() || !q.table() || q.table()->recordCount() != 100000 ||
            !db::MemTableStorage::save(*q.table(), bin, db::MemTableStorage::Format::Binary).ok() ||
            !exportTo(*q.table(), rowsCsv))
            benchFail("Could not write the files to import");
    }
    const auto importAndSave = [&](bool fromCsv) {
        if (!exec(*pg, "TRUNCATE ex_dst"))
            benchFail("TRUNCATE failed");
        db::Query shown(pg.get());
        if (!shown.exec("SELECT * FROM ex_dst").ok())
            benchFail("Could not open the empty table");
        const db::MemTablePtr into = shown.table();
        int added = 0;
        const double ms = RoundTimes::timeMs([&] {
            db::MemTablePtr source;
            ResultImport::Source kind = ResultImport::Source::Dataset;
            if (fromCsv) {
                db::Result<ResultExport::ImportFile> file = ResultExport::LoadImportFile(rowsCsv, ",");
                if (!file.ok())
                    benchFail("The CSV import failed: %s", qPrintable(file.error().message));
                source = file.value().table;
                kind = ResultImport::Source::Text;
            } else {
                db::Result<db::MemTablePtr> loaded = db::MemTableStorage::load(bin, db::MemTableStorage::Format::Binary);
                if (!loaded.ok())
                    benchFail("The binary import failed: %s", qPrintable(loaded.error().message));
                source = loaded.value();
            }
            ResultImport import(into, source, kind);
            while (import.run(20000, {}) == ResultImport::State::Running) {
            }
            added = import.added();
            if (const db::Result<> saved = db::UpdateApplier::apply(*into, *pg); !saved.ok())
                benchFail("The save failed: %s", qPrintable(saved.error().message));
        });
        if (added != 100000)
            benchFail("The import added %d records", added);
        db::Query count(pg.get());
        if (!count.exec("SELECT COUNT(*) FROM ex_dst").ok() || count.value(0).toLongLong() != 100000)
            benchFail("The save left %lld rows in the table", count.value(0).toLongLong());
        return ms;
    };
    RoundTimes imports;
    imports.alternate(std::min(rounds, 3), {
        {"CSV import and save", [&] { return importAndSave(true); }},
        {"psql \\copy FROM", [&] {
             if (!exec(*pg, "TRUNCATE ex_dst"))
                 benchFail("TRUNCATE failed");
             return RoundTimes::timeMs([&] {
                 if (!psql(QStringLiteral("\\copy ex_dst FROM '%1' CSV HEADER").arg(rowsCsv)))
                     benchFail("psql \\copy FROM failed");
             });
         }},
        {"binary import and save", [&] { return importAndSave(false); }},
    });
    const std::string fromDoes = "psql (process start, connect) runs \\copy of the same CSV file into the table";
    imports.print({"CSV import and save", "psql \\copy FROM",
                   "the 100,000-row CSV file imported into the shown result of the empty table, then saved "
                   "(INSERTs in one transaction) into it",
                   fromDoes, 1.5});
    imports.print({"binary import and save", "psql \\copy FROM",
                   "the same 100,000 rows from our binary file imported into the shown result and saved", fromDoes});
    exec(*pg, "DROP TABLE IF EXISTS ex_src; DROP TABLE IF EXISTS ex_dst");
    return 0;
}
