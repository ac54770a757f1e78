// Code completion on a store of 500,000 tree rows plus one database of 5,000 tables x 20 columns:
// a space after a trigger word up to the shown list, one typed letter up to the refreshed filter,
// and a dot after an alias up to the column list, each against the bare store query in the same
// run (goal: at most twice as long and at most 50 ms).
#include <QApplication>
#include <QTest>

#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "TestEnv.h"
#include "controls/TQoMemo.h"
#include "datamodule/CompletionSql.h"
#include "datamodule/TDM.h"
#include "datamodule/TabDatabase.h"
#include "db/Query.h"
#include "sqlframe/SQLFrameServices.h"
#include "sqlframe/TCompletionController.h"
#include "sqlframe/TfraSQLFrame.h"
#include "TfraSQLFrameProbe.h"

namespace {

// The number of databases db0 to db9 under connection C, besides kDb. The setup's recursive CTEs
// count i from 0 up to kDatabases - 1.
constexpr int kDatabases = 10;
// The number of tables per database (t0 to t4999), both in the db databases and in kDb. The
// typed-letter benchmark's 1,111 rows are counted against these 5,000.
constexpr int kTables = 5000;
// The number of columns per table in the db databases. This gives 10 x 5,000 x (1 + 9) = 500,000
// tree rows.
constexpr int kColumns = 9;
// The number of columns per table in kDb, so 5,000 x 20 = 100,000 further rows. It is also the
// exact item count the dot benchmark expects the column list to show.
constexpr int kBigColumns = 20;
// The FullName path of the measured database. It is the frame's database, the prefix of its
// generated rows, and the argument of every completion query.
const QString kDb = QStringLiteral("SQLite > C > big");

// Services for the frame: the database list is always kDb, and the status-bar tooltip does
// nothing.
struct Services : SQLFrameServices {
    QString ActualDBList() const override { return kDb; }
    void ShowStatusBarToolTip(int) override {}
};

// The one fixture all benchmarks share: isolated settings, the data module with its filled store,
// and a shown SQL frame on kDb. Building it fails hard (abort) rather than letting a benchmark run
// on a half-built store.
struct Env {
    IsolatedSettings iso;
    std::unique_ptr<TDM> dm;
    Services services;
    std::unique_ptr<TfraSQLFrame> frame;

    Env()
    {
        // The connection C must be in the isolated settings before the data module is created
        // below.
        writeFile(iso.settingsDir() + "Connections.ini", "[C]\nDriverID=SQLite\nDatabase=c.db\n");
        // The data module gets the binary directory and a callback that prints each of its
        // messages to stderr.
        dm = std::make_unique<TDM>(TDM::Environment{binDir(), [](const QString& m) {
                                                        std::fprintf(stderr, "%s\n", qPrintable(m));
                                                    }});
        if (!dm->DataModuleCreate())
            std::abort();
        // The tree-filter benchmark's 500,000 rows (10 databases x 5,000 tables x (1 + 9 columns)),
        // then database "big": 5,000 tables x 20 columns.
        const db::Result<int> r = dm->ExecIntQuery(QStringLiteral(
            "DELETE FROM Tree; "
            "INSERT INTO Tree VALUES ('SQLite', 'SQLite', 1, 0, 0, 1, NULL); "
            "INSERT INTO Tree VALUES ('C', 'SQLite > C', 1, 1, 1, 1, NULL); "
            "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < %1), "
            "t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < %2) "
            "INSERT INTO Tree SELECT 't' || j, 'SQLite > C > db' || i || ' > NO_SCHEMA > Tables > t' || j, 0, 4, 5, 0, NULL "
            "FROM d, t; "
            "WITH RECURSIVE d(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM d WHERE i < %1), "
            "t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < %2), "
            "c(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM c WHERE k < %3) "
            "INSERT INTO Tree SELECT 'col' || k, 'SQLite > C > db' || i || ' > NO_SCHEMA > Tables > t' || j || "
            "' > Columns > col' || k, 0, 9, 7, 0, ' (INTEGER)' FROM d, t, c; "
            "WITH RECURSIVE t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < %2) "
            "INSERT INTO Tree SELECT 't' || j, '%5 > NO_SCHEMA > Tables > t' || j, 0, 4, 5, 0, NULL FROM t; "
            "WITH RECURSIVE t(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM t WHERE j < %2), "
            "c(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM c WHERE k < %4) "
            "INSERT INTO Tree SELECT 'col' || k, '%5 > NO_SCHEMA > Tables > t' || j || ' > Columns > col' || k, "
            "0, 9, 7, 0, ' (INTEGER)' FROM t, c; ")
                                                        .arg(kDatabases - 1)
                                                        .arg(kTables - 1)
                                                        .arg(kColumns - 1)
                                                        .arg(kBigColumns - 1)
                                                        .arg(kDb));
        // The .arg calls fill in %1 = 9, %2 = 4,999, %3 = 8, %4 = 19 and %5 = kDb. Each recursive
        // CTE counts from 0 up to its bound, so d gives 10 databases, t gives 5,000 tables, and c
        // gives 9 or 20 columns.
        if (!r.ok())
            std::abort();
        // The frame is built only after the store is filled, so its first database load already
        // sees all rows.
        frame = std::make_unique<TfraSQLFrame>(dm.get(), &services);
        frame->resize(1000, 700);
        // It is shown under the offscreen platform set in main, so key clicks reach a visible
        // editor.
        frame->show();
        if (!frame->SetDatabase(kDb, false, false).ok())
            std::abort();
        parts(frame).MemoCode->setFocus();
    }
    ~Env()
    {
        frame.reset();
    }

