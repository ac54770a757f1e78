/*
 * Builds the answer to a metadata request: read() creates an empty table shaped for the request's
 * kind, calls begin() and then the one handler that kind maps to, and on success finishes the
 * table and moves its cursor to the first row. The base handlers append nothing and succeed, so a
 * kind without an override gives an empty but finished table. The static helpers turn server
 * wording into values a handler can store: table-kind filtering, referential actions and quoted
 * names.
 */
#include "MetadataReader.h"

#include "Connection.h"
#include "MetaTables.h"

namespace db {

Result<MemTablePtr> MetadataReader::read(const MetaRequest& r)
{
    // The table exists before begin() so even an unhandled kind has its columns; when a handler
    // fails, only the error is returned and the rows it appended are dropped with the table.
    MemTablePtr t = makeMetaTable(r.kind);
    begin(r);
    Result<> e;
    switch (r.kind) {
    case MetaKind::Catalogs:
        e = catalogs(r, *t);
        break;
    case MetaKind::Schemas:
        e = schemas(r, *t);
        break;
    case MetaKind::Tables:
        e = tables(r, *t);
        break;
    case MetaKind::TableFields:
        e = tableFields(r, *t);
        break;
    case MetaKind::Indexes:
    // These two kinds share one handler, which has to read r.kind to tell an index list from a
    // primary key.
    case MetaKind::PrimaryKey:
        e = indexes(r, *t);
        break;
    case MetaKind::IndexFields:
    case MetaKind::PrimaryKeyFields:
        e = indexFields(r, *t);
        break;
    case MetaKind::ForeignKeys:
        e = foreignKeys(r, *t);
        break;
    case MetaKind::ForeignKeyFields:
        e = foreignKeyFields(r, *t);
        break;
    case MetaKind::Procedures:
        e = procedures(r, *t);
        break;
    case MetaKind::ProcArgs:
        e = procArgs(r, *t);
        break;
    case MetaKind::Generators:
        e = generators(r, *t);
        break;
    }
    if (!e.ok())
        return e.error();
    // Same order as for a result set: appending is finished before the cursor is placed on the
    // first row.
    t->finishAppend();
    t->first();
    return t;
}

Result<> MetadataReader::catalogs(const MetaRequest&, MemTable&) { return {}; }
Result<> MetadataReader::schemas(const MetaRequest&, MemTable&) { return {}; }
Result<> MetadataReader::tables(const MetaRequest&, MemTable&) { return {}; }
Result<> MetadataReader::tableFields(const MetaRequest&, MemTable&) { return {}; }
Result<> MetadataReader::indexes(const MetaRequest&, MemTable&) { return {}; }
Result<> MetadataReader::indexFields(const MetaRequest&, MemTable&) { return {}; }
Result<> MetadataReader::foreignKeys(const MetaRequest&, MemTable&) { return {}; }
Result<> MetadataReader::foreignKeyFields(const MetaRequest&, MemTable&) { return {}; }
Result<> MetadataReader::procedures(const MetaRequest&, MemTable&) { return {}; }
Result<> MetadataReader::procArgs(const MetaRequest&, MemTable&) { return {}; }
Result<> MetadataReader::generators(const MetaRequest&, MemTable&) { return {}; }

Error MetadataReader::objectNotFound(const QString& name) const
{
    // The connection's tag prefixes the text, and the ObjectNotFound category lets callers test
    // the kind of failure without parsing the message.
    return Error::make(m_connection.tag() + QStringLiteral(" Object \"%1\" is not found").arg(name),
                       0, {}, Error::ObjectNotFound);
}

Error MetadataReader::routineNotFound(const QString& name) const
{
    // Same category as objectNotFound(); only the wording differs.
    return Error::make(m_connection.tag() + QStringLiteral(" Routine \"%1\" is not found").arg(name),
                       0, {}, Error::ObjectNotFound);
}

bool MetadataReader::wantsTableKind(const MetaRequest& r, TableKind k)
{
    switch (k) {
    case TableKind::Table:
        return r.withTables;
    case TableKind::View:
        return r.withViews;
    case TableKind::TempTable:
        return r.withTemp;
    case TableKind::Synonym:
        return r.withSynonyms;
    case TableKind::LocalTable:
        return r.withLocal;
    }
    // Reached only for a TableKind value outside the five cases, which is then kept.
    return true;
}

CascadeRule MetadataReader::cascadeRuleOfWords(const QString& words)
{
    // Trimming and upper-casing make " set null " and "Set Null" match, but "SET  NULL" with two
    // inner spaces does not; any other wording, NO ACTION included, gives None.
    const QString w = words.trimmed().toUpper();
    if (w == QLatin1String("CASCADE"))
        return CascadeRule::Cascade;
    if (w == QLatin1String("RESTRICT"))
        return CascadeRule::Restrict;
    if (w == QLatin1String("SET NULL"))
        return CascadeRule::SetNull;
    if (w == QLatin1String("SET DEFAULT"))
        return CascadeRule::SetDefault;
    return CascadeRule::None; // NO ACTION
}

QString MetadataReader::unquoted(const QString& name, QChar open, QChar close)
{
    // A name shorter than two characters cannot hold both quotes, so a lone quote character comes
    // back as is.
    if (name.size() < 2 || !name.startsWith(open) || !name.endsWith(close))
        return name;
    // Example with '"' as both quotes: "a""b" (7 characters) becomes a""b after mid(1, 5), then
    // a"b once the doubled quote is collapsed; with [ and ], [x]]y] becomes x]y.
    return name.mid(1, name.size() - 2).replace(QString(2, close), QString(close));
}

} // namespace db
