#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "db/MemTable.h"
#include "db/MetaKind.h"
#include "db/Query.h"

class TDM;
namespace db {
class Connection;
class LocalSql;
} // namespace db

// The metadata requests of the tree loaders, on the shared tree connection. The last request's
// result (`fdMIQ`) is also visible under the name "fdMIQ" to a local SQLite engine, so SQL can
// aggregate it (`GetMetaData`). The list functions return their entries joined into one text,
// each entry ending in ";" except the last; a failed request fails with its cleaned error text.
// One loader at a time: the object is not safe for two threads at once.
class TreeMetaReader {
public:
    explicit TreeMetaReader(TDM& dm);
    ~TreeMetaReader();
    TreeMetaReader(const TreeMetaReader&) = delete;
    TreeMetaReader& operator=(const TreeMetaReader&) = delete;

    // Runs one request on the tree connection's current database (every table kind, system
    // objects left out). A name written in double quotes that the layer does not find is tried
    // once more unquoted. A failure carries the cleaned error text.
    db::Result<> ConnectToMetaData(db::MetaKind kind, const QString& objectName, const QString& schemaName);
    // Runs a request, then `query` over "fdMIQ" on the local engine; the first column of the
    // first row as text (empty when there is no row).
    db::Result<QString> GetMetaData(db::MetaKind kind, const QString& query, const QString& schemaName,
                                    const QString& objectName);

    // "name;" for tables and views, "name (Kind);" for other kinds. `views` lists only views,
    // otherwise every other kind.
    db::Result<QString> GetMetaDataTables(bool views, const QString& schemaName);
    // "name (type(size), null);" or "... not null);".
    db::Result<QString> GetMetaDataFields(db::MetaKind kind, const QString& objectName, const QString& schemaName);
    // "name (IndexKind);" for indexes or the primary key.
    db::Result<QString> GetMetaDataIndexes(db::MetaKind kind, const QString& objectName, const QString& schemaName);
    // "name (referenced table, DEL: rule, UPD: rule);".
    db::Result<QString> GetMetaDataForeignKeys(db::MetaKind kind, const QString& objectName,
                                   const QString& schemaName);
    // "value;" of field `fieldName` (procedures: "PROC_NAME", generators: "GENERATOR_NAME").
    db::Result<QString> GetMetaDataBigResult(db::MetaKind kind, const QString& objectName, const QString& fieldName,
                                 const QString& schemaName);
    // "name (type(size), Direction, Attributes);".
    db::Result<QString> GetMetaDataProcParams(db::MetaKind kind, const QString& objectName,
                                  const QString& schemaName);

    // The last request's rows; null after a failed request.
    const db::MemTablePtr& fdMIQ() const { return m_fdMIQ; }

private:
    // Runs a request and hands each of its rows to `onRow`.
    db::Result<> forEachRow(db::MetaKind kind, const QString& objectName, const QString& schemaName,
                       const std::function<void(const db::MemTable&, int)>& onRow);
    db::Result<db::Query*> fdqMeta();

    TDM& m_dm;
    db::MemTablePtr m_fdMIQ;
    std::unique_ptr<db::Connection> m_fdcTreeInt;
    std::unique_ptr<db::LocalSql> m_fdLSQL;
    db::Query m_fdqMeta;
};