    // Runs sql on the store's own connection and returns the row count of its result. It returns
    // -1 when the query fails or yields no table, so a broken query shows up as rows = -1 in the
    // counters.
    int count(const QString& sql)
    {
        db::Query q(&dm->fdcIntDB());
        if (!q.exec(sql).ok() || !q.table())
            return -1;
        return q.table()->rowCount();
    }
    void setText(const QString& text)
    {
        TQoMemo* m = parts(frame).MemoCode;
        m->setPlainText(text);
        QTextCursor c = m->textCursor();
        // Moving the cursor to the end makes the next key click land after the last word, for
        // example right after "JOIN".
        c.movePosition(QTextCursor::End);
        m->setTextCursor(c);
    }
};

std::unique_ptr<Env> g_env;

// The fixture is created by whichever benchmark runs first, so the 500,000-row fill happens once
// per process. main resets it while QApplication still exists.
Env& env()
{
    if (!g_env)
        g_env = std::make_unique<Env>();
    return *g_env;
}

// The query a trigger runs: the table list plus one alias (the alias differs each time, so every
// show loads anew).
QString tablesSql(int i)
{
    // For i = 3, the alias list holds t1 -> x3. A different alias on each call keeps two calls
    // from sharing one query text.
    return CompletionTablesSql(TablesCompletionListQuery(kDb), {{"t1", QStringLiteral("x%1").arg(i)}}, {});
}

void BM_BareTablesQuery(benchmark::State& state)
{
    Env& e = env();
    int i = 0, rows = 0;
    // i++ gives each iteration its own alias. Only the last iteration's row count is kept for the
    // counter.
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = e.count(tablesSql(i++)));
    state.counters["rows"] = rows;
}

// The table list as a LIKE on the indexed FullName (what the store could answer from its index).
void BM_BareLikeTablesQuery(benchmark::State& state)
{
    Env& e = env();
    int rows = 0;
    // Unlike tablesSql, the text is the same on every iteration.
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = e.count(QStringLiteral(
                                     "SELECT Name, Name AS NameOnly FROM Tree WHERE FullName LIKE '%1 > %' "
                                     "AND Type IN (4, 5, 6, 7, 8, 12) ORDER BY Name")
                                                                .arg(kDb)));
    state.counters["rows"] = rows;
}

void BM_SpaceAfterJoinShowsList(benchmark::State& state)
{
    Env& e = env();
    TCompletionController* c = e.frame->Completion();
    int i = 0;
    for (auto _ : state) {
        // Hiding the list and resetting the text happen outside the timing. Only the space key and
        // whatever it triggers are timed.
        state.PauseTiming();
        c->HideCompletionList();
        e.setText(QStringLiteral("SELECT * FROM t1 x%1 JOIN").arg(i++));
        state.ResumeTiming();
        QTest::keyClick(parts(e.frame).MemoCode, Qt::Key_Space);
        // This check runs while timing is on, so reading IsShown is part of the measured time.
        if (!c->IsShown())
            state.SkipWithError("the list did not show");
    }
    state.counters["rows"] = c->ItemCount();
}

