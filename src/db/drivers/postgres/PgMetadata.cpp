/*
 * Answers metadata requests by querying PostgreSQL's system catalogs through
 * PgConnection::queryRows, turning each result row into one meta row of the given MemTable.
 * m_catalog, set by begin(), fills the catalog column of every row. Requests about one table first
 * resolve its oid with findRelation and pass it as $1, with the optional sub-object name as $2,
 * where an empty string matches everything. schemaCondition appends its schema to the argument
 * list, so any placeholder added after it takes the next number. Some column expressions depend on
 * serverVersionNumber(), because catalog columns differ between server versions.
 */
#include "PgMetadata.h"

#include "PgConnection.h"
#include "PgTypeMap.h"
#include "db/MetaTables.h"

namespace db {

namespace {

using Row = PgConnection::Row;

// Maps a pg_constraint confdeltype/confupdtype code to a rule. Any code not listed here, including
// "a", gives None.
CascadeRule ruleOf(const QString& code)
{
    if (code == QLatin1String("c"))
        return CascadeRule::Cascade;
    if (code == QLatin1String("r"))
        return CascadeRule::Restrict;
    if (code == QLatin1String("n"))
        return CascadeRule::SetNull;
    if (code == QLatin1String("d"))
        return CascadeRule::SetDefault;
    return CascadeRule::None; // "a": no action
}

// Maps a pg_proc proargmodes code to a direction. "t" marks a column of RETURNS TABLE, which is
// reported as output.
ParamDirection directionOf(const QString& mode)
{
    if (mode == QLatin1String("o") || mode == QLatin1String("t"))
        return ParamDirection::Output;
    if (mode == QLatin1String("b"))
        return ParamDirection::InputOutput;
    return ParamDirection::Input; // "i", "v" (variadic)
}

// A schema named by a request may be written quoted.
QString unquotedName(const QString& name)
{
    return MetadataReader::unquoted(name, QLatin1Char('"'), QLatin1Char('"'));
}

// Excludes the schemas starting with "pg_" except the session's own temporary schema, and excludes
// information_schema. The underscore is escaped because in LIKE it matches any single character.
constexpr char kUserSchemas[] = "((n.nspname NOT LIKE 'pg\\_%' OR n.oid = pg_my_temp_schema()) AND "
                                "n.nspname <> 'information_schema')";

} // namespace

// Returns a WHERE fragment on the alias n and appends any parameter it needs to args. The
// placeholder number is args.size() after the append, so a first argument becomes $1.
QString PgMetadata::schemaCondition(const MetaRequest& r, QStringList& args) const
{
    if (!r.schema.isEmpty()) {
        args << unquotedName(r.schema);
        return QStringLiteral("n.nspname = $%1").arg(args.size());
    }
    // With system schemas requested, only the toast schemas stay hidden.
    if (r.withSystem)
        return QStringLiteral("n.nspname NOT LIKE 'pg\\_toast%'");
    return QLatin1String(kUserSchemas);
}

// Tries the name as given, then in lower case if that differs, because unquoted names are stored
// in lower case. For example, "Orders" is tried as "Orders" and then as "orders". Returns true
// with the three outputs filled, or false with e holding either the query's error or
// objectNotFound.
bool PgMetadata::findRelation(const MetaRequest& r, QString* oid, QString* schema, QString* name,
                              Result<>& e)
{
    const QString object = r.object;
    QStringList candidates{object};
    if (object != object.toLower())
        candidates << object.toLower();
    for (const QString& candidate : candidates) {
        bool found = false;
        QStringList args{candidate};
        QString cond;
        // Without a schema, only relations visible through the search_path are considered. With a
        // schema, the schema becomes $2 after the name in $1.
        if (r.schema.isEmpty()) {
            cond = QStringLiteral("pg_table_is_visible(c.oid)");
        } else {
            args << unquotedName(r.schema);
            cond = QStringLiteral("n.nspname = $2");
        }
        // The relkinds are ordinary, partitioned, view, materialized view and foreign table. If
        // several rows match, ORDER BY 1 LIMIT 1 keeps the one with the lowest oid.
        e = m_c.queryRows(
            QStringLiteral("SELECT c.oid, n.nspname, c.relname FROM pg_class c "
                           "JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE c.relname = $1 AND c.relkind IN ('r','p','v','m','f') AND ") +
                cond + QStringLiteral(" ORDER BY 1 LIMIT 1"),
            args, [&](const Row& row) {
                found = true;
                *oid = row.text(0);
                *schema = row.text(1);
                *name = row.text(2);
            });
        // A failed query ends the search at once, without trying the lower-case name.
        if (!e.ok())
            return false;
        if (found)
            return true;
    }
    e = objectNotFound(object);
    return false;
}

PgMetadata::PgMetadata(PgConnection& connection) : MetadataReader(connection), m_c(connection) {}

void PgMetadata::begin(const MetaRequest&)
{
    m_catalog = m_c.currentCatalog();
}

Result<> PgMetadata::catalogs(const MetaRequest&, MemTable& t)
{
    // Lists only databases that accept connections and are not templates.
    return m_c.queryRows(QStringLiteral("SELECT datname FROM pg_database WHERE datallowconn AND "
                                        "NOT datistemplate ORDER BY datname"),
                         {}, [&](const Row& row) { appendMetaRow(t, {row.text(0)}); });
}

Result<> PgMetadata::schemas(const MetaRequest& r, MemTable& t)
{
    QStringList args;
    const QString cond = schemaCondition(r, args);
    return m_c.queryRows(QStringLiteral("SELECT n.nspname FROM pg_namespace n WHERE ") + cond +
                             QStringLiteral(" ORDER BY n.nspname"),
                         args, [&](const Row& row) { appendMetaRow(t, {m_catalog, row.text(0)}); });
}

Result<> PgMetadata::generators(const MetaRequest& r, MemTable& t)
{
    QStringList args;
    const QString cond = schemaCondition(r, args);
    // relkind 'S' selects sequences.
    return m_c.queryRows(QStringLiteral("SELECT n.nspname, c.relname FROM pg_class c "
                                        "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                        "WHERE c.relkind = 'S' AND ") +
                             cond + QStringLiteral(" ORDER BY 1, 2"),
                         args, [&](const Row& row) {
                             appendMetaRow(t, {m_catalog, row.text(0), row.text(1), 0});
                         });
}

Result<> PgMetadata::tables(const MetaRequest& r, MemTable& t)
{
    QStringList args;
    const QString cond = schemaCondition(r, args);
    return m_c.queryRows(
        QStringLiteral("SELECT n.nspname, c.relname, c.relkind, c.relpersistence FROM pg_class c "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE c.relkind IN ('r','p','v','m','f') AND ") +
            cond + QStringLiteral(" ORDER BY 1, 2"),
        args, [&](const Row& row) {
            // Views and materialized views count as views. Of the rest, relpersistence 't' marks a
            // temporary table, and partitioned and foreign tables count as ordinary tables.
            const QString kind = row.text(2);
            TableKind k = TableKind::Table;
            if (kind == QLatin1String("v") || kind == QLatin1String("m"))
                k = TableKind::View;
            else if (row.text(3) == QLatin1String("t"))
                k = TableKind::TempTable;
            // The kind filter runs here in the callback, after the query, so skipped rows are
            // still fetched.
            if (!wantsTableKind(r, k))
                return;
            appendMetaRow(t, {m_catalog, row.text(0), row.text(1), int(k), 0});
        });
}

Result<> PgMetadata::tableFields(const MetaRequest& r, MemTable& t)
{
    QString oid, schema, name;
    Result<> e;
    if (!findRelation(r, &oid, &schema, &name, e))
        return e;
    // Identity columns exist from server 10 (100000) and generated columns from 12 (120000). For
    // example, 150004 uses both, while 90600 substitutes the constant false for each.
    const int v = m_c.serverVersionNumber();
    const QString identity =
        v >= 100000 ? QStringLiteral("a.attidentity <> ''") : QStringLiteral("false");
    const QString generated =
        v >= 120000 ? QStringLiteral("a.attgenerated <> ''") : QStringLiteral("false");
    // The position counts from 1 in the callback rather than using attnum, so dropped columns
    // leave no gap in the numbering.
    int position = 0;
    // A domain column is described by its base type and typmod. Array columns are named by
    // format_type (such as "integer[]"), and other columns by typname. A column counts as
    // auto-increment when it is an identity column or its default starts with nextval(, as a
    // serial's does.
    return m_c.queryRows(
        QStringLiteral(
            "SELECT a.attname, "
            "CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END, "
            "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END, "
            "CASE WHEN t.typcategory = 'A' THEN format_type(a.atttypid, NULL) ELSE t.typname END, "
            "a.attnotnull, a.atthasdef, ") +
            identity +
            QStringLiteral(
                " OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false), ") +
            generated +
            QStringLiteral(
                " FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                "WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
        {oid}, [&](const Row& row) {
            FieldDef f;
            PgTypeMap::describe(row.text(1).toUInt(), row.toInt(2), f);
            int attrs = AttrSearchable;
            if (!row.toBool(4))
                attrs |= AttrAllowNull;
            if (row.toBool(5))
                attrs |= AttrDefault;
            if (row.toBool(6))
                attrs |= AttrAutoInc;
            // Generated columns are reported as read-only.
            if (row.toBool(7))
                attrs |= AttrReadOnly;
            if (f.type == FieldType::Blob)
                attrs |= AttrBlobData;
            if (f.type == FieldType::FixedWideChar)
                attrs |= AttrFixedLen;
            // Precision and scale are filled only for FMTBcd, and length only for the wide string
            // types. Every other type reports zeros.
            int precision = 0, scale = 0, length = 0;
            if (f.type == FieldType::FMTBcd) {
                precision = f.precision;
                scale = f.scale;
            } else if (f.type == FieldType::WideString || f.type == FieldType::FixedWideChar) {
                length = f.size;
            }
            appendMetaRow(t, {m_catalog, schema, name, row.text(0), ++position, int(f.type),
                              row.text(3), attrs, precision, scale, length});
        });
}

Result<> PgMetadata::indexes(const MetaRequest& r, MemTable& t)
{
    QString oid, schema, name;
    Result<> e;
    if (!findRelation(r, &oid, &schema, &name, e))
        return e;
    // The sub-object name in $2 filters by index name. ORDER BY NOT indisprimary puts the primary
    // key first, because false sorts before true.
    const bool pkOnly = r.kind == MetaKind::PrimaryKey;
    return m_c.queryRows(
        QStringLiteral(
            "SELECT ic.relname, COALESCE(con.conname, ic.relname), i.indisprimary, i.indisunique "
            "FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid "
            "LEFT JOIN pg_constraint con ON con.conindid = i.indexrelid "
            "AND con.conrelid = i.indrelid AND con.contype IN ('p','u','x') "
            "WHERE i.indrelid = $1 AND ($2 = '' OR ic.relname = $2) ") +
            (pkOnly ? QStringLiteral("AND i.indisprimary ") : QString()) +
            QStringLiteral("ORDER BY NOT i.indisprimary, ic.relname"),
        {oid, r.subObject}, [&](const Row& row) {
            // The checks are tested in order, so a primary key index, which is also unique,
            // reports PrimaryKey.
            const IndexKind k = row.toBool(2)   ? IndexKind::PrimaryKey
                                : row.toBool(3) ? IndexKind::Unique
                                                : IndexKind::NonUnique;
            // For a primary key request the name column carries the constraint's name, otherwise
            // the index's name. The second name falls back to the index name when no p/u/x
            // constraint owns the index.
            appendMetaRow(t,
                          {m_catalog, schema, name, row.text(pkOnly ? 1 : 0), row.text(1), int(k)});
        });
}

Result<> PgMetadata::indexFields(const MetaRequest& r, MemTable& t)
{
    QString oid, schema, name;
    Result<> e;
    if (!findRelation(r, &oid, &schema, &name, e))
        return e;
    const bool pkOnly = r.kind == MetaKind::PrimaryKeyFields;
    // From server 11, indnkeyatts leaves out INCLUDE columns. Older servers have no such columns,
    // so indnatts is used.
    const QString keyColumns = m_c.serverVersionNumber() >= 110000 ? QStringLiteral("i.indnkeyatts")
                                                                   : QStringLiteral("i.indnatts");
    // indkey is unnested with its 1-based position. An attnum of 0 marks an expression, whose text
    // pg_get_indexdef gives for that position. Bit 1 of indoption marks a descending column. $2
    // matches either the index name or the constraint name.
    return m_c.queryRows(
        QStringLiteral(
            "SELECT ic.relname, k.ord, "
            "COALESCE(a.attname, pg_get_indexdef(i.indexrelid, k.ord::int, true)), "
            "(i.indoption[k.ord - 1] & 1) = 1, COALESCE(con.conname, ic.relname) "
            "FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid "
            "LEFT JOIN pg_constraint con ON con.conindid = i.indexrelid "
            "AND con.conrelid = i.indrelid AND con.contype IN ('p','u','x') "
            "CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
            "LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
            "AND k.attnum > 0 "
            "WHERE i.indrelid = $1 AND k.ord <= ") +
            keyColumns + QStringLiteral(" AND ($2 = '' OR ic.relname = $2 OR con.conname = $2) ") +
            (pkOnly ? QStringLiteral("AND i.indisprimary ") : QString()) +
            QStringLiteral("ORDER BY ic.relname, k.ord"),
        {oid, r.subObject}, [&](const Row& row) {
            appendMetaRow(t, {m_catalog, schema, name, row.text(pkOnly ? 4 : 0), row.text(2),
                              row.toInt(1),
                              row.toBool(3) ? QStringLiteral("D") : QStringLiteral("A")});
        });
}

Result<> PgMetadata::foreignKeys(const MetaRequest& r, MemTable& t)
{
    QString oid, schema, name;
    Result<> e;
    if (!findRelation(r, &oid, &schema, &name, e))
        return e;
    return m_c.queryRows(
        QStringLiteral(
            "SELECT con.conname, rn.nspname, rc.relname, con.confdeltype, con.confupdtype "
            "FROM pg_constraint con JOIN pg_class rc ON rc.oid = con.confrelid "
            "JOIN pg_namespace rn ON rn.oid = rc.relnamespace "
            "WHERE con.conrelid = $1 AND con.contype = 'f' AND ($2 = '' OR con.conname = $2) "
            "ORDER BY con.conname"),
        {oid, r.subObject}, [&](const Row& row) {
            // The referenced table's catalog is the current one, as PostgreSQL foreign keys stay
            // within a database. The delete rule comes before the update rule.
            appendMetaRow(t, {m_catalog, schema, name, row.text(0), m_catalog, row.text(1),
                              row.text(2), int(ruleOf(row.text(3))), int(ruleOf(row.text(4)))});
        });
}

Result<> PgMetadata::foreignKeyFields(const MetaRequest& r, MemTable& t)
{
    QString oid, schema, name;
    Result<> e;
    if (!findRelation(r, &oid, &schema, &name, e))
        return e;
    // Unnesting conkey and confkey together pairs the referencing and referenced columns by
    // position. ord gives each pair's 1-based place in the key.
    return m_c.queryRows(
        QStringLiteral(
            "SELECT con.conname, a.attname, fa.attname, k.ord FROM pg_constraint con "
            "CROSS JOIN LATERAL unnest(con.conkey, con.confkey) WITH ORDINALITY AS k(col, fcol, "
            "ord) "
            "JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.col "
            "JOIN pg_attribute fa ON fa.attrelid = con.confrelid AND fa.attnum = k.fcol "
            "WHERE con.conrelid = $1 AND con.contype = 'f' AND ($2 = '' OR con.conname = $2) "
            "ORDER BY con.conname, k.ord"),
        {oid, r.subObject}, [&](const Row& row) {
            appendMetaRow(
                t, {m_catalog, schema, name, row.text(0), row.text(1), row.text(2), row.toInt(3)});
        });
}

namespace {
// Routines of the request's scope with their overload number (0 when the name is unique).
// `nameParam` is the number of the parameter holding the routine name, 0 for all routines.
QString routinesSql(int serverVersion, const QString& schemaCond, int nameParam)
{
    // prokind exists from server 11. Before that only aggregates are told apart, and every other
    // routine is reported as a function.
    const QString kind = serverVersion >= 110000
                             ? QStringLiteral("p.prokind")
                             : QStringLiteral("CASE WHEN p.proisagg THEN 'a' ELSE 'f' END");
    // The overload number orders same-named routines of one schema by oid. For example, two
    // functions public.f get 1 and 2, while a unique name gets 0.
    return QStringLiteral("SELECT p.oid, n.nspname, p.proname, %1 AS kind, "
                          "CASE WHEN count(*) OVER (PARTITION BY p.pronamespace, p.proname) > 1 "
                          "THEN row_number() OVER (PARTITION BY p.pronamespace, p.proname ORDER BY "
                          "p.oid) ELSE 0 END AS overload, "
                          "p.pronargs, p.proallargtypes, p.proargtypes, p.proargmodes, "
                          "p.proargnames, p.prorettype, p.proretset "
                          "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE ")
               .arg(kind) +
           schemaCond +
           (nameParam > 0 ? QStringLiteral(" AND p.proname = $") + QString::number(nameParam)
                          : QString());
}
} // namespace

Result<> PgMetadata::procedures(const MetaRequest& r, MemTable& t)
{
    QStringList args;
    const QString cond = schemaCondition(r, args);
    // The routine-name placeholder is numbered after the schema parameter, if any: $2 with a
    // schema, $1 without one.
    const bool byName = !r.object.isEmpty();
    if (byName)
        args << r.object;
    // When proargmodes is NULL, every argument is an input, so the input count uses an array of
    // pronargs 'i' entries and the output count is 0. Inputs are modes i, b and v; outputs are o,
    // b and t.
    const QString sql =
        QStringLiteral(
            "SELECT q.nspname, q.proname, q.overload, q.kind, "
            "(SELECT count(*) FROM unnest(COALESCE(q.proargmodes::text[], "
            "array_fill('i'::text, ARRAY[q.pronargs::int]))) m WHERE m IN ('i','b','v')), "
            "(SELECT count(*) FROM unnest(COALESCE(q.proargmodes::text[], '{}'::text[])) m "
            "WHERE m IN ('o','b','t')) FROM (") +
        routinesSql(m_c.serverVersionNumber(), cond, byName ? int(args.size()) : 0) +
        QStringLiteral(") q WHERE q.kind IN ('f','p') ORDER BY 1, 2, 3");
    return m_c.queryRows(sql, args, [&](const Row& row) {
        // Aggregates and window functions are already filtered out in SQL. Procedures report type
        // 0 and functions type 1.
        const int type = row.text(3) == QLatin1String("p") ? 0 : 1;
        appendMetaRow(t, {m_catalog, row.text(0), QVariant(), row.text(1), row.toInt(2), type, 0,
                          row.toInt(4), row.toInt(5)});
    });
}

Result<> PgMetadata::procArgs(const MetaRequest& r, MemTable& t)
{
    QStringList args;
    const QString cond = schemaCondition(r, args);
    // Tries the name as given, then in lower case, like findRelation.
    QStringList names{r.object};
    if (r.object != r.object.toLower())
        names << r.object.toLower();
    for (const QString& name : names) {
        // The argument list is copied for each attempt, so the name is always the last parameter
        // and earlier names do not accumulate.
        QStringList a = args;
        a << name;
        int routines = 0;
        // The LEFT JOIN LATERAL ... ON true keeps a routine that has no parameters as one row with
        // a NULL ordinal. proallargtypes, which includes output parameters, is used when present;
        // otherwise proargtypes lists the inputs.
        const QString sql =
            QStringLiteral(
                "SELECT q.nspname, q.proname, q.overload, q.kind, a.ord, "
                "COALESCE(q.proargnames[a.ord], ''), a.mode, a.typ, "
                "format_type(a.typ, NULL), format_type(q.prorettype, NULL), q.proretset, "
                "q.prorettype, (q.proargmodes IS NOT NULL AND "
                "q.proargmodes::text[] && ARRAY['o','b','t']) FROM (") +
            routinesSql(m_c.serverVersionNumber(), cond, int(a.size())) +
            QStringLiteral(
                ") q LEFT JOIN LATERAL unnest(COALESCE(q.proallargtypes, q.proargtypes::oid[]), "
                "COALESCE(q.proargmodes::text[], array_fill('i'::text, ARRAY[q.pronargs::int]))) "
                "WITH ORDINALITY AS a(typ, mode, ord) ON true "
                "WHERE q.kind IN ('f','p') ORDER BY q.nspname, q.overload, a.ord NULLS FIRST");
        QString lastRoutine;
        const Result<> e = m_c.queryRows(sql, a, [&](const Row& row) {
            // Schema, name and overload number identify a routine, so the first row of each
            // routine adds its result row before any of its parameter rows.
            const QString routine =
                row.text(0) + QLatin1Char('.') + row.text(1) + QLatin1Char('#') + row.text(2);
            if (routine != lastRoutine) {
                lastRoutine = routine;
                ++routines;
                // A function's value is its first parameter, unless it has output parameters.
                const bool hasResult = row.text(3) == QLatin1String("f") && !row.toBool(12) &&
                                       row.text(11) != QLatin1String("2278"); // void
                if (hasResult) {
                    FieldDef f;
                    PgTypeMap::describe(row.text(11).toUInt(), -1, f);
                    QString type = row.text(9);
                    // A function returning a set has its type shown as SETOF.
                    if (row.toBool(10))
                        type = QStringLiteral("SETOF ") + type;
                    appendMetaRow(t, {m_catalog, row.text(0), QVariant(), row.text(1), row.toInt(2),
                                      QStringLiteral("Result"), 0, int(ParamDirection::Result),
                                      int(f.type), type, int(AttrAllowNull), 0, 0, 0});
                }
            }
            // A NULL ordinal means the routine has no parameters, so only its result row, if any,
            // is added.
            if (row.isNull(4))
                return; // no parameters
            FieldDef f;
            PgTypeMap::describe(row.text(7).toUInt(), -1, f);
            appendMetaRow(t, {m_catalog, row.text(0), QVariant(), row.text(1), row.toInt(2),
                              row.text(5), row.toInt(4), int(directionOf(row.text(6))), int(f.type),
                              row.text(8), int(AttrAllowNull), 0, 0, 0});
        });
        if (!e.ok())
            return e;
        // The first name that matches any routine ends the search. If no name matches,
        // routineNotFound is returned.
        if (routines > 0)
            return {};
    }
    return routineNotFound(r.object);
}

} // namespace db
