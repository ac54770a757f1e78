#include "SqliteMetadata.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include "SqliteConnection.h"
#include "db/MetaTables.h"

namespace db {

namespace {

// Reads a result column as UTF-8, taking the byte length after the text call. A NULL column gives
// a null QString.
QString columnText(sqlite3_stmt* s, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

} // namespace

SqliteMetadata::SqliteMetadata(SqliteConnection& connection)
    : MetadataReader(connection), m_c(connection)
{
}

void SqliteMetadata::begin(const MetaRequest& r)
{
    // An empty catalog falls back to currentCatalog, which is MAIN here. Any name equal to main
    // ignoring case is shown as MAIN: "Main" gives m_schema "Main" and m_shownCatalog "MAIN",
    // while "aux1" stays "aux1" in both.
    const QString catalog = r.catalog.isEmpty() ? m_c.currentCatalog() : r.catalog;
    m_schema = catalog.isEmpty() ? QStringLiteral("main") : catalog;
    m_shownCatalog = m_schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0
                         ? QStringLiteral("MAIN")
                         : catalog;
}

Result<> SqliteMetadata::objectExists(const MetaRequest& r)
{
    bool found = false;
    // The schema name is quoted into the SQL text, since SQLite cannot bind a schema prefix. The
    // object name is bound as ?1 and matched with NOCASE.
    const QString sql = QStringLiteral("SELECT type, name FROM %1.sqlite_master "
                                       "WHERE type IN ('table','view') AND name = ?1 "
                                       "COLLATE NOCASE")
                            .arg(m_c.dialect().quoteIdentifier(m_schema));
    // Only whether any row arrives matters; the callback ignores the statement.
    const Result<> e = m_c.metaQuery(sql, {r.object}, [&](sqlite3_stmt*) { found = true; });
    if (!e.ok())
        return e;
    if (!found)
        return objectNotFound(r.object);
    return {};
}

int SqliteMetadata::primaryKeyColumns(const MetaRequest& r)
{
    int count = 0;
    (void)m_c.metaQuery(
        QStringLiteral("SELECT count(*) FROM pragma_table_info(?1, ?2) WHERE pk > 0"),
        {r.object, m_schema}, [&](sqlite3_stmt* s) { count = sqlite3_column_int(s, 0); });
    return count;
}

Result<> SqliteMetadata::catalogs(const MetaRequest&, MemTable& t)
{
    // The temp database is left out, and ordering by seq keeps main first and the attached
    // databases after it.
    return m_c.metaQuery(
        QStringLiteral("SELECT name FROM pragma_database_list WHERE name <> 'temp' ORDER BY seq"), {},
        [&](sqlite3_stmt* s) {
            QString name = columnText(s, 0);
            if (name == QLatin1String("main"))
                name = QStringLiteral("MAIN");
            appendMetaRow(t, {name});
        });
}

Result<> SqliteMetadata::tables(const MetaRequest& r, MemTable& t)
{
    const QString sql =
        QStringLiteral("SELECT name, type FROM %1.sqlite_master WHERE type IN ('table','view') "
                       "ORDER BY name")
            .arg(m_c.dialect().quoteIdentifier(m_schema));
    // Every table in the temp schema is reported as TempTable; views stay View in any schema.
    const bool temp = m_schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0;
    return m_c.metaQuery(sql, {}, [&](sqlite3_stmt* s) {
        const QString name = columnText(s, 0);
        const bool view = columnText(s, 1) == QLatin1String("view");
        // Names starting with sqlite_ are skipped unless system objects were requested.
        if (!r.withSystem && name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            return;
        const TableKind kind = view ? TableKind::View : temp ? TableKind::TempTable : TableKind::Table;
        if (!wantsTableKind(r, kind))
            return;
        appendMetaRow(t, {m_shownCatalog, QString(), name, int(kind), 0});
    });
}

Result<> SqliteMetadata::tableFields(const MetaRequest& r, MemTable& t)
{
    if (auto e = objectExists(r); !e.ok())
        return e;
    // A single INTEGER PRIMARY KEY column is the rowid: not null, auto-incremented.
    const int pkCount = primaryKeyColumns(r);
    int position = 0;
    return m_c.metaQuery(
        QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value, pk, hidden "
                       "FROM pragma_table_xinfo(?1, ?2)"),
        {r.object, m_schema}, [&](sqlite3_stmt* s) {
            FieldDef f;
            const QString declared = columnText(s, 2);
            SqliteConnection::mapDeclaredType(declared, f);
            // Strips everything from the first parenthesis, with any whitespace before it.
            // "VARCHAR(20)" becomes "VARCHAR" and "NUMERIC (10, 2)" becomes "NUMERIC", so only a
            // bare INTEGER can count as a rowid alias.
            static const QRegularExpression nameOnly(QStringLiteral("\\s*\\(.*$"));
            QString typeName = declared;
            typeName.remove(nameOnly);
            const bool pk = sqlite3_column_int(s, 5) > 0;
            // Only a sole primary-key column declared INTEGER aliases the rowid. "INT PRIMARY KEY"
            // does not, and with a two-column key pkCount is 2, which clears the flag for both
            // columns.
            const bool rowidAlias = pk && pkCount == 1 &&
                                    typeName.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            int attrs = AttrSearchable;
            // A rowid alias is never reported nullable, even though its notnull is 0.
            if (sqlite3_column_int(s, 3) == 0 && !rowidAlias)
                attrs |= AttrAllowNull;
            if (sqlite3_column_type(s, 4) != SQLITE_NULL)
                attrs |= AttrDefault;
            if (rowidAlias)
                attrs |= AttrAutoInc;
            if (sqlite3_column_int(s, 6) != 0)
                attrs |= AttrReadOnly; // generated column
            if (storageKindOf(f.type) == StorageKind::Bytes)
                attrs |= AttrBlobData;
            int length = 0;
            // Only the wide-text and byte types report a length; every other type reports 0.
            if (f.type == FieldType::WideString || f.type == FieldType::FixedWideChar ||
                f.type == FieldType::VarBytes || f.type == FieldType::Bytes)
                length = f.size;
            appendMetaRow(t, {m_shownCatalog, QString(), r.object, columnText(s, 1), ++position,
                              int(f.type), typeName, attrs, f.precision, f.scale, length});
        });
}

Result<> SqliteMetadata::indexes(const MetaRequest& r, MemTable& t)
{
    if (auto e = objectExists(r); !e.ok())
        return e;
    bool pkIndexSeen = false;
    const Result<> e = m_c.metaQuery(
        QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?1, ?2) "
                       "ORDER BY seq DESC"),
        {r.object, m_schema}, [&](sqlite3_stmt* s) {
            const QString origin = columnText(s, 2);
            const IndexKind kind = origin == QLatin1String("pk") ? IndexKind::PrimaryKey
                                   : sqlite3_column_int(s, 1)    ? IndexKind::Unique
                                                                 : IndexKind::NonUnique;
            // The flag is set before the filters below. A primary-key index that subObject filters
            // out still suppresses the synthetic PK_ row.
            if (kind == IndexKind::PrimaryKey)
                pkIndexSeen = true;
            if (r.kind == MetaKind::PrimaryKey && kind != IndexKind::PrimaryKey)
                return;
            if (!r.subObject.isEmpty() &&
                columnText(s, 0).compare(r.subObject, Qt::CaseInsensitive) != 0)
                return;
            appendMetaRow(t, {m_shownCatalog, QString(), r.object, columnText(s, 0),
                              columnText(s, 0), int(kind)});
        });
    // A query error is returned as is, and a real primary-key index means no synthetic entry is
    // needed.
    if (!e.ok() || pkIndexSeen)
        return e;
    // A rowid primary key has no index of its own.
    const QString name = QString(QStringLiteral("PK_") + r.object);
    // For table t with id INTEGER PRIMARY KEY, no pk index exists, so one PK_t row is added with
    // that name in both name columns. A table with no primary key adds nothing.
    if (primaryKeyColumns(r) > 0 &&
        (r.subObject.isEmpty() || r.subObject.compare(name, Qt::CaseInsensitive) == 0))
        appendMetaRow(t, {m_shownCatalog, QString(), r.object, name, name,
                          int(IndexKind::PrimaryKey)});
    return {};
}

