/*
 * Builds the tree's current item from one store row. From the row's full path it derives the DBMS
 * driver, connection, database and schema names that the tree commands act on.
 */
#include "TTreeItem.h"

#include "DriverCatalog.h"
#include "TreePath.h"

void TTreeItem::SetZero()
{
    *this = TTreeItem();
}

TTreeItem TTreeItem::FromRow(const QString& fullName, const QString& name, const QString& info,
                             int level, int type)
{
    TTreeItem item;
    item.FullName = fullName;
    item.Name = name;
    item.Info = info;
    item.Level = level;
    item.ItemType = type;
    // Path segment 0 holds the DBMS display name, so it is turned into the driver id here.
    item.BaseDriverID = RDBMSNameToDriverID(PathSegment(0, fullName));
    item.Connection = PathSegment(1, fullName);
    item.Database = PathSegment(2, fullName);
    item.Schema = PathSegment(3, fullName);
    return item;
}

QString TTreeItem::ConnectionPath() const
{
    return CutIdToLevel(FullName, 1, TreeSep());
}

QString TTreeItem::DatabasePath() const
{
    return CutIdToLevel(FullName, 2, TreeSep());
}
