#include "TreeLoader.h"

#include "CatalogQuery.h"
#include "DriverCatalog.h"
#include "MetaEntryText.h"
#include "ServerDatabases.h"
#include "StoreSavepoint.h"
#include "TDM.h"
#include "TreeMetaReader.h"
#include "TreePath.h"
#include "db/Exception.h"

namespace {

const QChar kListSep = QLatin1Char(';');

QString driverIdOfPath(const QString& parents)
{
    return RDBMSNameToDriverID(PathSegment(0, parents));
}

// The table kinds other than tables and views are listed as "name (Kind)"; metadata of the
// object is asked for by its own name.
QString objectNameOfEntry(const QString& entry)
{
    for (db::TableKind k : {db::TableKind::Synonym, db::TableKind::TempTable, db::TableKind::LocalTable}) {
        const QString suffix = QString(QLatin1String(" (") + db::tableKindName(k) + QLatin1Char(')'));
        if (entry.endsWith(suffix) && entry.size() > suffix.size())
            return entry.chopped(suffix.size());
    }
    return entry;
}

} // namespace

TreeLoader::TreeLoader(TDM& dm, TreeMetaReader& meta) : m_dm(dm), m_meta(meta) {}

void TreeLoader::addCategory(const QString& path, const QString& name, int level, int count)
{
    m_dm.AppendRecordToTree({name, path, false, TreeType::Category, level, false,
                             count < 0 ? QString() : QStringLiteral(" (%1)").arg(count)});
}

void TreeLoader::addEntries(const QString& category, const QStringList& entries, int type, int level,
                            bool wholeEntry)
{
    for (const QString& entry : entries) {
        const QString name = wholeEntry ? entry : EntryName(entry);
        m_dm.AppendRecordToTree({name, category + TreeSep() + name, false, type, level, false,
                                 wholeEntry ? QString() : EntryInfo(entry)});
    }
}

QString TreeLoader::FillTree_BaseDriver(const QString& baseDriver, bool deleteOld, bool visible,
                                        bool expanded)
{
    Q_UNUSED(visible);
    Q_UNUSED(expanded);
    StoreSavepoint savepoint(m_dm);
    if (deleteOld && !baseDriver.isEmpty())
        m_dm.DeleteFromTreeById(baseDriver);

    IniFile& drivers = m_dm.FDriversINI();
    IniFile& conns = m_dm.FConnDefsINI();
    m_dm.slDrivers = drivers.sections();
    m_dm.slConns = conns.sections();
    QStringList cleared; // kinds whose branch this call replaced (all kinds are loaded)
    QString result;
    for (const QString& conn : m_dm.slConns) {
        const QString driverId = conns.readString(conn, QStringLiteral("DriverID")).trimmed();
        QString base = driverId;
        for (const QString& def : m_dm.slDrivers)
            if (def.compare(driverId, Qt::CaseInsensitive) == 0) {
                base = drivers.readString(def, QStringLiteral("BaseDriverID")).trimmed();
                break;
            }
        const QString display = DriverIDToRDBMSName(base);
        if (display.isEmpty())
            continue; // a driver nobody knows gets no nodes
        if (!baseDriver.isEmpty() && display.compare(baseDriver, Qt::CaseInsensitive) != 0)
            continue;
        if (deleteOld && baseDriver.isEmpty() && !cleared.contains(display)) {
            // Loading every kind with old rows deleted replaces each kind's branch once, so no
            // row is written twice.
            m_dm.DeleteFromTreeById(display);
            cleared << display;
        }
        if (!m_dm.FindTreeId(display))
            m_dm.AppendRecordToTree({display, display, true, TreeType::Dbms, 0, true, QString()});
        result += FillTree_Conn(display + TreeSep(), conn, false, true, true);
    }
    savepoint.release();
    return result;
}

