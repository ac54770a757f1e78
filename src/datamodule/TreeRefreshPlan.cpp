/*
 * Builds a refresh plan for a tree item from its level and base driver, and runs that plan on the
 * data module. For chooses the loader, the located path, the name and the parent prefix. Root and
 * LocateCandidates derive from these the branch that is rewritten and the rows to try selecting
 * afterwards. Run reopens the tree connection only when the plan asks for it, calls the chosen
 * FillTree loader, and closes the connection on every return.
 */
#include "TreeRefreshPlan.h"

#include <QScopeGuard>

#include "TDM.h"
#include "TreePath.h"
#include "TreeRecord.h"

bool TreeRefreshPlan::IsNativeDriver(const QString& id)
{
    for (const char* native : {"MSSQL", "PG", "MySQL", "Ora"})
        if (id.compare(QLatin1String(native), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TreeRefreshPlan TreeRefreshPlan::For(const TTreeItem& item, const std::function<int(const QString&)>& objectTypeOf)
{
    TreeRefreshPlan p;
    const bool native = IsNativeDriver(item.BaseDriverID);
    // The database is always the name at position 2, but sId stays the item's own path, so the
    // refreshed item is located again. For example, "D > C > DB > S" gives sName "DB" and sParents
    // "D > C > ".
    const auto wholeDatabase = [&] {
        p.sId = item.FullName;
        p.sName = PathSegment(2, item.FullName);
        p.sParents = CutIdToLevel(item.FullName, 1, TreeSep()) + TreeSep();
        p.loader = native ? Loader::DBNative : Loader::DB;
    };
    // The branch `sId` (cut to `level`) reloaded by a loader that needs the tree connection open
    // on the item's database.
    const auto branch = [&](int level, Loader loader) {
        p.sId = CutIdToLevel(item.FullName, level, TreeSep());
        p.sName = PathSegment(level, p.sId);
        // Cutting sName off the end keeps the trailing separator. For example, branch(3) on "D > C
        // > DB > S > Tables" gives sId "D > C > DB > S", sName "S" and sParents "D > C > DB > ".
        p.sParents = p.sId.left(p.sId.size() - p.sName.size());
        p.loader = loader;
        p.reconnect = true;
        p.baseDriver = item.BaseDriverID;
        p.connection = item.Connection;
        p.database = item.Database;
    };
    // Levels above 7 leave the loader at None, so Run only closes the connection.
    switch (item.Level) {
    case 0:
        p.sId = item.FullName;
        p.sName = item.Name;
        p.loader = Loader::BaseDriver;
        break;
    case 1:
        p.sId = item.FullName;
        p.sName = PathSegment(1, p.sId);
        p.sParents = p.sId.left(p.sId.size() - p.sName.size());
        p.loader = Loader::Conn;
        break;
    case 2:
        wholeDatabase();
        break;
    case 3:
    case 4:
        // Native drivers reload the whole database from every level between 3 and 7.
        if (native)
            wholeDatabase();
        else
            branch(3, Loader::Schema);
        break;
    case 5:
    case 6:
    case 7:
        if (native) {
            wholeDatabase();
        } else {
            branch(5, Loader::Table);
            // Without a lookup, every object is reloaded as a table.
            const int type = objectTypeOf ? objectTypeOf(p.sId) : TreeType::Table;
            if (type == TreeType::Procedure) {
                p.loader = Loader::Proc;
                p.objectType = TreeType::Procedure;
            } else {
                p.objectType = TreeType::Table;
            }
        }
        break;
    default:
        break;
    }
    return p;
}

QString TreeRefreshPlan::Root() const
{
    return sParents + sName;
}

QStringList TreeRefreshPlan::LocateCandidates(const QString& selected) const
{
    QStringList out;
    const auto add = [&out](const QString& path) {
        if (!path.isEmpty() && !out.contains(path, Qt::CaseInsensitive))
            out.append(path);
    };
    add(selected);
    add(sId);
    // Ancestors are tried from the parent up to level 0. For example, "A > B > C" has two
    // separators and adds "A > B", then "A". A path already listed, ignoring case, is skipped, so
    // its earlier position wins.
    for (int level = int(selected.count(TreeSep())) - 1; level >= 0; --level)
        add(CutIdToLevel(selected, level, TreeSep()));
    return out;
}

db::Result<> TreeRefreshPlan::Run(TDM& dm) const
{
    // The guard is armed before the reconnection, so a failed reconnect still closes the tree
    // connection.
    const auto closeAfter = qScopeGuard([&dm] { dm.CloseTreeConnection(); });
    if (reconnect)
        if (auto e = dm.ReConnect(baseDriver, connection, database); !e.ok())
            return e;
    switch (loader) {
    case Loader::None:
        return {};
    case Loader::BaseDriver:
        return dm.FillTree_BaseDriver(sName, {true, true, true});
    case Loader::Conn:
        return dm.FillTree_Conn(sParents, sName, {true, true, true});
    case Loader::DB:
        return dm.FillTree_DB(sParents, sName, {true, true, false});
    case Loader::DBNative:
        return dm.FillTree_DB_Native(sParents, sName, {true, true, false});
    case Loader::Schema:
        return dm.FillTree_Schema(sParents, sName, {true, true, false});
    case Loader::Table:
        return dm.FillTree_Table(sParents, sName, objectType, {true, true, false});
    case Loader::Proc:
        return dm.FillTree_Proc(sParents, sName, objectType, {true, true, false});
    }
    return {};
}
