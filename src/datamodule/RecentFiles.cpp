/*
 * Filters the recent-files list by a case-insensitive substring and sizes its panel from measured
 * metrics, without any widget.
 */
#include "RecentFiles.h"

#include <algorithm>

QStringList FilterRecentFiles(const QStringList& files, const QString& filter)
{
    if (filter.isEmpty())
        return files;
    QStringList result;
    for (const QString& f : files)
        if (f.contains(filter, Qt::CaseInsensitive))
            result << f;
    return result;
}

RecentFilesPanelSize RecentFilesPanelSizeFor(const RecentFilesPanelMetrics& m)
{
    RecentFilesPanelSize s;
    // Summed in qint64 so that a huge entry count cannot overflow int; e.g. 3 entries of 25,
    // caption 20, button 30, padding 5 give 100+20+30+10 = 160, raised to 200.
    const qint64 wanted = qint64(m.entryCount + 1) * m.itemHeight + m.captionHeight + m.buttonHeight +
                          2 * m.topPadding;
    qint64 h = std::max<qint64>(wanted, 200);
    // A negative maxHeight counts as 0, and the cap comes after the 200 floor, so a small window
    // still wins.
    h = std::min<qint64>(h, std::max(m.maxHeight, 0));
    s.height = static_cast<int>(h);
    s.width = std::max(m.widestEntryWidth + 4 * m.leftPadding, 350);
    return s;
}
