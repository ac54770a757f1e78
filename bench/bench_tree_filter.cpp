// Filtering, expanding and collapsing the tree view on a store of 500,000 rows, each with the
// re-query of the visible rows, against the bare scan of the same rows in the same run:
// "SELECT COUNT(*) ... LIKE" for plain text and expanding, "... DoFindRegEx(...)" for a regular
// expression (goal: at most twice as long).
#include <QApplication>

#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "TestEnv.h"
#include "controls/TQoGrid.h"
#include "datamodule/TDM.h"
#include "datamodule/TreeViewSql.h"
#include "db/Query.h"
#include "tree/TTreeFilterPanel.h"
#include "tree/TTreeHost.h"
#include "tree/TTreeView.h"

#include <QCheckBox>

namespace {

// Together with kTables and kColumns, these make 1 + 1 + 10 × (3 + 5,000 × 10) = 500,032 rows in
// Tree.
constexpr int kDatabases = 10;
constexpr int kTables = 5000; // the children of one "Tables" row
constexpr int kColumns = 9;
const QString kTablesRow = QStringLiteral("SQLite > C > db0 > NO_SCHEMA > Tables");

// A host with no window and no-op callbacks. It only records the last status text, which filter
// shows as the benchmark's label.
struct NullHost : TTreeHost {
    QWidget* HostWindow() override { return nullptr; }
    Theme::Colors HostColors() const override { return Theme::colors(true); }
    void SetStatusText(const QString& text, int) override { status = text; }
    QString DefaultDB() const override { return {}; }
    void SetDefaultDB(const QString&) override {}
    void GetDefaultDB() override {}
    void ActualDBListChanged(const QString&) override {}
    QList<DriverReloadGuard::Tab> QueryTabs() const override { return {}; }
    bool OpenQueryTab(const QueryTabRequest&) override { return false; }
    void FocusEditor() override {}
    bool EditorWantsTab() const override { return false; }
    QString SettingsDir() const override { return {}; }
    QString status;
};

struct Env {
    // Members construct in this order and destroy in reverse. The settings exist before the data
    // module, and the view, made from the data module and the host, is destroyed before both.
    IsolatedSettings iso;
    std::unique_ptr<TDM> dm;
    NullHost host;
    std::unique_ptr<TTreeView> view;

    Env()
    {
        // A single SQLite connection named C, under which the generated rows' full names start.
        writeFile(iso.settingsDir() + "Connections.ini", "[C]\nDriverID=SQLite\nDatabase=c.db\n");
        dm = std::make_unique<TDM>(TDM::Environment{binDir(), [](const QString& m) {
                                                        std::fprintf(stderr, "%s\n", qPrintable(m));
                                                    }});
        // Without a working data module none of the benchmarks can run, so setup aborts.
        if (!dm->DataModuleCreate())
            std::abort();
        (void)// 1 + 1 + 10 x (1 database + 1 schema + 1 category + 5,000 x (table + 9 columns)) rows.
        dm->ExecIntQuery(QStringLiteral(
            "DELETE FROM Tree; "
            "INSERT INTO Tree VALUES ('SQLite', 'SQLite', 1, 0, 0, 1, NULL); "
            "INSERT INTO Tree VALUES ('C', 'SQLite > C', 1, 1, 1, 1, NULL); "
            "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < %1) "
            "INSERT INTO Tree SELECT 'db' || i, 'SQLite > C > db' || i, 1, 2, 2, 0, NULL FROM d; "
            "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < %1) "
            "INSERT INTO Tree SELECT 'NO_SCHEMA', 'SQLite > C > db' || i || ' > NO_SCHEMA', 0, 3, 3, 0, NULL FROM d; "
            "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < %1) "
            "INSERT INTO Tree SELECT 'Tables', 'SQLite > C > db' || i || ' > NO_SCHEMA > Tables', 0, -1, 4, 0, NULL FROM d; "
            "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < %1), "
            "t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < %2) "
            "INSERT INTO Tree SELECT 't' || j, 'SQLite > C > db' || i || ' > NO_SCHEMA > Tables > t' || j, 0, 4, 5, 0, NULL "
            "FROM d, t; "
            "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < %1), "
            "t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < %2), "
            "c(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM c WHERE k < %3) "
            "INSERT INTO Tree SELECT 'col' || k, 'SQLite > C > db' || i || ' > NO_SCHEMA > Tables > t' || j || ' > col' || k, "
            "0, 9, 6, 0, ' INTEGER' FROM d, t, c; ")
                             .arg(kDatabases - 1)
                             .arg(kTables - 1)
                             .arg(kColumns - 1));
        // The SQL above gets 9, 4999 and 8 as its CTE limits; each CTE counts from 0 inclusive,
        // giving 10 databases, 5,000 tables and 9 columns. The view is made only after Tree holds
        // these rows, then loads them through TreeViewSql's visible-rows query.
        view = std::make_unique<TTreeView>(*dm, host);
        view->resize(300, 800);
        view->ReInitTree(TreeViewSql::VisibleRows());
    }

