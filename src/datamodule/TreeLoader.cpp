/*
 * Writes tree-store rows level by level: DBMS kind 0, connection 1, database 2, schema 3, category
 * 4, object 5, object part 6 and entry 7. Each row's path is its parent's path, the separator and
 * its name. FillTree_BaseDriver calls FillTree_Conn for each matching connection, which reconnects
 * and passes each database either to TDM::FillTree_DB_Native or to FillTree_DB; that one walks the
 * schemas, and FillTree_Schema walks tables, views, procedures and sequences. Lists come from
 * TreeMetaReader, and each call opens its own StoreSavepoint while its caller's is still open.
 */
#include "TreeLoader.h"

#include "CatalogQuery.h"
#include "DriverCatalog.h"
#include "ServerDatabases.h"
#include "StoreSavepoint.h"
#include "TDM.h"
#include "TreeMetaReader.h"
#include "TreePath.h"

namespace {

QString driverIdOfPath(const QString& parents)
{
    // The first path segment holds the DBMS kind's display name, which is mapped back to a driver
    // ID.
    return RDBMSNameToDriverID(PathSegment(0, parents));
}

// The table kinds other than tables and views are listed as "name (Kind)"; metadata of the
// object is asked for by its own name.
QString objectNameOfEntry(const QString& entry)
{
    // Only these three kinds carry a suffix; tables and views are listed bare, so their entries
    // come back unchanged.
    for (db::TableKind k : {db::TableKind::Synonym, db::TableKind::TempTable, db::TableKind::LocalTable}) {
        const QString suffix = QString(QLatin1String(" (") + db::tableKindName(k) + QLatin1Char(')'));
        // Requiring the entry to be longer than the suffix keeps a name that is nothing but the
        // suffix whole: "EMP (Synonym)" gives "EMP", while " (Synonym)" alone stays as it is.
        if (entry.endsWith(suffix) && entry.size() > suffix.size())
            return entry.chopped(suffix.size());
    }
    return entry;
}

// The entries of a list request; a failed request gives none and keeps its error in `firstError`
// (the first one met wins), so that one failing request does not stop the rest of the load.
template <typename List>
List entriesOf(const db::Result<List>& list, db::Result<>& firstError)
{
    if (!list.ok()) {
        // Only the first failure is kept and later ones are dropped; the caller still gets an
        // empty list, so it writes a category with count 0.
        if (firstError.ok())
            firstError = list.error();
        return {};
    }
    return list.value();
}

// Names of a list request without the empty ones.
QStringList namesOf(QStringList names)
{
    // QString comparison treats null and empty strings as equal, so both kinds of blank name are
    // removed.
    names.removeAll(QString());
    return names;
}

// Keeps the first failure of a sequence of steps that all run.
void keepFirst(db::Result<>& first, const db::Result<>& next)
{
    if (first.ok() && !next.ok())
        first = next;
}

} // namespace

TreeLoader::TreeLoader(TDM& dm, TreeMetaReader& meta) : m_dm(dm), m_meta(meta) {}

void TreeLoader::addCategory(const QString& path, const QString& name, int level, int count)
{
    // A negative count leaves the info empty, otherwise three entries give " (3)"; category rows
    // are written hidden and collapsed.
    m_dm.AppendRecordToTree({name, path, false, TreeType::Category, level, false,
                             count < 0 ? QString() : QStringLiteral(" (%1)").arg(count)});
}

void TreeLoader::addEntries(const QString& category, const QList<TreeEntry>& entries, int type, int level,
                            bool wholeEntry)
{
    for (const TreeEntry& entry : entries) {
        // With wholeEntry the info is folded into the name, and so into the path, and the row gets
        // no info of its own.
        const QString name = wholeEntry ? entry.text() : entry.name;
        m_dm.AppendRecordToTree({name, category + TreeSep() + name, false, type, level, false,
                                 wholeEntry ? QString() : entry.info});
    }
}

