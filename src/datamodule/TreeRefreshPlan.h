#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "TTreeItem.h"
#include "TreeRecord.h"
#include "db/Result.h"

class TDM;

// What refreshing a tree item reloads: the loader, its arguments and the path to select again
// afterwards. Databases of the server kinds with a catalogue query are always reloaded whole.
struct TreeRefreshPlan {
    enum class Loader { None, BaseDriver, Conn, DB, DBNative, Schema, Table, Proc };

    Loader loader = Loader::None;
    QString sId;      // the path located after the refresh
    QString sName;    // the name handed to the loader
    QString sParents; // the parents' path handed to the loader (ends with " > ")
    // The tree connection is reopened on this database first (schema and object loaders).
    bool reconnect = false;
    QString baseDriver, connection, database;
    TreeType::Code objectType = TreeType::Table; // the type an object is stored with

    // The plan for `item`. `objectTypeOf` gives the stored type of an object path (a procedure
    // is reloaded as a procedure, everything else as a table).
    static TreeRefreshPlan For(const TTreeItem& item, const std::function<int(const QString&)>& objectTypeOf);
    // The path of the branch the loader writes anew (its top row and everything below).
    QString Root() const;
    // The rows to select after the refresh, the first that still exists: the item that was
    // selected, the located path `sId`, then the selected item's ancestors up to its DBMS.
    QStringList LocateCandidates(const QString& selected) const;

    // "MSSQL", "PG", "MySQL" and "Ora" (ignoring case) load a database with one catalogue query.
    static bool IsNativeDriver(const QString& driverId);

    // Runs the loader on the data module (any thread, one tree operation at a time). Fails with
    // the loader's or the reconnection's error. The tree connection is closed at the end, also
    // after a failure.
    db::Result<> Run(TDM& dm) const;
};
