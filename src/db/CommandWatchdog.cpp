/*
 * Watches a running command from a helper thread and calls the interrupt and abort callbacks when
 * it runs too long or is asked to stop. start() arms a deadline, requestStop() raises the stop
 * flag, and run() calls interrupt at once and again every kRepeatMs. Once graceMs have passed
 * since the stop, run() calls abort a single time. All state is guarded by m_mutex. The condition
 * variable wakes the thread on start, stop and quit, and lets finish() wait out a callback in
 * progress. Callbacks run with the mutex released.
 */
#include "CommandWatchdog.h"

#include <QDateTime>

#include <chrono>

namespace db {

namespace {
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
// Interval between repeated interrupts while a stop is in force.
constexpr qint64 kRepeatMs = 1000;
} // namespace

CommandWatchdog::CommandWatchdog(std::function<void()> interrupt, std::function<void()> abort,
                                 int graceMs)
    : m_interrupt(std::move(interrupt)), m_abort(std::move(abort)), m_graceMs(graceMs)
{}

CommandWatchdog::~CommandWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so the thread cannot miss it between its check and its wait.
        m_quit = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CommandWatchdog::start(int timeoutSeconds)
{
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
        m_stop = false;
        m_stopFlag = false;
        m_timedOut = false;
        m_aborted = false;
        // With timeoutSeconds 30, started at time T, the deadline is T+30000 ms; 0 or less means
        // no deadline.
        m_deadline = timeoutSeconds > 0 ? nowMs() + qint64(timeoutSeconds) * 1000 : 0;
        m_lastInterrupt = 0;
        m_stopSince = 0;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_cv.notify_all();
}

void CommandWatchdog::requestStop()
{
    {
        std::lock_guard lock(m_mutex);
        // A stop asked for while no command runs is ignored.
        if (!m_running)
            return;
        m_stop = true;
        m_stopFlag = true;
    }
    m_cv.notify_all();
}

void CommandWatchdog::finish()
{
    std::unique_lock lock(m_mutex);
    m_running = false;
    // Clearing m_running idles the loop; the wait ends once no callback is under way, so none can
    // hit the next command.
    m_cv.wait(lock, [this] { return !m_busy; });
}

bool CommandWatchdog::running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool CommandWatchdog::timedOut() const
{
    std::lock_guard lock(m_mutex);
    return m_timedOut;
}

bool CommandWatchdog::aborted() const
{
    std::lock_guard lock(m_mutex);
    return m_aborted;
}

void CommandWatchdog::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (!m_running) {
            m_cv.wait(lock);
            continue;
        }
        const qint64 now = nowMs();
        if (m_deadline > 0 && now >= m_deadline && !m_timedOut) {
            m_timedOut = true;
            m_stop = true;
            m_stopFlag = true;
        }
        // The first moment the stop is seen is where the grace period starts.
        if (m_stop && m_stopSince == 0)
            m_stopSince = now;
        const bool canAbort = bool(m_abort);
        // Abort is tested before interrupt: with graceMs 5000, interrupts come at 0, 1000, 2000,
        // 3000 and 4000 ms, and abort replaces the interrupt due at 5000.
        if (m_stop && canAbort && !m_aborted && now - m_stopSince >= m_graceMs) {
            m_aborted = true;
            // m_busy stays set while the callback runs without the lock, which is what finish()
            // waits on.
            m_busy = true;
            lock.unlock();
            m_abort();
            lock.lock();
            m_busy = false;
            m_cv.notify_all();
            // Starts over, since time passed during the callback.
            continue;
        }
        // Because m_lastInterrupt is 0 after start(), the first interrupt fires at once.
        if (m_stop && !m_aborted && now - m_lastInterrupt >= kRepeatMs) {
            m_lastInterrupt = now;
            m_busy = true;
            lock.unlock();
            m_interrupt();
            lock.lock();
            m_busy = false;
            m_cv.notify_all();
            continue;
        }
        // Sleeps at most a second: until the next interrupt or the end of the grace period while
        // stopping, otherwise until the deadline.
        qint64 wait = 1000;
        if (m_stop && !m_aborted) {
            wait = kRepeatMs - (now - m_lastInterrupt);
            if (canAbort)
                wait = std::min<qint64>(wait, m_graceMs - (now - m_stopSince));
        } else if (!m_stop && m_deadline > 0) {
            wait = std::min<qint64>(wait, m_deadline - now);
        }
        // At least 1 ms, since a due time already passed would give zero or a negative wait.
        m_cv.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(wait, 1)));
    }
}

} // namespace db
