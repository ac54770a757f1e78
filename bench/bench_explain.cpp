// Explain of a 20-way join on the PostgreSQL test server: from the command to the plan painted on
// the "Plan" page (EXPLAIN (FORMAT JSON) through the driver, the plan read into its tree, the
// model set and the tree view painted into an image), against the server's EXPLAIN (FORMAT JSON)
// round trip through libpq alone (PQexec and the text read). Goal: <= 1.5x. Rounds alternate the
// sides; median and spread are printed.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchPg.h"
#include "datamodule/ExplainRun.h"
#include "db/Query.h"
#include "sqlframe/TPlanView.h"

namespace {

// Twenty tables make a chain of 19 joins; main creates and fills them before measuring and drops
// them at the end.
constexpr int kTables = 20;
// An odd count, so the element at size / 2 of each sorted list of 15 is the true middle, the
// eighth.
constexpr int kRounds = 15;

// Each table joins the previous one on id, and its v column is selected; with three tables the
// text would read SELECT t0.id, t1.v, t2.v FROM bench_join_0 t0 JOIN bench_join_1 t1 ON t1.id =
// t0.id JOIN bench_join_2 t2 ON t2.id = t1.id WHERE t0.v < 500 ORDER BY t0.id.
QString joinQuery()
{
    QString sql = QStringLiteral("SELECT t0.id");
    for (int i = 1; i < kTables; ++i)
        sql += QStringLiteral(", t%1.v").arg(i);
    sql += QStringLiteral(" FROM bench_join_0 t0");
    for (int i = 1; i < kTables; ++i)
        sql += QStringLiteral(" JOIN bench_join_%1 t%1 ON t%1.id = t%2.id").arg(i).arg(i - 1);
    sql += QStringLiteral(" WHERE t0.v < 500 ORDER BY t0.id");
    return sql;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const BenchServer s = benchServer(QStringLiteral("postgres"));
    if (!s.started) {
        std::fprintf(stderr, "The PostgreSQL test server does not run: scripts/test-servers start\n");
        return 1;
    }
    db::ConnectionPtr ours = openBenchPg();
    {
        db::Query q(ours.get());
        for (int i = 0; i < kTables; ++i) {
            const QString t = QStringLiteral("bench_join_%1").arg(i);
            // Each table is dropped and rebuilt with 5,000 rows whose v runs through 0 to 999,
            // then analyzed so the planner has statistics; any failure ends the program before
            // measuring.
            if (auto e = q.exec(QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1(id integer PRIMARY KEY, v "
                                               "integer); INSERT INTO %1 SELECT g, g % 1000 FROM "
                                               "generate_series(1, 5000) g; ANALYZE %1")
                                    .arg(t));
                !e.ok()) {
                std::fprintf(stderr, "set-up failed: %s\n", qPrintable(e.message()));
                return 1;
            }
        }
    }
    const QString sql = joinQuery();
    const QByteArray explain = ("EXPLAIN (FORMAT JSON) " + sql).toUtf8();
    // The libpq side uses the same server and credentials as the driver; the three-argument arg
    // fills %3, %4 and %5 at once.
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                    .arg(s.host)
                                    .arg(s.port)
                                    .arg(s.database, s.user, s.password)
                                    .toUtf8();
    PGconn* pq = PQconnectdb(conninfo.constData());
    if (PQstatus(pq) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(pq));
        return 1;
    }

    TPlanView view;
    view.resize(1200, 700);
    view.show();
    QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
    int nodes = 0;
    const auto oursOnce = [&] {
        QElapsedTimer t;
        t.start();
        db::Result<ExplainRun> run = ExplainRun::run(*ours, QStringLiteral("PG"), sql, false);
        if (!run.ok()) {
            std::fprintf(stderr, "explain failed: %s\n", qPrintable(run.message()));
            std::exit(1);
        }
        // The node count is read before the plan is moved into the view.
        nodes = int(run.value().plan.nodes.size());
        view.setPlan(std::move(run.value().plan), run.value().note);
        QPainter p(&canvas);
        view.render(&p);
        return double(t.nsecsElapsed()) / 1e6;
    };
    size_t bytes = 0;
    const auto libpqOnce = [&] {
        QElapsedTimer t;
        t.start();
        PGresult* r = PQexec(pq, explain.constData());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "libpq explain failed: %s\n", PQerrorMessage(pq));
            std::exit(1);
        }
        // Reset on each call, so the printed size is the last round's; summing the length of every
        // row's first column puts reading the text into the timing.
        bytes = 0;
        for (int row = 0; row < PQntuples(r); ++row)
            bytes += std::strlen(PQgetvalue(r, row, 0));
        PQclear(r);
        return double(t.nsecsElapsed()) / 1e6;
    };
    // The first call of each side stays out of the figures, so costs paid only once do not land in
    // a measured round.
    oursOnce(); // warm both sides once
    libpqOnce();
    std::vector<double> a, b, ratios;
    for (int round = 0; round < kRounds; ++round) {
        double x, y;
        // Even rounds run the driver first and odd rounds libpq first, so neither side always runs
        // second.
        if (round % 2 == 0) {
            x = oursOnce();
            y = libpqOnce();
        } else {
            y = libpqOnce();
            x = oursOnce();
        }
        a.push_back(x);
        b.push_back(y);
        // Ratios are taken per round and sorted on their own, so their median need not equal the
        // median of a over the median of b.
        ratios.push_back(x / y);
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::sort(ratios.begin(), ratios.end());
    std::printf("Explain of a %d-way join (%d plan nodes, %zu bytes of JSON), %d rounds alternating\n", kTables,
                nodes, bytes, kRounds);
    std::printf("  ours:  driver EXPLAIN (FORMAT JSON) + plan read + model set + view painted  median %.2f ms\n",
                a[a.size() / 2]);
    std::printf("  libpq: PQexec(EXPLAIN (FORMAT JSON)) + text read                            median %.2f ms\n",
                b[b.size() / 2]);
    std::printf("ratio ours / libpq: median %.2f (%.2f-%.2f), goal <= 1.5\n", ratios[ratios.size() / 2],
                ratios.front(), ratios.back());
    PQfinish(pq);
    // A fresh query on the driver connection drops the tables; its errors are ignored.
    db::Query q(ours.get());
    for (int i = 0; i < kTables; ++i)
        (void)q.exec(QStringLiteral("DROP TABLE IF EXISTS bench_join_%1").arg(i));
    return 0;
}
