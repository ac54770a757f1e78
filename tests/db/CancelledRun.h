#pragma once

#include <QThread>

#include <atomic>
#include <chrono>
#include <future>

#include "db/Connection.h"
#include "db/Query.h"

// What became of a command that was cancelled from another thread while it ran.
struct CancelledRun {
    bool ended = false;     // it ended within ten seconds of the cancel
    db::Result<> error;     // its outcome, when it ended
    size_t resultSets = 0;  // the result sets it gave before it ended
};

// Runs `sql` on a thread of its own and calls the connection's cancel() `delayMs` after the thread
// has started.
inline CancelledRun runAndCancel(db::Connection& c, const QString& sql, int delayMs)
{
    std::atomic<bool> started{false};
    auto worker = std::async(std::launch::async, [&] {
        db::Query q(&c);
        started = true;
        const db::Result<> e = q.exec(sql);
        return std::make_pair(e, q.results().size());
    });
    while (!started)
        QThread::msleep(5);
    QThread::msleep(delayMs);
    c.cancel();
    CancelledRun run;
    run.ended = worker.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (run.ended)
        std::tie(run.error, run.resultSets) = worker.get();
    return run;
}
