// The run engine of a SQL tab without any widget: what its signals report, in which order, for
// runs on a SQLite file and on the PostgreSQL test server (several statements, result sets, a
// failure, stops).
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "PgTestServer.h"
#include "TestEnv.h"
#include "datamodule/TRunContext.h"
#include "datamodule/TSQLRunEngine.h"
#include "db/DriverRegistry.h"
#include "db/Query.h"

namespace {

// The engine of one tab, its gate on the test's thread, and the log of what it reported.
struct EngineRun {
    QObject gate;
    std::shared_ptr<TSQLRunEngine> engine = TSQLRunEngine::Create(&gate, nullptr);
    QStringList log;
    QList<db::MemTablePtr> rows;              // the tables of RowsGrew, in order
    QList<std::shared_ptr<db::Query>> queries; // StatementEnded's queries
    bool ended = false;

    explicit EngineRun(db::ConnectionPtr connection)
    {
        engine->Connection().Adopt(std::move(connection));
        TSQLRunEngine* e = engine.get();
        QObject::connect(e, &TSQLRunEngine::ResultSetBegan, &gate, [this](int statement, int set) {
            log << QString("began %1/%2").arg(statement).arg(set);
        });
        QObject::connect(e, &TSQLRunEngine::RowsGrew, &gate,
                         [this](int statement, int set, const db::MemTablePtr& table, const TFirstRowsHold&) {
                             log << QString("rows %1/%2: %3").arg(statement).arg(set).arg(table->recordCount());
                             rows << table;
                         });
        QObject::connect(e, &TSQLRunEngine::StatementEnded, &gate, [this](const TRunContext& run) {
            QString line = QString("ended %1").arg(run.Index);
            if (!run.StepResult.ok())
                line += " failed";
            if (!run.PendingResult.ok())
                line += " then failed";
            if (run.FetchStopped)
                line += " fetch stopped";
            if (run.ResultSets > 0)
                line += QString(" sets %1").arg(run.ResultSets);
            else if (run.Query)
                line += QString(" affected %1").arg(run.Query->rowsAffected());
            log << line;
            queries << run.Query;
        });
        QObject::connect(e, &TSQLRunEngine::RunEnded, &gate, [this](const TRunContext&) {
            log << "run ended";
            ended = true;
        });
        QObject::connect(e, &TSQLRunEngine::RunStopped, &gate, [this] {
            log << "stopped";
            ended = true;
        });
    }
    ~EngineRun()
    {
        engine->Detach();
        engine->Connection().Close();
    }

