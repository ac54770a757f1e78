/*
 * Collects the warnings that refuse a driver reload from the tab states and the tree flag; an
 * empty list means the reload may go ahead.
 */
#include "DriverReloadGuard.h"

QStringList DriverReloadGuard::Refusals(const QList<Tab>& tabs, bool treeBusy)
{
    QStringList messages;
    // Each running tab gets its own message, named by its caption.
    for (const Tab& t : tabs)
        if (t.queryInProgress)
            messages << QStringLiteral("Cannot change driver settings while an SQL query is running "
                                       "(tab \"%1\"). Please wait until it is finished.")
                            .arg(t.caption);
    if (treeBusy)
        messages << QStringLiteral("Cannot change drivers settings while the DB tree updating is in "
                                   "progress. Please wait until it is finished.");
    return messages;
}
