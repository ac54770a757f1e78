#pragma once

#include <QString>

#include "TreeEntry.h"
#include "TreeLoadOptions.h"
#include "TreeRecord.h"
#include "db/Result.h"

class TDM;
class TreeMetaReader;

// Loads branches of the tree store from the layer's metadata: every connection of a DBMS kind,
// one connection, one database, schema, table or procedure. A connection of the server kinds
// with a catalogue query ("MSSQL", "PG", "MySQL", "Ora") loads its databases natively
// (TDM::FillTree_DB_Native) instead.
//
// Every operation takes the loader options (TreeLoadOptions). Each call writes the store inside one savepoint: its rows reach the
// file together, and a failure of the store rolls it back to where it was. A failed metadata
// request inside a schema, table or procedure does not stop the load: its list is left empty
// and the call fails with the first such error after writing the rest. Runs on one thread at a
// time (the UI thread or the tree refresh task).
class TreeLoader {
public:
    TreeLoader(TDM& dm, TreeMetaReader& meta);

    // All connections of the DBMS kind with display name `baseDriver` (every kind when empty), in
    // definition-file order. Fails with the error texts of the connections, joined.
    db::Result<> FillTree_BaseDriver(const QString& baseDriver, TreeLoadOptions options);
    // One connection; `parents` is the DBMS kind's path followed by " > ". Fails with the
    // connection error, or when the database list cannot be read.
    db::Result<> FillTree_Conn(const QString& parents, const QString& conn, TreeLoadOptions options);
    // One database through metadata; `parents` ends with the connection and " > ".
    db::Result<> FillTree_DB(const QString& parents, const QString& database, TreeLoadOptions options);
    // One schema ("NO_SCHEMA" for a database without schemas) on the open tree connection.
    db::Result<> FillTree_Schema(const QString& parents, const QString& schema, TreeLoadOptions options);
    // One table or view, as its row names it (a kind other than table and view written after the
    // name: "name (Synonym)"), stored with `type`, with its columns, indexes and keys.
    db::Result<> FillTree_Table(const QString& parents, const QString& table, TreeType::Code type,
                                TreeLoadOptions options);
    // One procedure with its parameters.
    db::Result<> FillTree_Proc(const QString& parents, const QString& proc, TreeType::Code type,
                               TreeLoadOptions options);

private:
    // A category row with the number of its entries as Info (" (n)"), or no Info when `count`
    // is negative.
    void addCategory(const QString& path, const QString& name, int level, int count);
    // One row per entry under `category`: the entry's name and info, or its whole text as the
    // name when `wholeEntry`.
    void addEntries(const QString& category, const QList<TreeEntry>& entries, int type, int level,
                    bool wholeEntry);
    // A table of a schema's list: its row is named with the entry's whole text, its metadata
    // asked for by the entry's name.
    db::Result<> loadTable(const QString& parents, const TreeEntry& table, TreeType::Code type,
                           TreeLoadOptions options);

    TDM& m_dm;
    TreeMetaReader& m_meta;
};
