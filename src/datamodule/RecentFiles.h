#pragma once

#include <QStringList>

// The entries of the recent-files list that contain `filter` ignoring case (all for an empty
// filter), in list order.
QStringList FilterRecentFiles(const QStringList& files, const QString& filter);

// Size of the recent-files panel for its entries.
struct RecentFilesPanelMetrics {
    int entryCount = 0;
    int itemHeight = 25;
    int captionHeight = 0;
    int buttonHeight = 0;
    int topPadding = 0;
    int leftPadding = 0;
    int widestEntryWidth = 0;  // text width of the widest entry
    int maxHeight = 0;         // window height - client area's top - the strip button's height
};
struct RecentFilesPanelSize {
    int width = 0;
    int height = 0;
};
// Height: one row per entry plus one, the caption, the button and the top padding twice, at
// least 200 and at most `maxHeight` (the window wins when it is smaller). Width: the widest entry
// plus four left paddings, at least 350.
RecentFilesPanelSize RecentFilesPanelSizeFor(const RecentFilesPanelMetrics& m);
