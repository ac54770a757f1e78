#pragma once

#include <QString>

#include "TreeLoadOptions.h"
#include "db/Result.h"

class TDM;

// Loads a whole database of a server kind with a catalogue query ("MSSQL", "PG", "MySQL",
// "Ora"): one request to the server, whose rows (one per tree node with its complete path) are
// staged in the store's table tree_tmp in multi-row batches, given their category rows, counts
// and levels there with three set-based statements, and copied into Tree with one statement.
// The load is one savepoint of the store: when any step fails the old branch stays as it was.
class NativeTreeLoader {
public:
    explicit NativeTreeLoader(TDM& dm);

    // `parents` is the connection's path followed by " > ", `database` the database name (empty
    // for Oracle, whose database node is named after the definition's "Database" or
    // "NO_DB_NAME"). Succeeds also when there was nothing to load; a failure carries the cleaned
    // error text. An empty replacement query loads the database through metadata instead.
    db::Result<> FillTree_DB_Native(const QString& parents, const QString& database, TreeLoadOptions options);

private:
    // Runs the catalogue text and writes its rows as the branch `dbPath`, inside one savepoint.
    db::Result<> load(const QString& text, bool mySql, const QString& dbPath, const QString& dbName,
                      TreeLoadOptions options);

    TDM& m_dm;
};
