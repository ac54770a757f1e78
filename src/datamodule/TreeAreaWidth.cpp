/*
 * Keeps the stored width and whether zen mode did the hiding, so that each call turns the current
 * width into the width to apply.
 */
#include "TreeAreaWidth.h"

int TreeAreaWidth::toggle(int width)
{
    m_hiddenByZen = false;
    if (width <= kHiddenLimit)
        return restoredWidth();
    m_stored = width;
    return 0;
}

int TreeAreaWidth::enterZen(int width)
{
    if (width > kHiddenLimit) {
        m_stored = width;
        m_hiddenByZen = true;
        return 0;
    }
    m_hiddenByZen = false;
    return width;
}

int TreeAreaWidth::leaveZen(int width)
{
    const bool restore = m_hiddenByZen && width < kHiddenLimit;
    m_hiddenByZen = false;
    return restore ? restoredWidth() : width;
}