    std::shared_ptr<TRunContext> start(TSQLRunMode mode, const QStringList& statements)
    {
        auto ctx = std::make_shared<TRunContext>();
        ctx->Mode = mode;
        ctx->Statements = statements;
        engine->StartStatementRun(ctx);
        return ctx;
    }
    bool waitEnded() { return QTest::qWaitFor([this] { return ended && !engine->RunTaskActive(); }, 60000); }
};

db::ConnectionPtr openSqlite(const QString& path)
{
    auto c = db::DriverRegistry::create("SQLite", {{"Database", path}, {"OpenMode", "CreateUTF8"}}).value();
    EXPECT_OK(c->open());
    return c;
}

db::ConnectionPtr openPg()
{
    auto c = PgTestServer::connect();
    EXPECT_OK(c->open());
    return c;
}

#define REQUIRE_PG()                                                                               \
    do {                                                                                           \
        const QString why_ = PgTestServer::unavailable();                                          \
        if (!why_.isEmpty()) {                                                                     \
            if (testServer("postgres").started)                                                    \
                FAIL() << why_.toStdString();                                                      \
            GTEST_SKIP() << why_.toStdString();                                                    \
        }                                                                                          \
    } while (0)

// Normal mode, statement by statement: a statement without rows reports what it changed, each
// SELECT hands over its result set (the rows of its own query) before it ends, a failure is
// reported and the run goes on with the next statement.
TEST(RunEngine, NormalRunReportsEveryStatementInOrder)
{
    QTemporaryDir dir;
    struct Backend {
        const char* name;
        std::function<db::ConnectionPtr()> open;
        bool needsPg;
    };
    const Backend backends[] = {
        {"SQLite", [&] { return openSqlite(dir.filePath("run.db")); }, false},
        {"PostgreSQL", [] { return openPg(); }, true},
    };
    for (const Backend& b : backends) {
        SCOPED_TRACE(b.name);
        if (b.needsPg)
            REQUIRE_PG();
        EngineRun run(b.open());
        run.start(rmNormal, {"CREATE TEMP TABLE engine_t (a integer)", "INSERT INTO engine_t VALUES (1), (2), (3)",
                             "SELECT a FROM engine_t ORDER BY a", "SELECT a FROM engine_missing",
                             "SELECT a * 10 AS b FROM engine_t WHERE a > 1 ORDER BY a"});
        ASSERT_TRUE(run.waitEnded()) << run.log.join(" | ").toStdString();
        EXPECT_EQ(run.log, QStringList({"ended 0 affected 0", "ended 1 affected 3", "began 2/0", "rows 2/0: 3",
                                        "ended 2 sets 1", "ended 3 failed", "began 4/0", "rows 4/0: 2",
                                        "ended 4 sets 1", "run ended"}));
        ASSERT_EQ(run.rows.size(), 2);
        EXPECT_EQ(run.rows[1]->fields().at(0).name, "b");
        EXPECT_EQ(run.rows[1]->value(0, 0).toInt(), 20);
        EXPECT_EQ(run.rows[1]->value(1, 0).toInt(), 30);
        // The rows handed over share the statement's query, so that edits to them can be saved.
        ASSERT_TRUE(run.queries[2]);
        ASSERT_OK(run.rows[0]->deleteRecord(1));
        EXPECT_EQ(run.queries[2]->table()->changeCount(), 1);
    }
}

// Batch mode on the server: one piece with two result sets and a failure after them. A set shows
// all its rows when the next one starts coming; at the piece's end each set is handed over once
// more (a copy of its own), then the piece ends with the failure.
TEST(RunEngine, BatchPieceHandsOverEverySetThenItsFailure)
{
    REQUIRE_PG();
    EngineRun run(openPg());
    run.start(rmBatch, {"SELECT 1 AS x UNION ALL SELECT 2; SELECT 'a' AS y; SELECT * FROM engine_nowhere"});
    ASSERT_TRUE(run.waitEnded()) << run.log.join(" | ").toStdString();
    EXPECT_EQ(run.log, QStringList({"began 0/0", "rows 0/0: 2", "rows 0/0: 2", "began 0/1", "rows 0/1: 1",
                                    "ended 0 then failed sets 2", "run ended"}));
    ASSERT_EQ(run.rows.size(), 3);
    EXPECT_EQ(run.rows[2]->fields().at(0).name, "y");
    EXPECT_EQ(run.rows[2]->value(0, 0).toString(), "a");
}

// A stop while a statement runs cancels it on the server: the statement does not report an end,
// the statements after it never run, and the stop is the run's last report.
TEST(RunEngine, StopCancelsTheRunningStatement)
{
    REQUIRE_PG();
    EngineRun run(openPg());
    auto watcher = openPg();
    run.start(rmNormal, {"SELECT 1 AS x", "SELECT pg_sleep(60)", "SELECT 2 AS x"});
    // The stop comes once the server runs the sleep.
    const auto sleeping = [&] {
        db::Query q(watcher.get());
        if (!q.exec("SELECT count(*) FROM pg_stat_activity WHERE query = 'SELECT pg_sleep(60)' AND state = 'active'").ok())
            return false;
        return q.isActive() && q.table()->rowCount() == 1 && q.table()->intValue(0, 0) > 0;
    };
    ASSERT_TRUE(QTest::qWaitFor(sleeping, 20000)) << run.log.join(" | ").toStdString();
    run.engine->Stop();
    ASSERT_TRUE(run.waitEnded()) << run.log.join(" | ").toStdString();
    EXPECT_EQ(run.log, QStringList({"began 0/0", "rows 0/0: 1", "ended 0 sets 1", "stopped"}));
    EXPECT_FALSE(sleeping());
}

// A stop while the rows of a large result come: the fetch ends at once and the rows fetched so far
// are the statement's result, handed over before the stop is reported.
TEST(RunEngine, StopDuringFetchKeepsTheRowsFetched)
{
    REQUIRE_PG();
    EngineRun run(openPg());
    int snapshots = 0;
    QObject::connect(run.engine.get(), &TSQLRunEngine::RowsGrew, &run.gate,
                     [&](int, int, const db::MemTablePtr&, const TFirstRowsHold& hold) {
                         // The first rows of a set come while it is fetched, with a hold: the
                         // stop comes then.
                         if (hold && snapshots++ == 0)
                             run.engine->Stop();
                     });
    run.start(rmNormal, {"SELECT g FROM generate_series(1, 20000000) AS g", "SELECT 2 AS x"});
    ASSERT_TRUE(run.waitEnded()) << run.log.join(" | ").toStdString();
    ASSERT_EQ(snapshots, 1);
    ASSERT_EQ(run.log.size(), 5) << run.log.join(" | ").toStdString();
    EXPECT_EQ(run.log[0], "began 0/0");
    EXPECT_EQ(run.log[3], "ended 0 fetch stopped sets 1");
    EXPECT_EQ(run.log[4], "stopped");
    // The final rows are at least those shown first, and far from all of them.
    const int shown = run.rows[0]->recordCount();
    const int kept = run.rows[1]->recordCount();
    EXPECT_GT(shown, 0);
    EXPECT_GE(kept, shown);
    EXPECT_LT(kept, 20000000);
}

} // namespace
