/*
 * Keeps a run task's completion flag under a mutex: MarkDone sets it and wakes all waiters, and
 * IsDone and WaitDone read it.
 */
#include "TRunContext.h"

void TRunContext::MarkDone()
{
    {
        std::lock_guard lock(m_doneMutex);
        m_done = true;
    }
    m_doneCv.notify_all();
}

bool TRunContext::IsDone() const
{
    std::lock_guard lock(m_doneMutex);
    return m_done;
}

bool TRunContext::WaitDone(int ms)
{
    std::unique_lock lock(m_doneMutex);
    // The predicate form ignores spurious wakeups and, at the time limit, returns the flag as it
    // stands then; a limit of zero or less just reports the current flag.
    return m_doneCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; });
}
