#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace db {

// Interrupts a MySQL command from outside the thread that runs it: a small thread that calls
// `kill` (KILL QUERY on a second connection) when the command's time is up or a stop was asked
// for, and again every second while the command still runs (a kill that reaches the server
// between two statements of a text misses them). When the command still runs `graceMs` after the
// first kill, `abort` is called once (it cuts the connection, so a server that does not answer
// cannot hold the command forever). The thread starts with the first command.
class MySqlKillTimer {
public:
    MySqlKillTimer(std::function<void()> kill, std::function<void()> abort, int graceMs = 5000);
    ~MySqlKillTimer();
    MySqlKillTimer(const MySqlKillTimer&) = delete;
    MySqlKillTimer& operator=(const MySqlKillTimer&) = delete;

    // A command starts on the calling thread; `deadlineMs` (ms since the epoch) 0 means no limit.
    void start(qint64 deadlineMs);
    // Asks to interrupt the running command, if any; any thread.
    void requestStop();
    // The command is over. Waits for a kill in progress, so that it cannot hit the next command.
    void finish();
    // Whether the running (or last) command ran out of time.
    bool timedOut() const;
    bool stopRequested() const;
    // Whether `abort` was called for the running (or last) command.
    bool aborted() const;
    int graceMs() const { return m_graceMs; }

private:
    void run();

    std::function<void()> m_kill;
    std::function<void()> m_abort;
    int m_graceMs;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_quit = false;
    bool m_running = false;
    bool m_stop = false;
    bool m_timedOut = false;
    bool m_killing = false;
    bool m_aborted = false;
    qint64 m_stopSince = 0;
    qint64 m_deadline = 0;
    qint64 m_lastKill = 0;
};

} // namespace db
