#include "NativeTreeLoader.h"

#include "CatalogQuery.h"
#include "DriverCatalog.h"
#include "ErrorText.h"
#include "StoreSavepoint.h"
#include "TDM.h"
#include "TreePath.h"
#include "TreeStaging.h"
#include "db/Exception.h"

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
    int skip = mySql ? 2 : 0;
    for (const db::Query::Result& r : q.results())
        if (r.table && skip-- == 0)
            return r.table;
    return nullptr;
}

} // namespace

NativeTreeLoader::NativeTreeLoader(TDM& dm) : m_dm(dm) {}

QString NativeTreeLoader::FillTree_DB_Native(const QString& parents, const QString& database,
                                             bool deleteOld, bool visible, bool expanded)
{
    const QString driverId = RDBMSNameToDriverID(PathSegment(0, parents));
    const QString connName = PathSegment(1, parents);
    QString error = m_dm.ReConnect(driverId, connName, database);
    if (!error.isEmpty())
        return error;
    if (!HasCatalogQuery(driverId))
        return {};

    QString dbName = database;
    const QString raw = CatalogQueryText(m_dm.SettingsDir(), driverId);
    const bool showSystem = m_dm.settings().showSystemObjects;
    const bool mySql = isId(driverId, "MySQL");
    QString text;
    QStringList args;
    if (isId(driverId, "Ora")) {
        dbName = m_dm.FConnDefsINI().readString(connName, QStringLiteral("Database"));
        if (dbName.isEmpty())
            dbName = NoDbName();
        text = raw;
        text.replace(QStringLiteral("@dbname"), QuotedSqlText(parents + dbName + TreeSep()), Qt::CaseInsensitive);
    } else {
        args << QuotedSqlText(parents + dbName + TreeSep());
        if (isId(driverId, "MSSQL")) {
            args << (showSystem ? QString() : QStringLiteral(" AND SCH.name NOT IN ('INFORMATION_SCHEMA', 'sys') "));
        } else if (isId(driverId, "PG")) {
            args << (showSystem ? QString()
                                : QStringLiteral(" WHERE sch_name NOT IN ('information_schema', 'pg_catalog') "));
        } else if (showSystem && dbName.compare(QLatin1String("information_schema"), Qt::CaseInsensitive) == 0) {
            error = m_dm.ReConnect(driverId, connName, QStringLiteral("sys"));
            if (!error.isEmpty())
                return error;
        } else if (!showSystem && isMySqlSystemDatabase(dbName)) {
            return {};
        }
        if (!FormatSqlText(raw, args, &text, &error)) {
            AddToErrorLogDebug(error + LineBreak() + raw);
            return error;
        }
    }
    if (text.trimmed().isEmpty())
        return m_dm.FillTree_DB(parents, dbName, deleteOld, visible, expanded);

    const QString dbPath = parents + dbName;
    StoreSavepoint savepoint(m_dm);
    bool staged = false;
    try {
        db::Query& q = m_dm.fdqExt();
        if (db::Error e = q.exec(text))
            throw db::Exception(e);
        const db::MemTablePtr result = catalogueResult(q, mySql);
        if (!result || result->rowCount() == 0) {
            // Nothing to load, but the database is there: its node shows it (a fresh server's
            // only database is empty), and a reload of the branch shows that it is empty now.
            if (deleteOld)
                m_dm.DeleteFromTreeById(dbPath);
            if (!m_dm.FindTreeId(dbPath))
                m_dm.AppendRecordToTree({dbName, dbPath, visible, TreeType::Database, 2, expanded, QString()});
            q.close();
            savepoint.release();
            return {};
        }
        m_dm.ExecIntQuery(TreeStaging::DropText() + TreeStaging::CreateText());
        staged = true;
        TreeStaging::StageRows(*result, [&](const QString& sql) { m_dm.ExecIntQuery(sql); });
        q.close();
        m_dm.ExecIntQuery(TreeStaging::PostProcessText());
        if (deleteOld)
            m_dm.DeleteFromTreeById(dbPath);
        m_dm.AppendRecordToTree({dbName, dbPath, visible, TreeType::Database, 2, expanded, QString()});
        m_dm.ExecIntQuery(TreeStaging::CopyText());
        m_dm.ExecIntQuery(TreeStaging::DropText());
        savepoint.release();
    } catch (const db::Exception& ex) {
        m_dm.fdqExt().close();
        error = NormalizeErrorText(ex.message());
        AddToErrorLogDebug(error + LineBreak() + text);
        // Rolling back restores the old branch and removes the staging table.
        try {
            savepoint.rollback();
            if (staged)
                m_dm.ExecIntQuery(TreeStaging::DropText());
        } catch (const db::Exception&) {
        }
    }
    return error;
}
