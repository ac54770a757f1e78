#pragma once

#include <QList>

// Which tab becomes active when the tab list changes. Indexes are positions in creation order.

// The tab to activate after the tab at `closed` is removed from `count` tabs while `active` is
// active, as an index into the list without the closed tab; -1 when none is left. Closing the
// active tab activates the one that followed it (the one before it when it was the last);
// closing another tab keeps the active one.
int TabToActivateAfterClose(int count, int closed, int active);

// Ctrl+Tab: the tab after `current`, the first after the last; -1 without tabs. With one tab it
// is that tab again.
int NextTabIndex(int count, int current);

// Ctrl+Shift+Tab: the tab before `current`, the last before the first; -1 without tabs.
int PreviousTabIndex(int count, int current);

// F6 and Shift+F6: the next (`forward`) or previous pane after `current` among the panes marked
// in `shown`, wrapping around; a `current` that is not a pane (-1) starts before the first (or
// after the last). -1 when no pane is shown.
int NextPaneIndex(const QList<bool>& shown, int current, bool forward);
