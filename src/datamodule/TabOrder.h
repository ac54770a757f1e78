#pragma once

// Which tab becomes active when the tab list changes. Indexes are positions in creation order.

// The tab to activate after the tab at `closed` is removed from `count` tabs while `active` is
// active, as an index into the list without the closed tab; -1 when none is left. Closing the
// active tab activates the one that followed it (the one before it when it was the last);
// closing another tab keeps the active one.
int TabToActivateAfterClose(int count, int closed, int active);

// Ctrl+Tab: the tab after `current`, the first after the last; -1 without tabs. With one tab it
// is that tab again.
int NextTabIndex(int count, int current);
