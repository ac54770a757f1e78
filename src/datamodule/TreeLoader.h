#pragma once

#include <QString>

#include "db/Result.h"

class TDM;
class TreeMetaReader;

// Loads branches of the tree store from the layer's metadata: every connection of a DBMS kind,
// one connection, one database, schema, table or procedure. A connection of the server kinds
// with a catalogue query ("MSSQL", "PG", "MySQL", "Ora") loads its databases natively
// (TDM::FillTree_DB_Native) instead.
//
// Every operation takes the loader flags: `deleteOld` deletes the branch before it is written,
// `visible` and `expanded` are the flags of the branch's own top row; rows below it are
// invisible and collapsed. Each call writes the store inside one savepoint: its rows reach the
// file together, and a failure of the store rolls it back to where it was. A failed metadata
// request inside a schema, table or procedure does not stop the load: its list is left empty
// and the call fails with the first such error after writing the rest. Runs on one thread at a
// time (the UI thread or the tree refresh task).
class TreeLoader {
public:
    TreeLoader(TDM& dm, TreeMetaReader& meta);

    // All connections of the DBMS kind with display name `baseDriver` (every kind when empty), in
    // definition-file order. Fails with the error texts of the connections, joined.
    db::Result<> FillTree_BaseDriver(const QString& baseDriver, bool deleteOld, bool visible, bool expanded);
    // One connection; `parents` is the DBMS kind's path followed by " > ". Fails with the
    // connection error, or when the database list cannot be read.
    db::Result<> FillTree_Conn(const QString& parents, const QString& conn, bool deleteOld, bool visible,
                          bool expanded);
    // One database through metadata; `parents` ends with the connection and " > ".
    db::Result<> FillTree_DB(const QString& parents, const QString& database, bool deleteOld, bool visible,
                        bool expanded);
    // One schema ("NO_SCHEMA" for a database without schemas) on the open tree connection.
    db::Result<> FillTree_Schema(const QString& parents, const QString& schema, bool deleteOld, bool visible,
                         bool expanded);
    // One table or view (`type` is the type code to store, as text) with its columns, indexes
    // and keys.
    db::Result<> FillTree_Table(const QString& parents, const QString& table, const QString& type,
                        bool deleteOld, bool visible, bool expanded);
    // One procedure with its parameters.
    db::Result<> FillTree_Proc(const QString& parents, const QString& proc, const QString& type,
                       bool deleteOld, bool visible, bool expanded);

private:
    // A category row with the number of its entries as Info (" (n)"), or no Info when `count`
    // is negative.
    void addCategory(const QString& path, const QString& name, int level, int count);
    // One row per entry under `category`: Name and Info split from the entry, or the whole
    // entry as Name when `wholeEntry`.
    void addEntries(const QString& category, const QStringList& entries, int type, int level,
                    bool wholeEntry);

    TDM& m_dm;
    TreeMetaReader& m_meta;
};