    // Runs sql on the data module's internal query and returns the first column of the first row
    // as an int. It then closes the query so it is free for the next caller.
    int scalar(const QString& sql)
    {
        db::Query& q = dm->fdqInt();
        (void)q.exec(sql);
        const int n = q.value(0).toInt();
        q.close();
        return n;
    }
};

// Made on the first env() call, after main has created the QApplication, so the whole 500,032-row
// setup runs once and is shared by every benchmark.
std::unique_ptr<Env> g_env;

Env& env()
{
    if (!g_env)
        g_env = std::make_unique<Env>();
    return *g_env;
}

void BM_BareLikeScan(benchmark::State& state)
{
    Env& e = env();
    // Among the generated names, t123 and t1230 to t1239 contain t123: 11 per database, 110 in
    // all.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            e.scalar(QStringLiteral("SELECT COUNT(*) FROM Tree WHERE Name LIKE '%t123%' ESCAPE '\\' AND Type <> -1")));
    // Counted after the loop, so the total row count is reported without being timed.
    state.counters["rows"] = e.scalar(QStringLiteral("SELECT COUNT(*) FROM Tree"));
}

void BM_BareRegexScan(benchmark::State& state)
{
    Env& e = env();
    // The pattern matches exactly t120 to t129, 10 names per database.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            e.scalar(QStringLiteral("SELECT COUNT(*) FROM Tree WHERE DoFindRegEx('^t12[0-9]$', Name, 0, 1, 0) "
                                    "AND Type <> -1")));
}

void filter(benchmark::State& state, bool regex, const QString& text)
{
    Env& e = env();
    // The regex checkbox is set before timing, so every iteration filters in the same mode.
    e.view->pnFilterSettings->cbFSRegEx->setChecked(regex);
    for (auto _ : state) {
        e.view->ApplyTreeFilter(text);
        benchmark::DoNotOptimize(e.view->RowCount());
    }
    // After the loop, the shown row count and the host's last status text are reported. The filter
    // and checkbox are then reset, so later benchmarks start from the unfiltered tree.
    state.counters["shown"] = e.view->RowCount();
    state.SetLabel(e.host.status.toStdString());
    e.view->ApplyTreeFilter(QString());
    e.view->pnFilterSettings->cbFSRegEx->setChecked(false);
}

void BM_ApplyTreeFilterPlain(benchmark::State& state)
{
    filter(state, false, QStringLiteral("t123"));
}

void BM_ApplyTreeFilterRegex(benchmark::State& state)
{
    filter(state, true, QStringLiteral("^t12[0-9]$"));
}

// Expanding "Tables" of db0 (5,000 children), each followed by an untimed collapse.
void BM_ExpandNode5000(benchmark::State& state)
{
    Env& e = env();
    (void)e.dm->ExecIntQuery(QStringLiteral("UPDATE Tree SET Visible = 1 WHERE FullName IN ('SQLite > C > db0 > NO_SCHEMA', '%1')")
                           .arg(kTablesRow));
    // The UPDATE above sets Visible on db0's NO_SCHEMA and Tables rows, and re-initialising
    // reloads the view from the rows now marked that way.
    e.view->ReInitTree(TreeViewSql::VisibleRows());
    // The row is searched again before each toggle, since expanding and collapsing shift rows; the
    // result is -1 when the row is not shown.
    const auto rowOfTables = [&] {
        for (int r = 0; r < e.view->RowCount(); ++r)
            if (e.view->Line(r).FullName == kTablesRow)
                return r;
        return -1;
    };
    for (auto _ : state) {
        e.view->ToggleRow(rowOfTables()); // expand
        // The row-count check and the collapse run untimed, leaving the node collapsed for the
        // next iteration.
        state.PauseTiming();
        if (e.view->RowCount() < kTables)
            state.SkipWithError("the node did not expand");
        e.view->ToggleRow(rowOfTables()); // collapse
        state.ResumeTiming();
    }
    // RowCount here is taken after the final collapse, so the counter adds the 5,000 children to
    // it.
    state.counters["shown"] = e.view->RowCount() + kTables;
}

// Collapsing it again (the expand untimed).
void BM_CollapseNode5000(benchmark::State& state)
{
    Env& e = env();
    // Uses the tree as BM_ExpandNode5000 left it, with the Tables row shown and collapsed, since
    // benchmarks run in registration order.
    const auto rowOfTables = [&] {
        for (int r = 0; r < e.view->RowCount(); ++r)
            if (e.view->Line(r).FullName == kTablesRow)
                return r;
        return -1;
    };
    for (auto _ : state) {
        // Each iteration expands untimed and times only the collapse.
        state.PauseTiming();
        e.view->ToggleRow(rowOfTables());
        state.ResumeTiming();
        e.view->ToggleRow(rowOfTables());
    }
}

// Every benchmark runs exactly 10 iterations, in this order.
BENCHMARK(BM_BareLikeScan)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareRegexScan)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ApplyTreeFilterPlain)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ApplyTreeFilterRegex)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ExpandNode5000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CollapseNode5000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication exists, so the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* like = "the bare scan: SELECT COUNT(*) FROM Tree WHERE Name LIKE '%t123%' on the store";
    const int rc = runBenchmarksWithRatios(
        argc, argv,
        {{"BM_ApplyTreeFilterPlain", "BM_BareLikeScan",
          "the tree view's filter \"t123\" on the 500,000-row store, with the re-query of the visible rows", like, 2},
         {"BM_ApplyTreeFilterRegex", "BM_BareRegexScan",
          "the tree view's regular-expression filter ^t12[0-9]$, with the re-query of the visible rows",
          "the bare scan: SELECT COUNT(*) FROM Tree WHERE DoFindRegEx('^t12[0-9]$', Name, ...)", 2},
         {"BM_ExpandNode5000", "BM_BareLikeScan",
          "expanding a node of 5,000 children in the tree view, with the re-query of the visible rows", like, 2},
         {"BM_CollapseNode5000", "BM_BareLikeScan", "collapsing that node again, with the re-query", like, 2}});
    // The view and its widgets go before the QApplication, since Qt widgets must not outlive it.
    g_env.reset(); // before the application object goes
    return rc;
}
