#pragma once

#include <QString>

#include <climits>

// The current item of the tree view: one row of the store with the parts of its path that the
// tree commands act on.
struct TTreeItem {
    QString FullName;
    QString Name;
    QString Info;
    qint32 Level = -INT_MAX;
    qint32 ItemType = -INT_MAX;
    QString BaseDriverID; // driver id of the path's DBMS display name
    QString Connection;   // path names 1, 2 and 3 (empty when the path is shorter)
    QString Database;
    QString Schema;

    // An empty item: no level or type test matches it.
    void SetZero();
    bool IsZero() const { return FullName.isEmpty() && Level == -INT_MAX; }
    // The item of a store row; the path parts are derived from `fullName`.
    static TTreeItem FromRow(const QString& fullName, const QString& name, const QString& info,
                             int level, int type);
    // The connection's path (DBMS name and connection name) and the database's path; empty when
    // the item's path is shorter.
    QString ConnectionPath() const;
    QString DatabasePath() const;
};
