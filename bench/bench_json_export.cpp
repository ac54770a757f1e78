// Export of a 1,000,000 x 10 SQLite table to a file against the sqlite3 shell writing the same
// table to a file, the sides alternating round by round (the order flipped every other round):
//  - Execute of SELECT * FROM t on an open connection and export of the fetched result to a JSON
//    file (goal <= 1.0), against `sqlite3 -json` of the same query with its output in a file;
//  - the same to a CSV file against `sqlite3 -csv -header`.
// Our side starts from an open connection; the shell's time includes its process start.
// Run: build/bench/bench_json_export [--rounds=N] (default 5)
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include "BenchSupport.h"
#include "datamodule/ResultExport.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

constexpr int kRows = 1000000;
const char* const kSelect = "SELECT * FROM t";

bool runShell(const QStringList& args, const QString& outFile = QString())
{
    QProcess p;
    p.setStandardOutputFile(outFile.isEmpty() ? QProcess::nullDevice() : outFile);
    p.start("sqlite3", args);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

QList<GridCopy::Column> columns(const db::MemTable& t)
{
    QList<GridCopy::Column> c;
    for (int i = 0; i < t.fieldCount(); ++i)
        c.append({t.field(i).name, i});
    return c;
}

// Execute of kSelect and export of the result to `path`, timed together (ms).
double executeAndExport(db::Connection& c, const QString& path)
{
    return RoundTimes::timeMs([&] {
        db::Query fetch(&c);
        if (!fetch.exec(kSelect).ok() || !fetch.table() || fetch.table()->recordCount() != kRows)
            benchFail("Could not fetch the rows to export");
        ResultExport::Progress progress;
        const db::Result<bool> r =
            ResultExport::ExportToFile(*fetch.table(), columns(*fetch.table()), {}, false, path, progress);
        if (!r.ok() || !r.value())
            benchFail("The export to %s failed: %s", qPrintable(path), r.ok() ? "stopped" : qPrintable(r.error().message));
    });
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = benchRounds(argc, argv, 5);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString db = dir.filePath("bench.db");
    const QString fill = QStringLiteral(
        "CREATE TABLE t(id INTEGER, name VARCHAR(40), amount NUMERIC(10,2), ratio DOUBLE, day DATE, "
        "at TIMESTAMP, note TEXT, qty INTEGER, flag BOOLEAN, code VARCHAR(12));"
        "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
        "INSERT INTO t SELECT n, 'name ' || n, (n % 10000) / 100.0, n / 7.0, "
        "date('2000-01-01', '+' || (n % 9000) || ' days'), "
        "datetime('2010-01-01', '+' || n || ' minutes'), "
        "CASE WHEN n % 4 = 0 THEN NULL ELSE 'note \"' || n || '\"' END, n % 1000, n % 2, 'C' || (n % 77) "
        "FROM s;")
                               .arg(kRows);
    if (!runShell({db, fill}))
        benchFail("Could not fill the table");
    db::ConnectionPtr conn = std::move(db::DriverRegistry::create("SQLite", {{"Database", db}}).value());
    if (!conn->open().ok())
        benchFail("Could not open %s", qPrintable(db));
    std::printf("%d rows x 10 columns, %d rounds, sides alternating\n\n", kRows, rounds);
    std::fflush(stdout);

    const QString ourJson = dir.filePath("ours.json"), shellJson = dir.filePath("shell.json");
    const QString ourCsv = dir.filePath("ours.csv"), shellCsv = dir.filePath("shell.csv");
    RoundTimes times;
    times.alternate(rounds, {
        {"export JSON", [&] { return executeAndExport(*conn, ourJson); }},
        {"sqlite3 -json", [&] {
             return RoundTimes::timeMs([&] {
                 if (!runShell({"-json", db, kSelect}, shellJson))
                     benchFail("sqlite3 -json failed");
             });
         }},
        {"export CSV", [&] { return executeAndExport(*conn, ourCsv); }},
        {"sqlite3 -csv", [&] {
             return RoundTimes::timeMs([&] {
                 if (!runShell({"-csv", "-header", db, kSelect}, shellCsv))
                     benchFail("sqlite3 -csv failed");
             });
         }},
    });
    std::printf("file sizes: JSON ours %.1f MB, sqlite3 %.1f MB; CSV ours %.1f MB, sqlite3 %.1f MB\n\n",
                double(QFile(ourJson).size()) / 1e6, double(QFile(shellJson).size()) / 1e6,
                double(QFile(ourCsv).size()) / 1e6, double(QFile(shellCsv).size()) / 1e6);
    const std::string ours = std::string("Execute of ") + kSelect +
                             " on an open connection, the 1,000,000 rows fetched into a result, the result "
                             "exported to a ";
    times.print({"export JSON", "sqlite3 -json", ours + "JSON file",
                 std::string("the sqlite3 shell (process start included) runs ") + kSelect +
                     " with -json, its output in a file",
                 1.0});
    times.print({"export CSV", "sqlite3 -csv", ours + "CSV file",
                 std::string("the sqlite3 shell (process start included) runs ") + kSelect +
                     " with -csv -header, its output in a file"});
    return 0;
}
