#pragma once

// Width of the tree area when it is hidden or shown by its grip or by zen mode. A width of at
// most 10 counts as hidden; hiding sets the width to 0 and remembers the old one.
class TreeAreaWidth {
public:
    static constexpr int kDefaultWidth = 300;
    static constexpr int kHiddenLimit = 10;

    explicit TreeAreaWidth(int stored = kDefaultWidth) : m_stored(stored) {}

    // The width to restore (FTreeWidth).
    int stored() const { return m_stored; }
    void setStored(int width) { m_stored = width; }

    // The grip: a hidden tree gets its stored width back (300 when that is below 10), a shown
    // one is hidden. Returns the new width.
    int toggle(int width);
    // Zen mode on: a shown tree is hidden. Returns the new width.
    int enterZen(int width);
    // Zen mode off: the tree comes back only when entering zen mode hid it, so a tree the user
    // had hidden before stays hidden. Returns the new width.
    int leaveZen(int width);

private:
    int restoredWidth() const { return m_stored < kHiddenLimit ? kDefaultWidth : m_stored; }

    int m_stored;
    bool m_hiddenByZen = false;
};
