#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "db/MemTable.h"
#include "db/MetaKind.h"
#include "db/Query.h"
#include "TreeEntry.h"

class TDM;
namespace db {
class Connection;
class LocalSql;
} // namespace db

// The metadata requests of the tree loaders, on the shared tree connection. The last request's
// result (`fdMIQ`) is also visible under the name "fdMIQ" to a local SQLite engine, so SQL can
// aggregate it (`GetMetaData`). The list functions return one entry per object, its name whole
// whatever characters it holds; a failed request fails with its cleaned error text.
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

    // Tables (or, with `views`, only views): tables and views with an empty info, other kinds
    // with their kind (" (Synonym)").
    db::Result<QList<TreeEntry>> GetMetaDataTables(bool views, const QString& schemaName);
    // Columns with " (type(size), null)" or " (type(size), not null)".
    db::Result<QList<TreeEntry>> GetMetaDataFields(db::MetaKind kind, const QString& objectName,
                                                   const QString& schemaName);
    // Indexes or the primary key with " (IndexKind)".
    db::Result<QList<TreeEntry>> GetMetaDataIndexes(db::MetaKind kind, const QString& objectName,
                                                    const QString& schemaName);
    // Foreign keys with " (referenced table, DEL: rule, UPD: rule)".
    db::Result<QList<TreeEntry>> GetMetaDataForeignKeys(db::MetaKind kind, const QString& objectName,
                                                        const QString& schemaName);
    // The values of field `fieldName` that are not NULL (procedures: "PROC_NAME", generators:
    // "GENERATOR_NAME", catalogs: "CATALOG_NAME", schemas: "SCHEMA_NAME").
    db::Result<QStringList> GetMetaDataBigResult(db::MetaKind kind, const QString& objectName,
                                                 const QString& fieldName, const QString& schemaName);
    // Parameters with " (type(size), Direction, Attributes)"; a function's unnamed result is
    // left out.
    db::Result<QList<TreeEntry>> GetMetaDataProcParams(db::MetaKind kind, const QString& objectName,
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
