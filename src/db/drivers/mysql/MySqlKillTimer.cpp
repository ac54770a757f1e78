/*
 * Runs one watcher thread per timer that sleeps on a condition variable until a command is under
 * way. It then calls the kill callback at the deadline or on a stop request, repeats it every
 * second, and after the grace period calls abort once. start, requestStop and finish hand state to
 * the thread under one mutex. The callbacks run with the mutex released, and finish blocks until
 * none is in progress.
 */
#include "MySqlKillTimer.h"

#include <QDateTime>

#include <chrono>

namespace db {

namespace {
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
constexpr qint64 kRepeatMs = 1000;
} // namespace

MySqlKillTimer::MySqlKillTimer(std::function<void()> kill, std::function<void()> abort, int graceMs)
    : m_kill(std::move(kill)), m_abort(std::move(abort)), m_graceMs(graceMs)
{}

MySqlKillTimer::~MySqlKillTimer()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so the thread cannot miss it between checking m_quit and starting to
        // wait.
        m_quit = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void MySqlKillTimer::start(qint64 deadlineMs)
{
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
        m_stop = false;
        m_timedOut = false;
        m_aborted = false;
        m_deadline = deadlineMs;
        m_lastKill = 0;
        m_stopSince = 0;
        // Made on the first command and reused by every later one until the destructor joins it.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_cv.notify_all();
}

void MySqlKillTimer::requestStop()
{
    {
        std::lock_guard lock(m_mutex);
        // A stop asked while no command runs is dropped; start clears m_stop in any case.
        if (!m_running)
            return;
        m_stop = true;
    }
    m_cv.notify_all();
}

void MySqlKillTimer::finish()
{
    std::unique_lock lock(m_mutex);
    m_running = false;
    m_cv.wait(lock, [this] { return !m_killing; });
}

bool MySqlKillTimer::timedOut() const
{
    std::lock_guard lock(m_mutex);
    return m_timedOut;
}

bool MySqlKillTimer::stopRequested() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

bool MySqlKillTimer::aborted() const
{
    std::lock_guard lock(m_mutex);
    return m_aborted;
}

void MySqlKillTimer::run()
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
        }
        if (m_stop && m_stopSince == 0)
            m_stopSince = now;
        // Checked before the repeat kill. With a grace of 5000, a stop at T gives kills at T,
        // T+1000 through T+4000, then abort at T+5000 instead of a fifth kill. Once aborted, no
        // kill follows.
        if (m_stop && !m_aborted && now - m_stopSince >= m_graceMs) {
            m_aborted = true;
            m_killing = true;
            // The lock is released for the callback so that it, and requestStop or finish on other
            // threads, can take the mutex; m_killing makes finish wait until the callback returns.
            lock.unlock();
            m_abort();
            lock.lock();
            m_killing = false;
            m_cv.notify_all();
            continue;
        }
        if (m_stop && !m_aborted && now - m_lastKill >= kRepeatMs) {
            m_lastKill = now;
            m_killing = true;
            lock.unlock();
            m_kill();
            lock.lock();
            m_killing = false;
            m_cv.notify_all();
            continue;
        }
        qint64 wait = 1000;
        if (m_aborted)
            wait = 1000;
        else if (m_stop)
            wait = std::min(kRepeatMs - (now - m_lastKill), m_graceMs - (now - m_stopSince));
        else if (m_deadline > 0)
            wait = std::min<qint64>(wait, m_deadline - now);
        // At least 1 ms, so a deadline already passed or a zero remainder cannot make the loop
        // spin without sleeping.
        m_cv.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(wait, 1)));
    }
}

} // namespace db
