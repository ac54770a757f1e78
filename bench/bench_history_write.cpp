// What keeping the history costs a script: 10,000 statements run by the script engine on the
// PostgreSQL test server, each recorded into a history store (the tabs' hook), against the same
// run without a history. Goal: <= 2% more. Rounds alternate the sides; median and spread of the
// ratio are printed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchPg.h"
#include "datamodule/RunHistory.h"
#include "db/Query.h"
#include "db/ScriptEngine.h"

namespace {

constexpr int kStatements = 10000;
constexpr int kRounds = 9;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Stops with a message when the PostgreSQL test server is not running, before any connection
    // is tried.
    if (!benchServer(QStringLiteral("postgres")).started) {
        std::fprintf(stderr, "The PostgreSQL test server does not run: scripts/test-servers start\n");
        return 1;
    }
    db::ConnectionPtr c = openBenchPg();
    {
        db::Query q(c.get());
        if (auto e = q.exec("DROP TABLE IF EXISTS bench_history_w; CREATE TABLE bench_history_w(id integer, v text)");
            !e.ok()) {
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(e.message()));
            return 1;
        }
    }
    // Builds one script of 10,000 INSERT lines. Both %1 placeholders take the same argument, so i
    // = 5 gives VALUES (5, 'row 5').
    QString script;
    for (int i = 0; i < kStatements; ++i)
        script += QStringLiteral("INSERT INTO bench_history_w VALUES (%1, 'row %1');\n").arg(i);

    QTemporaryDir dir;
    // One store is shared by all rounds, so its records pile up from run to run under
    // kDefaultLimit.
    RunHistory history(dir.filePath(RunHistory::fileName()), RunHistory::kDefaultLimit);
    // Each run gets a fresh engine with echo off and output discarded. When a history is wanted,
    // the statement hook records every finished statement. The timer starts only after this setup,
    // and a failed script ends the whole process.
    const auto runOnce = [&](bool withHistory) {
        db::ScriptEngine engine(c.get());
        engine.options().echo = false;
        engine.setOutput([](const QString&, db::ScriptEngine::Kind) {});
        if (withHistory)
            engine.setStatementHook([&history](const db::ScriptEngine::StatementDone& d) {
                history.record(HistoryEntry::ended(QStringLiteral("PostgreSQL > Bench > skarvo"), d));
            });
        QElapsedTimer t;
        t.start();
        if (!engine.execute(script)) {
            std::fprintf(stderr, "the script failed\n");
            std::exit(1);
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        return ms;
    };
    // An untimed first run without history, whose result is thrown away.
    runOnce(false);
    std::vector<double> with, without, ratios;
    for (int round = 0; round < kRounds; ++round) {
        double a, b;
        // The order of the two sides flips every round, so neither side always runs second.
        if (round % 2 == 0) {
            a = runOnce(true);
            b = runOnce(false);
        } else {
            b = runOnce(false);
            a = runOnce(true);
        }
        with.push_back(a);
        without.push_back(b);
        // Each ratio comes from a pair measured back to back, so drift between rounds largely
        // cancels. For example, 1020 ms with history against 1000 ms without gives 1.020, just
        // over the goal.
        ratios.push_back(a / b);
    }
    // Flush is called only after all rounds, outside every timed run.
    history.flush();
    // Sorted so that index 4 of 9 is the median and front and back give the spread.
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    std::sort(ratios.begin(), ratios.end());
    std::printf("A script of %d INSERT statements through the script engine on PostgreSQL, %d rounds alternating\n",
                kStatements, kRounds);
    std::printf("  with every statement recorded in the history  median %.0f ms\n", with[with.size() / 2]);
    std::printf("  without a history                             median %.0f ms\n", without[without.size() / 2]);
    std::printf("ratio with / without: median %.3f (%.3f-%.3f), goal <= 1.02\n", ratios[ratios.size() / 2],
                ratios.front(), ratios.back());
    // The writer's own work for as many runs, alone: what the run shares its machine with.
    {
        // Records as many entries as the script has statements into a separate store file and
        // times recording plus flush together, with no database work.
        RunHistory alone(dir.filePath(QStringLiteral("alone.db")), RunHistory::kDefaultLimit);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kStatements; ++i) {
            HistoryEntry e;
            e.started = QDateTime::currentDateTimeUtc();
            e.connection = QStringLiteral("PostgreSQL > Bench > skarvo");
            e.statement = QStringLiteral("INSERT INTO bench_history_w VALUES (%1, 'row %1')").arg(i);
            e.rows = 1;
            alone.record(std::move(e));
        }
        alone.flush();
        std::printf("  the history alone: %d runs recorded and written in %.0f ms\n", kStatements,
                    double(t.nsecsElapsed()) / 1e6);
    }
    // Drops the table, which by now holds the rows inserted by every run.
    db::Query q(c.get());
    (void)q.exec("DROP TABLE IF EXISTS bench_history_w");
    return 0;
}
