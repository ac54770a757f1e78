#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Whether the connection manager may reload its definitions now: not while a query runs in a tab
// or while the tree is being updated (both use the drivers).
class DriverReloadGuard {
public:
    struct Tab {
        QString caption;
        bool queryInProgress = false;
    };

    // The warnings that refuse the reload, in the order they are shown: one per tab whose query
    // runs, then one when the tree is busy. Empty when the reload may go ahead.
    static QStringList Refusals(const QList<Tab>& tabs, bool treeBusy);
};
