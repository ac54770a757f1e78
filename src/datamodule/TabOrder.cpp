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
