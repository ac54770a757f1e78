#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace db {

// Interrupts a running command from outside the thread that runs it, for drivers whose client
// library blocks that thread (SQLCancel, fb_cancel_operation, ...). A small thread calls
// `interrupt` when the command's time is up or a stop was asked for, and again every second while
// the command still runs (an interrupt that arrives between two statements of a text may be
// lost). When the command still runs `graceMs` after the first interrupt, `abort` (when given) is
// called once: it gives up the connection, so that a server that does not answer cannot hold the
// command forever. The thread starts with the first command.
class CommandWatchdog {
public:
    explicit CommandWatchdog(std::function<void()> interrupt, std::function<void()> abort = {},
                             int graceMs = 5000);
    ~CommandWatchdog();
    CommandWatchdog(const CommandWatchdog&) = delete;
    CommandWatchdog& operator=(const CommandWatchdog&) = delete;

    // A command starts on the calling thread; `timeoutSeconds` 0 means no limit.
    void start(int timeoutSeconds);
    // Asks to interrupt the running command, if any; any thread.
    void requestStop();
    // The command is over. Waits for an interrupt in progress, so that it cannot hit the next
    // command.
    void finish();
    bool running() const;
    // Whether the running (or last) command ran out of time / was asked to stop / was given up.
    bool timedOut() const;
    bool stopRequested() const { return m_stopFlag.load(std::memory_order_relaxed); }
    bool aborted() const;
    int graceMs() const { return m_graceMs; }

private:
    void run();

    std::function<void()> m_interrupt;
    std::function<void()> m_abort;
    int m_graceMs;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_quit = false;
    bool m_running = false;
    bool m_stop = false;
    bool m_timedOut = false;
    bool m_busy = false; // an interrupt or abort call is under way
    bool m_aborted = false;
    qint64 m_stopSince = 0;
    qint64 m_deadline = 0;
    qint64 m_lastInterrupt = 0;
    std::atomic<bool> m_stopFlag{false}; // m_stop for readers polling between rows
};

} // namespace db
