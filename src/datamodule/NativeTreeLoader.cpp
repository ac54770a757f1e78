/*
 * Builds the tree branch of one database from a server's catalogue query. FillTree_DB_Native
 * reconnects, reads the driver's query text, and fills in the path and a schema filter (or
 * Oracle's @dbname placeholder). It skips hidden system databases. load() runs the text, stages
 * the rows in a temporary table through the store and copies them into the tree, all under one
 * savepoint released only at the end. Drivers without a catalogue query succeed untouched, and an
 * empty query text falls back to TDM::FillTree_DB.
 */
#include "NativeTreeLoader.h"

#include "CatalogQuery.h"
#include "DriverCatalog.h"
#include "ErrorText.h"
#include "StoreSavepoint.h"
#include "TDM.h"
#include "TreePath.h"
#include "TreeStaging.h"

namespace {

bool isId(const QString& driverId, const char* id)
{
    return driverId.compare(QLatin1String(id), Qt::CaseInsensitive) == 0;
}

bool isMySqlSystemDatabase(const QString& name)
{
    for (const char* db : {"information_schema", "mysql", "performance_schema", "sys"})
        if (name.compare(QLatin1String(db), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The result set the tree is read from: MySQL's query first assigns two variables, each with
// a result of its own.
db::MemTablePtr catalogueResult(const db::Query& q, bool mySql)
{
    // skip counts down only on results that carry a table, so results without one are passed over
    // for any driver.
    int skip = mySql ? 2 : 0;
    for (const db::Query::StatementResult& r : q.results())
        if (r.table && skip-- == 0)
            return r.table;
    return nullptr;
}

} // namespace

NativeTreeLoader::NativeTreeLoader(TDM& dm) : m_dm(dm) {}

db::Result<> NativeTreeLoader::FillTree_DB_Native(const QString& parents, const QString& database,
                                                  TreeLoadOptions options)
{
    // Path segment 0 is the server kind's name and segment 1 the connection name; the kind is
    // turned into a driver ID for every check below.
    const QString driverId = RDBMSNameToDriverID(PathSegment(0, parents));
    const QString connName = PathSegment(1, parents);
    if (auto e = m_dm.ReConnect(driverId, connName, database); !e.ok())
        return e;
    if (!HasCatalogQuery(driverId))
        return {};

    QString dbName = database;
    const QString raw = CatalogQueryText(m_dm.SettingsDir(), driverId);
    const bool showSystem = m_dm.settings().showSystemObjects;
    const bool mySql = isId(driverId, "MySQL");
    QString text;
    QStringList args;
    if (isId(driverId, "Ora")) {
        // Oracle's node name comes from the definition, not the argument, and its text takes the
        // path through a placeholder rather than format arguments.
        dbName = m_dm.FConnDefsINI().readString(connName, QStringLiteral("Database"));
        if (dbName.isEmpty())
            dbName = NoDbName();
        text = raw;
        text.replace(QStringLiteral("@dbname"), QuotedSqlText(parents + dbName + TreeSep()), Qt::CaseInsensitive);
    } else {
        args << QuotedSqlText(parents + dbName + TreeSep());
        if (isId(driverId, "MSSQL")) {
            // An empty second argument leaves the schema filter out, which is how system schemas
            // get listed.
            args << (showSystem ? QString() : QStringLiteral(" AND SCH.name NOT IN ('INFORMATION_SCHEMA', 'sys') "));
        } else if (isId(driverId, "PG")) {
            args << (showSystem ? QString()
                                : QStringLiteral(" WHERE sch_name NOT IN ('information_schema', 'pg_catalog') "));
        } else if (showSystem && dbName.compare(QLatin1String("information_schema"), Qt::CaseInsensitive) == 0) {
            if (auto e = m_dm.ReConnect(driverId, connName, QStringLiteral("sys")); !e.ok())
                return e;
        } else if (!showSystem && isMySqlSystemDatabase(dbName)) {
            // A hidden MySQL system database loads nothing and still succeeds.
            return {};
        }
        const db::Result<QString> formatted = FormatSqlText(raw, args);
        if (!formatted.ok()) {
            AddToErrorLogDebug(formatted.message() + LineBreak() + raw);
            return formatted.error();
        }
        text = formatted.value();
    }
    if (text.trimmed().isEmpty())
        return m_dm.FillTree_DB(parents, dbName, options);

    const db::Result<> loaded = load(text, mySql, parents + dbName, dbName, options);
    if (!loaded.ok()) {
        db::Error e = loaded.error();
        e.message = NormalizeErrorText(e.message);
        AddToErrorLogDebug(e.message + LineBreak() + text);
        return e;
    }
    return {};
}

db::Result<> NativeTreeLoader::load(const QString& text, bool mySql, const QString& dbPath,
                                    const QString& dbName, TreeLoadOptions options)
{
    const auto [deleteOld, visible, expanded] = options;
    StoreSavepoint savepoint(m_dm);
    if (auto e = savepoint.begin(); !e.ok())
        return e;
    db::Query& q = m_dm.fdqExt();
    const db::Result<> ran = q.exec(text);
    // The result is taken before the query is closed on any return below.
    const db::MemTablePtr result = ran.ok() ? catalogueResult(q, mySql) : nullptr;
    struct CloseQuery {
        db::Query& q;
        ~CloseQuery() { q.close(); }
    } closeQuery{q};
    if (!ran.ok())
        return ran;
    const auto exec = [&](const QString& sql) -> db::Result<> { return m_dm.ExecIntQuery(sql); };
    if (!result || result->rowCount() == 0) {
        // Nothing to load, but the database is there: its node shows it (a fresh server's
        // only database is empty), and a reload of the branch shows that it is empty now.
        if (deleteOld)
            if (auto e = m_dm.DeleteFromTreeById(dbPath); !e.ok())
                return e;
        // The node is appended only if its path is absent, so a repeat load without deleteOld adds
        // no duplicate.
        const db::Result<bool> shown = m_dm.FindTreeId(dbPath);
        if (!shown.ok())
            return shown;
        if (!shown.value())
            m_dm.AppendRecordToTree({dbName, dbPath, visible, TreeType::Database, 2, expanded, QString()});
        return savepoint.release();
    }
    // Rolling the savepoint back on an error also removes the staging table.
    db::Result<> r = exec(TreeStaging::DropText() + TreeStaging::CreateText());
    if (r.ok())
        r = TreeStaging::StageRows(*result, [&](const QString& sql, const QVariantList& params) -> db::Result<> {
            return m_dm.ExecIntQuery(sql, params);
        });
    if (r.ok())
        r = exec(TreeStaging::PostProcessText());
    // The old branch is deleted only after staging succeeded, so a staging failure leaves it in
    // place.
    if (r.ok() && deleteOld)
        r = m_dm.DeleteFromTreeById(dbPath);
    if (!r.ok())
        return r;
    m_dm.AppendRecordToTree({dbName, dbPath, visible, TreeType::Database, 2, expanded, QString()});
    r = exec(TreeStaging::CopyText());
    if (r.ok())
        r = exec(TreeStaging::DropText());
    if (!r.ok())
        return r;
    // Only releasing keeps the load; every earlier return leaves the savepoint to roll back.
    return savepoint.release();
}