QString TreeLoader::FillTree_Conn(const QString& parents, const QString& conn, bool deleteOld,
                                  bool visible, bool expanded)
{
    StoreSavepoint savepoint(m_dm);
    const QString connPath = parents + conn;
    if (!m_dm.FConnDefsINI().readBool(conn, QStringLiteral("LoadToTree"), true)) {
        // The connection's databases stay out of the tree; its own node is kept (and put back
        // when a reload of its DBMS kind removed it).
        if (!deleteOld && !m_dm.FindTreeId(connPath))
            m_dm.AppendRecordToTree({conn, connPath, visible, TreeType::Connection, 1, expanded, QString()});
        savepoint.release();
        return {};
    }
    if (deleteOld)
        m_dm.DeleteFromTreeById(connPath);
    m_dm.AppendRecordToTree({conn, connPath, visible, TreeType::Connection, 1, expanded, QString()});

    const QString driverId = driverIdOfPath(parents);
    const QString error = m_dm.ReConnect(driverId, conn, QString());
    if (!error.isEmpty()) {
        savepoint.release();
        return error;
    }
    const QString dbParents = connPath + TreeSep();

    // Database names, one per row of the kind's list query, used whole.
    auto listDatabases = [&](const QString& sql) {
        db::Query& q = m_dm.fdqExt();
        if (db::Error e = q.exec(sql))
            throw db::Exception(e);
        QStringList names;
        for (; !q.eof(); q.next())
            names << q.value(0).toString();
        q.close();
        return names;
    };
    QStringList natives;
    if (driverId.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0)
        natives = listDatabases(QStringLiteral("SELECT name FROM sys.databases WHERE database_id > 4;"));
    else if (driverId.compare(QLatin1String("PG"), Qt::CaseInsensitive) == 0)
        natives = PgTreeDatabases(
            listDatabases(QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate AND datallowconn;")),
            m_dm.FConnDefsINI().readString(conn, QStringLiteral("Database")));
    else if (driverId.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0)
        natives = listDatabases(QStringLiteral("SHOW DATABASES;"));
    else if (driverId.compare(QLatin1String("Ora"), Qt::CaseInsensitive) == 0)
        natives << QString();

    if (HasCatalogQuery(driverId)) {
        m_dm.slDB = natives;
        for (const QString& name : natives)
            m_dm.FillTree_DB_Native(dbParents, name, false, true, false);
        // Oracle's one load has an empty name; a kind without a list query lists nothing here.
        const bool listed = driverId.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0 ||
                            driverId.compare(QLatin1String("PG"), Qt::CaseInsensitive) == 0 ||
                            driverId.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0;
        if (listed && natives.isEmpty()) {
            savepoint.release();
            return NoDatabasesText(conn);
        }
    } else {
        QStringList names = SplitMetaList(
            m_meta.GetMetaData(db::MetaKind::Catalogs, QStringLiteral("SELECT GROUP_CONCAT(catalog_name) FROM fdMIQ"),
                               QString(), QString()),
            QLatin1Char(','));
        names.removeAll(QString());
        if (names.isEmpty()) {
            const QString database = m_dm.FConnDefsINI().readString(conn, QStringLiteral("Database"));
            names << (database.trimmed().isEmpty() ? NoDbName() : database);
        }
        m_dm.slDB = names;
        for (const QString& name : names)
            FillTree_DB(dbParents, name, false, true, false);
    }
    savepoint.release();
    return {};
}

QString TreeLoader::FillTree_DB(const QString& parents, const QString& database, bool deleteOld,
                                bool visible, bool expanded)
{
    StoreSavepoint savepoint(m_dm);
    const QString dbPath = parents + database;
    if (deleteOld)
        m_dm.DeleteFromTreeById(dbPath);
    m_dm.AppendRecordToTree({database, dbPath, visible, TreeType::Database, 2, expanded, QString()});

    const QString error = m_dm.ReConnect(driverIdOfPath(parents), PathSegment(1, parents), database);
    if (!error.isEmpty()) {
        savepoint.release();
        return error;
    }
    QStringList schemas = SplitMetaList(
        m_meta.GetMetaData(db::MetaKind::Schemas, QStringLiteral("SELECT GROUP_CONCAT(schema_name) FROM fdMIQ"),
                           QString(), QString()),
        QLatin1Char(','));
    schemas.removeAll(QString());
    if (schemas.isEmpty())
        schemas << NoSchema();
    m_dm.slSchemas = schemas;
    for (const QString& schema : schemas)
        FillTree_Schema(dbPath + TreeSep(), schema, false, false, false);
    savepoint.release();
    return {};
}

void TreeLoader::FillTree_Schema(const QString& parents, const QString& schema, bool deleteOld,
                                 bool visible, bool expanded)
{
    StoreSavepoint savepoint(m_dm);
    const QString schemaPath = parents + schema;
    const QString schemaName = SchemaOfPath(schema);
    if (deleteOld)
        m_dm.DeleteFromTreeById(schemaPath);
    m_dm.AppendRecordToTree({schema, schemaPath, visible, TreeType::Schema, 3, expanded, QString()});

    const auto objects = [&](const QString& category, const QStringList& entries,
                             const std::function<void(const QString&, const QString&)>& load) {
        const QString categoryPath = schemaPath + TreeSep() + category;
        addCategory(categoryPath, category, 4, int(entries.size()));
        for (const QString& entry : entries)
            load(categoryPath + TreeSep(), entry);
    };
    const auto table = [&](const QString& p, const QString& entry) {
        FillTree_Table(p, entry, QStringLiteral("4"), false, false, false);
    };
    objects(QStringLiteral("Tables"), SplitMetaList(m_meta.GetMetaDataTables(false, schemaName), kListSep), table);
    objects(QStringLiteral("Views"), SplitMetaList(m_meta.GetMetaDataTables(true, schemaName), kListSep), table);
    objects(QStringLiteral("Procedures / Functions"),
            SplitMetaList(m_meta.GetMetaDataBigResult(db::MetaKind::Procedures, QString(),
                                                      QStringLiteral("PROC_NAME"), schemaName),
                          kListSep),
            [&](const QString& p, const QString& entry) {
                FillTree_Proc(p, entry, QStringLiteral("12"), false, false, false);
            });
    objects(QStringLiteral("Generators / Sequences"),
            SplitMetaList(m_meta.GetMetaDataBigResult(db::MetaKind::Generators, QString(),
                                                      QStringLiteral("GENERATOR_NAME"), schemaName),
                          kListSep),
            [&](const QString& p, const QString& entry) {
                m_dm.AppendRecordToTree({entry, p + entry, false, TreeType::Sequence, 5, false, QString()});
            });
    savepoint.release();
}

void TreeLoader::FillTree_Table(const QString& parents, const QString& table, const QString& type,
                                bool deleteOld, bool visible, bool expanded)
{
    StoreSavepoint savepoint(m_dm);
    const QString path = parents + table;
    const QString schemaName = SchemaOfPath(parents);
    const QString object = objectNameOfEntry(table);
    if (deleteOld)
        m_dm.DeleteFromTreeById(path);
    m_dm.AppendRecordToTree({table, path, visible, type.toInt(), 5, expanded, QString()});

    const QStringList columns =
        SplitMetaList(m_meta.GetMetaDataFields(db::MetaKind::TableFields, object, schemaName), kListSep);
    addCategory(path + QStringLiteral(" > Columns"), QStringLiteral("Columns"), 6, int(columns.size()));
    addEntries(path + QStringLiteral(" > Columns"), columns, TreeType::Column, 7, false);

    const QStringList indexes =
        SplitMetaList(m_meta.GetMetaDataIndexes(db::MetaKind::Indexes, object, schemaName), kListSep);
    addCategory(path + QStringLiteral(" > Indexes"), QStringLiteral("Indexes"), 6, int(indexes.size()));
    addEntries(path + QStringLiteral(" > Indexes"), indexes, TreeType::Column, 7, false);

    addCategory(path + QStringLiteral(" > Keys"), QStringLiteral("Keys"), 6, -1);
    addEntries(path + QStringLiteral(" > Keys"),
               SplitMetaList(m_meta.GetMetaDataIndexes(db::MetaKind::PrimaryKey, object, schemaName), kListSep),
               TreeType::Column, 7, true);
    addEntries(path + QStringLiteral(" > Keys"),
               SplitMetaList(m_meta.GetMetaDataForeignKeys(db::MetaKind::ForeignKeys, object, schemaName),
                             kListSep),
               TreeType::Column, 7, true);
    savepoint.release();
}

void TreeLoader::FillTree_Proc(const QString& parents, const QString& proc, const QString& type,
                               bool deleteOld, bool visible, bool expanded)
{
    StoreSavepoint savepoint(m_dm);
    const QString path = parents + proc;
    if (deleteOld)
        m_dm.DeleteFromTreeById(path);
    m_dm.AppendRecordToTree({proc, path, visible, type.toInt(), 5, expanded, QString()});
    const QStringList params =
        SplitMetaList(m_meta.GetMetaDataProcParams(db::MetaKind::ProcArgs, proc, SchemaOfPath(parents)), kListSep);
    addCategory(path + QStringLiteral(" > Parameters"), QStringLiteral("Parameters"), 6, int(params.size()));
    addEntries(path + QStringLiteral(" > Parameters"), params, TreeType::Column, 7, false);
    savepoint.release();
}