db::Result<> TreeLoader::FillTree_BaseDriver(const QString& baseDriver, TreeLoadOptions options)
{
    const bool deleteOld = options.deleteOld;
    // An early return below leaves the savepoint unreleased, so a store failure rolls back
    // everything this call wrote, including the nested connection loads.
    StoreSavepoint savepoint(m_dm);
    if (auto e = savepoint.begin(); !e.ok())
        return e;
    // A named kind has its whole branch removed once, up front; with an empty name the kinds are
    // cleared one by one inside the loop.
    if (deleteOld && !baseDriver.isEmpty())
        if (auto e = m_dm.DeleteFromTreeById(baseDriver); !e.ok())
            return e;

    IniFile& drivers = m_dm.FDriversINI();
    IniFile& conns = m_dm.FConnDefsINI();
    const QStringList driverDefs = drivers.sections();
    QStringList cleared; // kinds whose branch this call replaced (all kinds are loaded)
    QString errors;      // the connections' error texts, joined
    for (const QString& conn : conns.sections()) {
        // A connection's DriverID is looked up case-insensitively among the driver definitions; a
        // match is replaced by that definition's BaseDriverID, otherwise the ID is used as it is.
        const QString driverId = conns.readString(conn, QStringLiteral("DriverID")).trimmed();
        QString base = driverId;
        for (const QString& def : driverDefs)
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
            if (auto e = m_dm.DeleteFromTreeById(display); !e.ok())
                return e;
            cleared << display;
        }
        // The kind's row is added only when the store lacks it, so the connections of one kind
        // share one top row, written visible and expanded.
        const db::Result<bool> hasKind = m_dm.FindTreeId(display);
        if (!hasKind.ok())
            return hasKind.error();
        if (!hasKind.value())
            m_dm.AppendRecordToTree({display, display, true, TreeType::Dbms, 0, true, QString()});
        // Each connection is written visible and expanded without a delete, since its kind's
        // branch was already cleared; a failing connection only adds its message and the loop goes
        // on.
        if (auto e = FillTree_Conn(display + TreeSep(), conn, {false, true, true}); !e.ok())
            errors += e.message();
    }
    // The savepoint is released before the collected messages are returned, so the connections
    // that did load keep their rows.
    if (auto e = savepoint.release(); !e.ok())
        return e;
    if (!errors.isEmpty())
        return db::Error::make(errors);
    return {};
}

