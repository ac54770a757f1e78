// The history of runs: filtering 100,000 runs by plain text and by a regular expression (what
// the History window does on every keystroke; goal 50 ms), against a plain scan of the same
// statements with QString::contains as the floor. Rounds alternate the sides; median and spread
// are printed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "datamodule/RunHistory.h"

namespace {

// With an odd number of rounds, index size/2 (4 of 9) is the true middle sample.
constexpr int kRuns = 100000;
constexpr int kRounds = 9;

// Entries cycle over six table names and seven connections, so each query matches a fixed share of
// them. For example, i = 9 joins "invoices" (9 % 6 = 3) with "orders" (9 / 7 = 1, then % 6) in
// month 10 (1 + 9 % 12). Every 50th run carries an error text.
QList<HistoryEntry> makeRuns()
{
    QList<HistoryEntry> runs;
    runs.reserve(kRuns);
    const QStringList tables{"customers", "orders", "order_items", "products", "invoices", "payments"};
    for (int i = 0; i < kRuns; ++i) {
        HistoryEntry e;
        e.started = QDateTime::currentDateTimeUtc();
        e.connection = QStringLiteral("PostgreSQL > Sales %1 > shop").arg(i % 7);
        e.statement = QStringLiteral("SELECT c.name, sum(o.amount) FROM %1 c JOIN %2 o ON o.customer_id = c.id "
                                     "WHERE o.day > '2024-%3-01' GROUP BY c.name ORDER BY 2 DESC LIMIT %4")
                          .arg(tables[i % tables.size()], tables[(i / 7) % tables.size()])
                          .arg(1 + i % 12)
                          .arg(i);
        if (i % 50 == 0)
            e.error = QStringLiteral("[PG] relation \"%1\" does not exist").arg(tables[i % tables.size()]);
        runs.append(std::move(e));
    }
    return runs;
}

// Stores the work's match count through found and returns the elapsed time in milliseconds,
// converted from nanoseconds.
double msOf(const std::function<int()>& work, int* found)
{
    QElapsedTimer t;
    t.start();
    *found = work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the vectors by value so that sorting leaves the caller's copies alone. It prints our
// median with its minimum and maximum, and only the median of the floor.
void report(const char* what, std::vector<double> ms, std::vector<double> floor)
{
    std::sort(ms.begin(), ms.end());
    std::sort(floor.begin(), floor.end());
    std::printf("%-40s median %6.1f ms (%.1f-%.1f), goal <= 50 ms; contains() scan %5.1f ms\n", what,
                ms[ms.size() / 2], ms.front(), ms.back(), floor[floor.size() / 2]);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QList<HistoryEntry> runs = makeRuns();
    QElapsedTimer built;
    built.start();
    // The index is built once, outside the rounds, and every apply call below reuses it.
    const HistorySearchIndex index(runs);
    std::printf("index of %d runs built in %.0f ms (once per list shown)\n", kRuns, double(built.nsecsElapsed()) / 1e6);
    std::printf("Filtering %d runs of the history, %d rounds\n", kRuns, kRounds);
    struct Case {
        const char* what;
        HistoryFilter filter;
    };
    const Case cases[] = {
        {"plain text, ignoring case", {"ORDER_items", false, false, ""}},
        {"plain text, no match", {"nowhere_at_all", false, false, ""}},
        {"regular expression", {"join\\s+payments\\s+o", true, false, ""}},
        {"connection and text", {"invoices", false, false, "PostgreSQL > Sales 3 > shop"}},
    };
    for (const Case& c : cases) {
        std::vector<double> ours, floor;
        for (int round = 0; round < kRounds; ++round) {
            int found = 0, floorFound = 0;
            // Counts the entries that the case's filter returns when given the prebuilt index.
            const auto filter = [&] { return int(c.filter.apply(runs, &index).value().size()); };
            // The floor always looks for "order_items" with a case-sensitive contains, whatever
            // the case's filter, so it is the same yardstick for every case.
            const auto scan = [&] {
                int n = 0;
                for (const HistoryEntry& e : runs)
                    n += e.statement.contains(QStringLiteral("order_items")) ? 1 : 0;
                return n;
            };
            // Even rounds run the filter first and odd rounds run the scan first, so any advantage
            // from going second is shared between the sides.
            if (round % 2 == 0) {
                ours.push_back(msOf(filter, &found));
                floor.push_back(msOf(scan, &floorFound));
            } else {
                floor.push_back(msOf(scan, &floorFound));
                ours.push_back(msOf(filter, &found));
            }
        }
        report(c.what, ours, floor);
    }
    return 0;
}