Result<> SqliteMetadata::indexFields(const MetaRequest& r, MemTable& t)
{
    if (auto e = objectExists(r); !e.ok())
        return e;
    const QString index = r.subObject;
    // An empty index name, or PK_<table> in any case, names the synthetic key. For
    // PrimaryKeyFields requests those columns then come from table_info rather than from an index.
    const bool synthetic = index.isEmpty() ||
                           index.compare(QStringLiteral("PK_") + r.object, Qt::CaseInsensitive) == 0;
    if (r.kind == MetaKind::PrimaryKeyFields && synthetic) {
        // Primary key columns straight from the table, in key order.
        return m_c.metaQuery(
            QStringLiteral("SELECT name, pk FROM pragma_table_info(?1, ?2) WHERE pk > 0 ORDER BY pk"),
            {r.object, m_schema}, [&](sqlite3_stmt* s) {
                appendMetaRow(t, {m_shownCatalog, QString(), r.object,
                                  QString(QStringLiteral("PK_") + r.object), columnText(s, 0),
                                  sqlite3_column_int(s, 1), QStringLiteral("A")});
            });
    }
    // key = 1 keeps only the key columns, dropping the auxiliary columns that index_xinfo also
    // lists. seqno is 0-based, hence the +1, and a desc of 1 gives D.
    return m_c.metaQuery(
        QStringLiteral("SELECT name, seqno, \"desc\" FROM pragma_index_xinfo(?1, ?2) "
                       "WHERE key = 1 ORDER BY seqno"),
        {index, m_schema}, [&](sqlite3_stmt* s) {
            appendMetaRow(t, {m_shownCatalog, QString(), r.object, index, columnText(s, 0),
                              sqlite3_column_int(s, 1) + 1,
                              sqlite3_column_int(s, 2) ? QStringLiteral("D") : QStringLiteral("A")});
        });
}