// Setup leaves the list shown with prefix "t". Each iteration times typing "1" (prefix "t1"),
// then, untimed, checks the list and deletes the "1" again.
void BM_TypedLetterFilters(benchmark::State& state)
{
    Env& e = env();
    TCompletionController* c = e.frame->Completion();
    c->HideCompletionList();
    e.setText(QStringLiteral("SELECT * FROM t JOIN"));
    QTest::keyClick(parts(e.frame).MemoCode, Qt::Key_Space);
    QTest::keyClick(parts(e.frame).MemoCode, Qt::Key_T);
    for (auto _ : state) {
        // The matches are t1, t10-t19, t100-t199 and t1000-t1999, which is 1 + 10 + 100 + 1,000 =
        // 1,111.
        QTest::keyClick(parts(e.frame).MemoCode, Qt::Key_1); // "t1": 1,111 of 5,000 rows
        state.PauseTiming();
        if (!c->IsShown() || c->ItemCount() != 1111) {
            std::fprintf(stderr, "shown %d, %d rows, prefix %s\n", int(c->IsShown()), c->ItemCount(),
                         qPrintable(c->Prefix()));
            state.SkipWithError("the filter did not apply");
            // The break leaves the loop with timing paused, and the current state is printed
            // above.
            break;
        }
        QTest::keyClick(parts(e.frame).MemoCode, Qt::Key_Backspace);
        state.ResumeTiming();
    }
    state.counters["rows"] = c->ItemCount();
}

void BM_BareColumnsQuery(benchmark::State& state)
{
    Env& e = env();
    int rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = e.count(CompletionColumnsSql(kDb, QStringLiteral("t4321"))));
    state.counters["rows"] = rows;
}

void BM_DotAfterAliasShowsColumns(benchmark::State& state)
{
    Env& e = env();
    TCompletionController* c = e.frame->Completion();
    for (auto _ : state) {
        state.PauseTiming();
        c->HideCompletionList();
        e.setText(QStringLiteral("SELECT * FROM t4321 q WHERE q"));
        state.ResumeTiming();
        // The alias q refers to t4321, so the list must hold exactly its 20 columns.
        QTest::keyClick(parts(e.frame).MemoCode, Qt::Key_Period, Qt::NoModifier);
        if (!c->IsShown() || c->ItemCount() != kBigColumns)
            state.SkipWithError("the column list did not show");
    }
    state.counters["rows"] = c->ItemCount();
}

// Runs last: the same table list query once the store has an index on (Type, FullName), which the
// shipped schema lacks; shows what such an index would give.
void BM_BareTablesQueryTypeIndex(benchmark::State& state)
{
    Env& e = env();
    (void)e.dm->ExecIntQuery(QStringLiteral("CREATE INDEX IF NOT EXISTS bench_Type_FullName ON Tree (Type, FullName COLLATE NOCASE)"));
    int i = 0, rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = e.count(tablesSql(i++)));
    state.counters["rows"] = rows;
}

// Benchmarks run in their registration order, each with a fixed iteration count, and report in
// milliseconds.
BENCHMARK(BM_BareTablesQuery)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareLikeTablesQuery)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SpaceAfterJoinShowsList)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TypedLetterFilters)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareColumnsQuery)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DotAfterAliasShowsColumns)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareTablesQueryTypeIndex)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // The platform must be set before the QApplication is constructed, so the frame needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* space = "a space typed after JOIN in a SQL tab's editor, until the table list shows (its "
                        "query runs on the store)";
    // Each entry pairs a measured benchmark with a reference benchmark, two descriptions and the
    // allowed ratio: 2 means at most twice the reference's time.
    const int rc = runBenchmarksWithRatios(
        argc, argv,
        {{"BM_SpaceAfterJoinShowsList", "BM_BareTablesQuery", space,
          "the list's own store query alone (tables of the database plus one alias), rows counted", 2},
         {"BM_SpaceAfterJoinShowsList", "BM_BareLikeTablesQuery", space,
          "a bare LIKE query on the store's indexed FullName for the same tables, rows counted", 2},
         {"BM_TypedLetterFilters", "BM_BareLikeTablesQuery",
          "one letter typed while the list shows, until the list is filtered (1,111 of 5,000 rows)",
          "a bare LIKE query on the store's indexed FullName for the same tables, rows counted", 2},
         {"BM_DotAfterAliasShowsColumns", "BM_BareColumnsQuery",
          "a dot typed after an alias in a SQL tab's editor, until the column list shows",
          "the column list's own store query alone, rows counted", 2}});
    // The fixture, and with it the frame's widgets, is destroyed while the QApplication still
    // exists.
    g_env.reset();
    return rc;
}