db::Result<> TreeLoader::FillTree_Conn(const QString& parents, const QString& conn, TreeLoadOptions options)
{
    const auto [deleteOld, visible, expanded] = options;
    StoreSavepoint savepoint(m_dm);
    if (auto e = savepoint.begin(); !e.ok())
        return e;
    const QString connPath = parents + conn;
    if (!m_dm.FConnDefsINI().readBool(conn, QStringLiteral("LoadToTree"), true)) {
        // The connection's databases stay out of the tree; its own node is kept (and put back
        // when a reload of its DBMS kind removed it).
        if (!deleteOld) {
            // With deleteOld the node is neither deleted nor added, so the store is left as it
            // stands; without it, a missing node is appended.
            const db::Result<bool> found = m_dm.FindTreeId(connPath);
            if (!found.ok())
                return found.error();
            if (!found.value())
                m_dm.AppendRecordToTree({conn, connPath, visible, TreeType::Connection, 1, expanded, QString()});
        }
        return savepoint.release();
    }
    if (deleteOld)
        if (auto e = m_dm.DeleteFromTreeById(connPath); !e.ok())
            return e;
    m_dm.AppendRecordToTree({conn, connPath, visible, TreeType::Connection, 1, expanded, QString()});

    const QString driverId = driverIdOfPath(parents);
    // The connection is opened with an empty database name before any database list is read.
    if (auto e = m_dm.ReConnect(driverId, conn, QString()); !e.ok()) {
        // The connection's node stays; its databases are not written.
        if (auto released = savepoint.release(); !released.ok())
            return released;
        // Returned only after the release above, so the connection row written earlier is kept
        // despite the failure.
        return e;
    }
    const QString dbParents = connPath + TreeSep();

    // Database names, one per row of the kind's list query, used whole.
    auto listDatabases = [&](const QString& sql) -> db::Result<QStringList> {
        // The shared TDM query serves the list and is closed afterwards; the first column is taken
        // as the name, whatever the query calls it.
        db::Query& q = m_dm.fdqExt();
        if (auto e = q.exec(sql); !e.ok())
            return e.error();
        QStringList names;
        for (; !q.eof(); q.next())
            names << q.value(0).toString();
        q.close();
        return names;
    };
    db::Result<QStringList> natives = QStringList();
    if (driverId.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0) {
        natives = listDatabases(QStringLiteral("SELECT name FROM sys.databases WHERE database_id > 4;"));
    } else if (driverId.compare(QLatin1String("PG"), Qt::CaseInsensitive) == 0) {
        natives =
            listDatabases(QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate AND datallowconn;"));
        // PG's list is passed, together with the connection's configured Database, to
        // PgTreeDatabases, and the result replaces the list.
        if (natives.ok())
            natives = PgTreeDatabases(natives.value(),
                                      m_dm.FConnDefsINI().readString(conn, QStringLiteral("Database")));
    } else if (driverId.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0) {
        natives = listDatabases(QStringLiteral("SHOW DATABASES;"));
    } else if (driverId.compare(QLatin1String("Ora"), Qt::CaseInsensitive) == 0) {
        // Oracle gets one empty name, so its native loader runs exactly once.
        natives = QStringList{QString()};
    }
    // A failed list query ends the call without releasing the savepoint.
    if (!natives.ok())
        return natives.error();

    // Errors of the per-database loads are not collected: each database shows what it got.
    if (HasCatalogQuery(driverId)) {
        // Each database is written visible and collapsed, with no delete beforehand.
        for (const QString& name : natives.value())
            (void)m_dm.FillTree_DB_Native(dbParents, name, {false, true, false});
        // Oracle's one load has an empty name; a kind without a list query lists nothing here.
        const bool listed = driverId.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0 ||
                            driverId.compare(QLatin1String("PG"), Qt::CaseInsensitive) == 0 ||
                            driverId.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0;
        // Only MSSQL, PG and MySQL can end up empty here; the rows written so far are released
        // before the no-databases error is returned.
        if (listed && natives->isEmpty()) {
            if (auto released = savepoint.release(); !released.ok())
                return released;
            return db::Error::make(NoDatabasesText(conn));
        }
    } else {
        // Without a catalogue query the catalogs come from metadata. valueOr turns a failed
        // request into an empty list, so the connection's configured Database is loaded instead,
        // or NoDbName() when that is blank.
        QStringList names = namesOf(
            m_meta.GetMetaDataBigResult(db::MetaKind::Catalogs, QString(), QStringLiteral("CATALOG_NAME"), QString())
                .valueOr({}));
        if (names.isEmpty()) {
            const QString database = m_dm.FConnDefsINI().readString(conn, QStringLiteral("Database"));
            names << (database.trimmed().isEmpty() ? NoDbName() : database);
        }
        for (const QString& name : names)
            (void)FillTree_DB(dbParents, name, {false, true, false});
    }
    return savepoint.release();
}

db::Result<> TreeLoader::FillTree_DB(const QString& parents, const QString& database, TreeLoadOptions options)
{
    const auto [deleteOld, visible, expanded] = options;
    StoreSavepoint savepoint(m_dm);
    if (auto e = savepoint.begin(); !e.ok())
        return e;
    const QString dbPath = parents + database;
    if (deleteOld)
        if (auto e = m_dm.DeleteFromTreeById(dbPath); !e.ok())
            return e;
    m_dm.AppendRecordToTree({database, dbPath, visible, TreeType::Database, 2, expanded, QString()});

    // ReConnect gets the kind's driver ID, the connection name from path segment 1 and this
    // database.
    if (auto e = m_dm.ReConnect(driverIdOfPath(parents), PathSegment(1, parents), database); !e.ok()) {
        // The database's node stays.
        if (auto released = savepoint.release(); !released.ok())
            return released;
        return e;
    }
    db::Result<> outcome;
    // A failed schema request is recorded in outcome and yields no names.
    QStringList schemas = namesOf(entriesOf(
        m_meta.GetMetaDataBigResult(db::MetaKind::Schemas, QString(), QStringLiteral("SCHEMA_NAME"), QString()),
        outcome));
    // Without schemas the NoSchema() placeholder is loaded, so the database's objects still appear
    // under one schema row.
    if (schemas.isEmpty())
        schemas << NoSchema();
    // Schemas get default options: no delete, hidden and collapsed. Every schema is tried, and the
    // first failure is returned after the release.
    for (const QString& schema : schemas)
        keepFirst(outcome, FillTree_Schema(dbPath + TreeSep(), schema, {}));
    if (auto e = savepoint.release(); !e.ok())
        return e;
    return outcome;
}

db::Result<> TreeLoader::FillTree_Schema(const QString& parents, const QString& schema, TreeLoadOptions options)
{
    const auto [deleteOld, visible, expanded] = options;
    StoreSavepoint savepoint(m_dm);
    if (auto e = savepoint.begin(); !e.ok())
        return e;
    const QString schemaPath = parents + schema;
    // The row keeps `schema` as given, while metadata requests use SchemaOfPath(schema).
    const QString schemaName = SchemaOfPath(schema);
    if (deleteOld)
        if (auto e = m_dm.DeleteFromTreeById(schemaPath); !e.ok())
            return e;
    m_dm.AppendRecordToTree({schema, schemaPath, visible, TreeType::Schema, 3, expanded, QString()});

    db::Result<> outcome;
    // A category row with its count, then each object below it.
    const auto objects = [&](const QString& category, const auto& list, const auto& load) {
        // The category count is the number of entries actually read, 0 when the request failed;
        // then each entry goes to `load` with the category path and the separator.
        const auto entries = entriesOf(list, outcome);
        const QString categoryPath = schemaPath + TreeSep() + category;
        addCategory(categoryPath, category, 4, int(entries.size()));
        for (const auto& entry : entries)
            load(categoryPath + TreeSep(), entry);
    };
    // Tables and views both go through loadTable with TreeType::Table, and the entry's whole text
    // names the row.
    const auto table = [&](const QString& p, const TreeEntry& entry) {
        keepFirst(outcome, loadTable(p, entry, TreeType::Table, {}));
    };
    // The four categories are written in this order under schemaPath; each list is requested just
    // before its category is written.
    objects(QStringLiteral("Tables"), m_meta.GetMetaDataTables(false, schemaName), table);
    objects(QStringLiteral("Views"), m_meta.GetMetaDataTables(true, schemaName), table);
    objects(QStringLiteral("Procedures / Functions"),
            m_meta.GetMetaDataBigResult(db::MetaKind::Procedures, QString(), QStringLiteral("PROC_NAME"),
                                        schemaName),
            [&](const QString& p, const QString& name) {
                keepFirst(outcome, FillTree_Proc(p, name, TreeType::Procedure, {}));
            });
    objects(QStringLiteral("Generators / Sequences"),
            m_meta.GetMetaDataBigResult(db::MetaKind::Generators, QString(), QStringLiteral("GENERATOR_NAME"),
                                        schemaName),
            [&](const QString& p, const QString& name) {
                // Sequences get a bare level-5 row, with no parts below it and nothing that can
                // fail.
                m_dm.AppendRecordToTree({name, p + name, false, TreeType::Sequence, 5, false, QString()});
            });
    if (auto e = savepoint.release(); !e.ok())
        return e;
    return outcome;
}

db::Result<> TreeLoader::FillTree_Table(const QString& parents, const QString& table, TreeType::Code type,
                                        TreeLoadOptions options)
{
    // The row text is split back into name and suffix: "EMP (Synonym)" gives {"EMP", "
    // (Synonym)"}, while "EMP" gives an empty suffix.
    const QString object = objectNameOfEntry(table);
    return loadTable(parents, {object, table.mid(object.size())}, type, options);
}

db::Result<> TreeLoader::loadTable(const QString& parents, const TreeEntry& table, TreeType::Code type,
                                   TreeLoadOptions options)
{
    StoreSavepoint savepoint(m_dm);
    if (auto e = savepoint.begin(); !e.ok())
        return e;
    // The path and the row show the whole text, suffix included, but metadata is asked for by the
    // bare name in the schema derived from `parents`.
    const QString path = parents + table.text();
    const QString schemaName = SchemaOfPath(parents);
    const QString& object = table.name;
    if (options.deleteOld)
        if (auto e = m_dm.DeleteFromTreeById(path); !e.ok())
            return e;
    m_dm.AppendRecordToTree({table.text(), path, options.visible, type, 5, options.expanded, QString()});

    db::Result<> outcome;
    // Columns come first, then indexes. Each category row carries the count of entries read, and
    // the entries keep their type details as info.
    const QList<TreeEntry> columns =
        entriesOf(m_meta.GetMetaDataFields(db::MetaKind::TableFields, object, schemaName), outcome);
    addCategory(path + QStringLiteral(" > Columns"), QStringLiteral("Columns"), 6, int(columns.size()));
    addEntries(path + QStringLiteral(" > Columns"), columns, TreeType::Column, 7, false);

    const QList<TreeEntry> indexes =
        entriesOf(m_meta.GetMetaDataIndexes(db::MetaKind::Indexes, object, schemaName), outcome);
    addCategory(path + QStringLiteral(" > Indexes"), QStringLiteral("Indexes"), 6, int(indexes.size()));
    addEntries(path + QStringLiteral(" > Indexes"), indexes, TreeType::Column, 7, false);

    // Keys merge two lists, so the category gets no count; primary-key entries come before foreign
    // keys, and each row is named with its whole text.
    addCategory(path + QStringLiteral(" > Keys"), QStringLiteral("Keys"), 6, -1);
    addEntries(path + QStringLiteral(" > Keys"),
               entriesOf(m_meta.GetMetaDataIndexes(db::MetaKind::PrimaryKey, object, schemaName), outcome),
               TreeType::Column, 7, true);
    addEntries(path + QStringLiteral(" > Keys"),
               entriesOf(m_meta.GetMetaDataForeignKeys(db::MetaKind::ForeignKeys, object, schemaName), outcome),
               TreeType::Column, 7, true);
    if (auto e = savepoint.release(); !e.ok())
        return e;
    return outcome;
}

db::Result<> TreeLoader::FillTree_Proc(const QString& parents, const QString& proc, TreeType::Code type,
                                       TreeLoadOptions options)
{
    const auto [deleteOld, visible, expanded] = options;
    StoreSavepoint savepoint(m_dm);
    if (auto e = savepoint.begin(); !e.ok())
        return e;
    const QString path = parents + proc;
    if (deleteOld)
        if (auto e = m_dm.DeleteFromTreeById(path); !e.ok())
            return e;
    m_dm.AppendRecordToTree({proc, path, visible, type, 5, expanded, QString()});
    db::Result<> outcome;
    // Parameters are requested by the procedure's name as given, in the schema derived from
    // `parents`.
    const QList<TreeEntry> params =
        entriesOf(m_meta.GetMetaDataProcParams(db::MetaKind::ProcArgs, proc, SchemaOfPath(parents)), outcome);
    // A failed request still writes the Parameters category, with count 0 and no entries.
    addCategory(path + QStringLiteral(" > Parameters"), QStringLiteral("Parameters"), 6, int(params.size()));
    addEntries(path + QStringLiteral(" > Parameters"), params, TreeType::Column, 7, false);
    if (auto e = savepoint.release(); !e.ok())
        return e;
    return outcome;
}