Result<> SqliteMetadata::foreignKeys(const MetaRequest& r, MemTable& t)
{
    if (auto e = objectExists(r); !e.ok())
        return e;
    // Ordering by id then seq keeps each constraint's columns adjacent. lastId then lets
    // ForeignKeys emit one row per constraint.
    int lastId = -1;
    return m_c.metaQuery(
        QStringLiteral("SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete "
                       "FROM pragma_foreign_key_list(?1, ?2) ORDER BY id, seq"),
        {r.object, m_schema}, [&](sqlite3_stmt* s) {
            const int id = sqlite3_column_int(s, 0);
            const QString name = QStringLiteral("FK_%1_%2").arg(r.object, QString::number(id + 1));
            if (!r.subObject.isEmpty() && name.compare(r.subObject, Qt::CaseInsensitive) != 0)
                return;
            if (r.kind == MetaKind::ForeignKeys) {
                if (id == lastId)
                    return;
                lastId = id;
                // The referenced table is reported in the same catalog as the referencing one.
                // on_delete (column 6) is written before on_update (column 5).
                appendMetaRow(t, {m_shownCatalog, QString(), r.object, name, m_shownCatalog,
                                  QString(), columnText(s, 2),
                                  int(cascadeRuleOfWords(columnText(s, 6))),
                                  int(cascadeRuleOfWords(columnText(s, 5)))});
            } else {
                // Each local column is paired with its referenced column, at the 1-based position
                // derived from seq. A NULL "to" gives a null QString.
                appendMetaRow(t, {m_shownCatalog, QString(), r.object, name, columnText(s, 3),
                                  columnText(s, 4), sqlite3_column_int(s, 1) + 1});
            }
        });
}

} // namespace db
