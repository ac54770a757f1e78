// The result grid's commands on a 1,000,000-row, 10-column result (5 integer, 5 text columns),
// each against a reference measured in the same run:
//  - find next from the first cell to a match in the last 1 % of rows, the find query built by
//    that find, against a plain C++ scan of the same rows with the same matcher on the same row
//    texts; later finds that reuse the query (absolute, target <= 10 ms);
//  - Copy Rows of all rows, until the clipboard holds the text, against the sqlite3 shell
//    writing the same table as CSV to /dev/null (target <= 1.2); a 1,000 x 10 block copy
//    (absolute, target <= 20 ms);
//  - a header click to the repainted grid against MemTable::setSort alone.
// The two sides of each ratio take turns, in the other order every other round.
// Run: build/bench/bench_grid_commands [rounds]
#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "controls/TQoGrid.h"
#include "datamodule/GridCopy.h"
#include "datamodule/GridFindQuery.h"
#include "datamodule/GridFinder.h"
#include "datamodule/GridTexts.h"
#include "datamodule/LocalDataset.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"
#include "grid/TfraGridFrame.h"
#include "text/RegexSearch.h"

namespace {

constexpr int kRows = 1000000;

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double timeMs(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return msSince(t0);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The rounds' times of the two sides of a ratio, printed with what each side does.
void report(const Ratio& ratio, const std::vector<double>& subject, const std::vector<double>& reference)
{
    RoundTimes times;
    for (double ms : subject)
        times.record(ratio.subject, ms);
    for (double ms : reference)
        times.record(ratio.reference, ms);
    times.print(ratio);
}

void reportAbsolute(const char* what, const std::vector<double>& subject, double target)
{
    std::printf("  %s (no reference)\n      median %.2f ms  goal <= %.0f ms\n\n", what, median(subject), target);
}

bool run(QProcess& p, const QString& program, const QStringList& args)
{
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    // The table, written by the sqlite3 shell and read back through the program's driver, so the
    // shell and the grid see the same values.
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.db");
    QProcess make;
    const QString script = QStringLiteral(
        "CREATE TABLE t(id INTEGER, a INTEGER, b INTEGER, c INTEGER, d INTEGER, name TEXT, city TEXT, "
        "code TEXT, note TEXT, tag TEXT);"
        "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
        "INSERT INTO t SELECT i, i * 7 %% 10007, i %% 1000, i * 13, i %% 97, 'customer ' || (i * 7 %% 10007), "
        "'Springfield', printf('C%%06d', i), 'a note about row ' || i, "
        "CASE WHEN i >= %2 AND i %% 1000 = 0 THEN 'needle' ELSE 'tag' || (i %% 50) END FROM s;")
                                 .arg(kRows - 1)
                                 .arg(kRows - kRows / 100);
    if (!run(make, "sqlite3", {path, QString(script).replace("%%", "%")})) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", make.readAllStandardError().constData());
        return 1;
    }
    db::ConnectionPtr conn =
        std::move(db::DriverRegistry::create("SQLite", {{"Database", path}}).value());
    if (!conn->open().ok())
        return 1;
    db::Query load(conn.get());
    if (!load.exec("SELECT * FROM t").ok())
        return 1;
    const db::MemTablePtr table = load.table();
    std::printf("%d rows x %d columns\n\n", table->recordCount(), table->fieldCount());

    LocalDataset local;
    (void)local.setTable(table);
    (void)local.connection();
    QList<int> fields;
    QList<GridCopy::Column> columns;
    for (int i = 0; i < table->fieldCount(); ++i) {
        fields << i;
        columns.append({table->field(i).name, i});
    }
    const QString needle = QStringLiteral("needle");
    const QRegularExpression matcher = text::searchExpression(needle, false, false, false);

    // ---- find
    std::vector<double> findFirst, scan, findLater;
    for (int r = 0; r < rounds; ++r) {
        GridFindQuery query;
        GridFinder finder(
            query, [&] { return query.Open(local, fields, needle, {}); }, [](const QString&) {});
        GridFinder::Request rq;
        rq.table = table.get();
        rq.fields = fields;
        rq.col = 0;
        rq.row = 0;
        rq.matcher = matcher;
        GridFinder::Outcome found;
        int matches = 0;
        const auto scanRows = [&] {
            scan.push_back(timeMs([&] {
                QString row;
                for (int i = 0; i < table->rowCount(); ++i) {
                    row.clear();
                    for (int c = 0; c < table->fieldCount(); ++c) {
                        row += FieldValueText(table->value(i, c));
                        row += QLatin1Char('\n');
                    }
                    matches += text::hasMatch(matcher, row) ? 1 : 0;
                }
            }));
        };
        if (r % 2)
            scanRows();
        findFirst.push_back(timeMs([&] { found = finder.FindNext(rq).value(); }));
        if (r % 2 == 0)
            scanRows();
        if (!found.found || found.cell.Y < kRows - kRows / 100) {
            std::fprintf(stderr, "find went wrong: row %d\n", found.cell.Y);
            return 1;
        }
        std::vector<double> later;
        for (int n = 0; n < 5; ++n) {
            rq.col = found.cell.X;
            rq.row = found.cell.Y;
            later.push_back(timeMs([&] { found = finder.FindNext(rq).value(); }));
        }
        findLater.push_back(median(later));
        if (matches != query.MatchCount()) {
            std::fprintf(stderr, "scan found %d, query %d\n", matches, query.MatchCount());
            return 1;
        }
    }
    report({"find next", "scan",
            "the grid's Find Next from the first cell to a match in the last 1 % of 1,000,000 rows, building its find query",
            "a C++ loop over the same rows' cell texts with the same matcher, counting the matches"},
           findFirst, scan);
    reportAbsolute("find next reusing the query", findLater, 10);

    // ---- copying
    std::vector<double> copyRows, shell, block;
    GridCopy::DelimitedTextOptions all;
    all.selectedOnly = true;
    for (int i = 0; i < kRows; ++i)
        all.selectedRows << i;
    GridSelection sel;
    sel.ExtendBlockSelection({0, 500000}, {9, 500999});
    sel.FinishBlockSelection();
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (int r = 0; r < rounds; ++r) {
        qsizetype size = 0;
        clipboard->clear();
        const auto sqliteShell = [&] {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            shell.push_back(timeMs([&] { run(p, "sqlite3", {"-csv", path, "SELECT * FROM t"}); }));
        };
        if (r % 2)
            sqliteShell();
        copyRows.push_back(timeMs([&] {
            clipboard->setText(GridCopy::BuildDelimitedText(*table, columns, all).value());
            size = clipboard->text().size();
        }));
        if (r % 2 == 0)
            sqliteShell();
        if (size < kRows * 10)
            return 1;
        block.push_back(timeMs([&] {
            size = GridCopy::CellsText(*table, columns, sel, {0, 0}, true, true).size();
        }));
    }
    report({"Copy Rows", "sqlite3 -csv",
            "Copy Rows of all 1,000,000 rows: the text built and set on the clipboard, timed until the clipboard "
            "gives it back",
            "the sqlite3 shell (process start included) writes the same table as CSV to /dev/null", 1.2},
           copyRows, shell);
    reportAbsolute("Copy of a 1,000 x 10 block", block, 20);

    // ---- header click
    TfraGridFrame frame;
    frame.resize(1100, 700);
    (void)frame.ShowDataset(table->clone());
    frame.show();
    QApplication::processEvents();
    TQoGrid* grid = frame.ResultGrid();
    const db::MemTablePtr reference = table->clone();
    std::vector<double> click, sortOnly;
    for (int r = 0; r < rounds; ++r) {
        for (int col : {5, 7}) {
            const QString spec = table->field(col).name + QStringLiteral(":A");
            if (r % 2)
                sortOnly.push_back(timeMs([&] { (void)reference->setSort(spec); }));
            click.push_back(timeMs([&] {
                frame.HeaderClick(grid, grid->GetColumn(col), false);
                grid->viewport()->repaint();
            }));
            if (r % 2 == 0)
                sortOnly.push_back(timeMs([&] { (void)reference->setSort(spec); }));
        }
    }
    report({"header click", "setSort",
            "a click on a column header: the grid sorts the 1,000,000 rows and repaints",
            "MemTable::setSort on a copy of the same table, nothing shown"},
           click, sortOnly);
    return 0;
}
