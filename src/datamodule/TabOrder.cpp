/*
 * Index arithmetic only, with no widget state: callers pass counts and indexes.
 */
#include "TabOrder.h"

int TabToActivateAfterClose(int count, int closed, int active)
{
    const int left = count - 1;
    if (left <= 0 || closed < 0 || closed >= count)
        return left <= 0 ? -1 : active;
    if (closed == active)
        return closed < left ? closed : left - 1;
    return active > closed ? active - 1 : active;
}

int NextTabIndex(int count, int current)
{
    if (count <= 0)
        return -1;
    if (current < 0 || current >= count)
        return 0;
    return (current + 1) % count;
}

int PreviousTabIndex(int count, int current)
{
    if (count <= 0)
        return -1;
    if (current < 0 || current >= count)
        return count - 1;
    return (current + count - 1) % count;
}

int NextPaneIndex(const QList<bool>& shown, int current, bool forward)
{
    const int n = int(shown.size());
    if (current < 0 || current >= n)
        current = forward ? -1 : n;
    for (int step = 1; step <= n; ++step) {
        // Adding n before the second modulo keeps a backward step from 0 non-negative: (0 - 1) % 4
        // is -1, and (-1 + 4) % 4 is 3.
        const int i = ((forward ? current + step : current - step) % n + n) % n;
        if (shown[i])
            return i;
    }
    return -1;
}
