/*
 * Answers metadata requests for MySQL and MariaDB by running information_schema queries through
 * the connection's queryRows and appending each row, reshaped, to the caller's table. begin fixes
 * the database that every query filters on. Lookups on one table first confirm that the table
 * exists, so an unknown name ends as an object-not-found error rather than an empty table. Routine
 * arguments check the routine the same way. Server type names go through MySqlTypeMap, and numeric
 * text goes through toInt.
 */
#include "MySqlMetadata.h"

#include "MySqlConnection.h"
#include "MySqlTypeMap.h"
#include "db/MetaTables.h"

namespace db {

namespace {

// A NULL mode, as a function's return value has, compares unequal to all three words and ends up
// Unknown; procArgs handles that row by its position instead.
ParamDirection directionOf(const QString& mode)
{
    if (mode == QLatin1String("OUT"))
        return ParamDirection::Output;
    if (mode == QLatin1String("INOUT"))
        return ParamDirection::InputOutput;
    if (mode == QLatin1String("IN"))
        return ParamDirection::Input;
    return ParamDirection::Unknown;
}

bool isSystemDatabase(const QString& name)
{
    // Compared without regard to case, so MYSQL and mysql are both treated as system databases.
    static const QStringList system{QStringLiteral("information_schema"), QStringLiteral("mysql"),
                                    QStringLiteral("performance_schema"), QStringLiteral("sys")};
    return system.contains(name, Qt::CaseInsensitive);
}

int toInt(const QString& s)
{
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok);
    // Text that is not a whole number reads as 0, a NULL (null QString) included. Values at or
    // above FieldDef::kUnlimited are clamped to it, so a LONGTEXT length of 4294967295 cannot wrap
    // around in the int conversion.
    if (!ok)
        return 0;
    return v >= FieldDef::kUnlimited ? FieldDef::kUnlimited : int(v);
}

// A name written with back quotes.
QString unquotedName(const QString& name)
{
    return MetadataReader::unquoted(name, QLatin1Char('`'), QLatin1Char('`'));
}

} // namespace

MySqlMetadata::MySqlMetadata(MySqlConnection& connection)
    : MetadataReader(connection), m_c(connection)
{
}

void MySqlMetadata::begin(const MetaRequest& r)
{
    // Every query below filters on m_catalog, so begin has to run for a request before any of
    // them. An empty catalog means the connection's current database.
    m_catalog = r.catalog.isEmpty() ? m_c.currentCatalog() : unquotedName(r.catalog);
}

Result<> MySqlMetadata::catalogs(const MetaRequest& r, MemTable& t)
{
    return m_c.queryRows(
        QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA ORDER BY SCHEMA_NAME"),
        {}, [&](const QStringList& row) {
            // withSystem keeps information_schema, mysql, performance_schema and sys in the list.
            if (r.withSystem || !isSystemDatabase(row[0]))
                appendMetaRow(t, {row[0]});
        });
}

Result<> MySqlMetadata::generators(const MetaRequest&, MemTable& t)
{
    // Sequences appear in information_schema.TABLES with type SEQUENCE. tables() skips those same
    // rows, so each sequence is listed only here.
    return m_c.queryRows(
        QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES "
                       "WHERE TABLE_SCHEMA = ? AND TABLE_TYPE = 'SEQUENCE' ORDER BY TABLE_NAME"),
        {m_catalog},
        [&](const QStringList& row) { appendMetaRow(t, {m_catalog, QString(), row[0], 0}); });
}

bool MySqlMetadata::tableExists(const MetaRequest& r, Result<>& e)
{
    bool found = false;
    // Any row at all sets found. On a query error, e keeps that error and false is returned, so
    // callers pass e on as it stands.
    e = m_c.queryRows(
        QStringLiteral("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                       "AND TABLE_NAME = ?"),
        {m_catalog, unquotedName(r.object)}, [&](const QStringList&) { found = true; });
    if (!e.ok())
        return false;
    if (!found)
        e = objectNotFound(r.object);
    return found;
}

Result<> MySqlMetadata::tables(const MetaRequest& r, MemTable& t)
{
    return m_c.queryRows(
        QStringLiteral(
            "SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
            "ORDER BY TABLE_NAME"),
        {m_catalog}, [&](const QStringList& row) {
            const QString type = row[1];
            TableKind k;
            // Anything not matched here, BASE TABLE included, counts as a plain table.
            if (type == QLatin1String("VIEW") || type == QLatin1String("SYSTEM VIEW"))
                k = TableKind::View;
            else if (type == QLatin1String("TEMPORARY") || type == QLatin1String("LOCAL TEMPORARY"))
                k = TableKind::TempTable;
            else if (type == QLatin1String("SEQUENCE"))
                return; // listed as a generator
            else
                k = TableKind::Table;
            if (!wantsTableKind(r, k))
                return;
            appendMetaRow(t, {m_catalog, QString(), row[0], int(k), 0});
        });
}

Result<> MySqlMetadata::tableFields(const MetaRequest& r, MemTable& t)
{
    Result<> e;
    if (!tableExists(r, e))
        return e;
    int position = 0;
    const QString table = unquotedName(r.object);
    return m_c.queryRows(
        QStringLiteral(
            "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA, "
            "CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE "
            "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
            "ORDER BY ORDINAL_POSITION"),
        {m_catalog, table}, [&](const QStringList& row) {
            const FieldType type = MySqlTypeMap::declaredType(row[1], row[2]);
            const QString extra = row[5].toLower();
            int attrs = AttrSearchable;
            if (row[3] == QLatin1String("YES"))
                attrs |= AttrAllowNull;
            // Both a SQL NULL and the literal text NULL count as no default.
            if (!row[4].isNull() && row[4] != QLatin1String("NULL"))
                attrs |= AttrDefault;
            if (extra.contains(QLatin1String("auto_increment")))
                attrs |= AttrAutoInc;
            // Columns the server computes take no written value, so any of these EXTRA words makes
            // the field read-only.
            if (extra.contains(QLatin1String("generated")) ||
                extra.contains(QLatin1String("virtual")) ||
                extra.contains(QLatin1String("persistent")))
                attrs |= AttrReadOnly;
            if (storageKindOf(type) == StorageKind::Bytes)
                attrs |= AttrBlobData;
            if (type == FieldType::FixedWideChar || type == FieldType::Bytes)
                attrs |= AttrFixedLen;
            // Precision and scale are filled only for decimals, and length only for string and
            // binary types; all other types keep 0.
            int precision = 0, scale = 0, length = 0;
            if (type == FieldType::FMTBcd) {
                precision = toInt(row[7]);
                scale = toInt(row[8]);
            } else if (type == FieldType::WideString || type == FieldType::FixedWideChar ||
                       type == FieldType::Bytes || type == FieldType::VarBytes) {
                length = toInt(row[6]);
            }
            QString typeName = row[1];
            // DATA_TYPE carries no sign, so COLUMN_TYPE is checked: with int and int(10) unsigned,
            // the name becomes int unsigned.
            if (row[2].contains(QLatin1String("unsigned"), Qt::CaseInsensitive))
                typeName += QStringLiteral(" unsigned");
            // position counts 1, 2 and so on in ORDINAL_POSITION order rather than copying that
            // column.
            appendMetaRow(t, {m_catalog, QString(), table, row[0], ++position, int(type), typeName,
                              attrs, precision, scale, length});
        });
}

Result<> MySqlMetadata::indexes(const MetaRequest& r, MemTable& t)
{
    Result<> e;
    if (!tableExists(r, e))
        return e;
    // A primary-key request narrows the query to the index named PRIMARY.
    const bool pkOnly = r.kind == MetaKind::PrimaryKey;
    const QString table = unquotedName(r.object);
    // subObject is bound twice: when empty, every index passes; otherwise only the index of that
    // name does. GROUP BY folds the per-column rows to one row per index. INDEX_NAME <> 'PRIMARY'
    // sorts false first, which puts the primary key at the top.
    return m_c.queryRows(
        QStringLiteral(
            "SELECT INDEX_NAME, MIN(NON_UNIQUE) FROM information_schema.STATISTICS "
            "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND (? = '' OR INDEX_NAME = ?) ") +
            (pkOnly ? QStringLiteral("AND INDEX_NAME = 'PRIMARY' ") : QString()) +
            QStringLiteral("GROUP BY INDEX_NAME ORDER BY INDEX_NAME <> 'PRIMARY', INDEX_NAME"),
        {m_catalog, table, r.subObject, r.subObject}, [&](const QStringList& row) {
            // MIN only serves the grouping. A NON_UNIQUE of 0 makes the index Unique, and the name
            // PRIMARY wins over both.
            const IndexKind k = row[0] == QLatin1String("PRIMARY") ? IndexKind::PrimaryKey
                                : row[1] == QLatin1String("0")     ? IndexKind::Unique
                                                                   : IndexKind::NonUnique;
            appendMetaRow(t, {m_catalog, QString(), table, row[0], row[0], int(k)});
        });
}

Result<> MySqlMetadata::indexFields(const MetaRequest& r, MemTable& t)
{
    Result<> e;
    if (!tableExists(r, e))
        return e;
    const bool pkOnly = r.kind == MetaKind::PrimaryKeyFields;
    const QString table = unquotedName(r.object);
    return m_c.queryRows(
        QStringLiteral(
            "SELECT INDEX_NAME, COLUMN_NAME, SEQ_IN_INDEX, COLLATION FROM "
            "information_schema.STATISTICS "
            "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND (? = '' OR INDEX_NAME = ?) ") +
            (pkOnly ? QStringLiteral("AND INDEX_NAME = 'PRIMARY' ") : QString()) +
            QStringLiteral("ORDER BY INDEX_NAME, SEQ_IN_INDEX"),
        {m_catalog, table, r.subObject, r.subObject}, [&](const QStringList& row) {
            // Only D marks a descending column; A, and a NULL collation, both map to ascending.
            appendMetaRow(
                t, {m_catalog, QString(), table, row[0], row[1], toInt(row[2]),
                    row[3] == QLatin1String("D") ? QStringLiteral("D") : QStringLiteral("A")});
        });
}

Result<> MySqlMetadata::foreignKeys(const MetaRequest& r, MemTable& t)
{
    Result<> e;
    if (!tableExists(r, e))
        return e;
    const QString table = unquotedName(r.object);
    // UNIQUE_CONSTRAINT_SCHEMA gives the referenced table's database. The delete and update rule
    // words are turned into rule values through cascadeRuleOfWords.
    return m_c.queryRows(
        QStringLiteral(
            "SELECT CONSTRAINT_NAME, UNIQUE_CONSTRAINT_SCHEMA, REFERENCED_TABLE_NAME, DELETE_RULE, "
            "UPDATE_RULE FROM information_schema.REFERENTIAL_CONSTRAINTS "
            "WHERE CONSTRAINT_SCHEMA = ? AND TABLE_NAME = ? AND (? = '' OR CONSTRAINT_NAME = ?) "
            "ORDER BY CONSTRAINT_NAME"),
        {m_catalog, table, r.subObject, r.subObject}, [&](const QStringList& row) {
            appendMetaRow(t, {m_catalog, QString(), table, row[0], row[1], QString(), row[2],
                              int(cascadeRuleOfWords(row[3])), int(cascadeRuleOfWords(row[4]))});
        });
}

Result<> MySqlMetadata::foreignKeyFields(const MetaRequest& r, MemTable& t)
{
    Result<> e;
    if (!tableExists(r, e))
        return e;
    const QString table = unquotedName(r.object);
    // KEY_COLUMN_USAGE also lists the columns of primary and unique keys; the
    // REFERENCED_TABLE_NAME test keeps only foreign-key columns.
    return m_c.queryRows(
        QStringLiteral(
            "SELECT CONSTRAINT_NAME, COLUMN_NAME, REFERENCED_COLUMN_NAME, ORDINAL_POSITION "
            "FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
            "AND REFERENCED_TABLE_NAME IS NOT NULL AND (? = '' OR CONSTRAINT_NAME = ?) "
            "ORDER BY CONSTRAINT_NAME, ORDINAL_POSITION"),
        {m_catalog, table, r.subObject, r.subObject}, [&](const QStringList& row) {
            appendMetaRow(t, {m_catalog, QString(), table, row[0], row[1], row[2], toInt(row[3])});
        });
}

Result<> MySqlMetadata::procedures(const MetaRequest& r, MemTable& t)
{
    const QString name = unquotedName(r.object);
    // The subqueries count the parameters that take a value in and those that hand one back. INOUT
    // counts in both, and a function's NULL-mode return row counts in neither. For example, (IN a,
    // INOUT b, OUT c) gives 2 and 2.
    return m_c.queryRows(
        QStringLiteral(
            "SELECT r.ROUTINE_NAME, r.ROUTINE_TYPE, "
            "(SELECT COUNT(*) FROM information_schema.PARAMETERS p WHERE p.SPECIFIC_SCHEMA = "
            "r.ROUTINE_SCHEMA "
            "AND p.SPECIFIC_NAME = r.SPECIFIC_NAME AND p.ROUTINE_TYPE = r.ROUTINE_TYPE "
            "AND p.PARAMETER_MODE IN ('IN', 'INOUT')), "
            "(SELECT COUNT(*) FROM information_schema.PARAMETERS p WHERE p.SPECIFIC_SCHEMA = "
            "r.ROUTINE_SCHEMA "
            "AND p.SPECIFIC_NAME = r.SPECIFIC_NAME AND p.ROUTINE_TYPE = r.ROUTINE_TYPE "
            "AND p.PARAMETER_MODE IN ('OUT', 'INOUT')) "
            "FROM information_schema.ROUTINES r WHERE r.ROUTINE_SCHEMA = ? "
            "AND r.ROUTINE_TYPE IN ('PROCEDURE', 'FUNCTION') AND (? = '' OR r.ROUTINE_NAME = ?) "
            "ORDER BY r.ROUTINE_NAME"),
        {m_catalog, name, name}, [&](const QStringList& row) {
            // 0 for a procedure, 1 for a function.
            const int type = row[1] == QLatin1String("PROCEDURE") ? 0 : 1;
            appendMetaRow(t, {m_catalog, QString(), QVariant(), row[0], 0, type, 0, toInt(row[2]),
                              toInt(row[3])});
        });
}

Result<> MySqlMetadata::procArgs(const MetaRequest& r, MemTable& t)
{
    const QString name = unquotedName(r.object);
    // A routine without parameters has no PARAMETERS rows, so it is counted in ROUTINES first to
    // tell that case from an unknown name.
    int routines = 0;
    Result<> e =
        m_c.queryRows(QStringLiteral("SELECT COUNT(*) FROM information_schema.ROUTINES "
                                     "WHERE ROUTINE_SCHEMA = ? AND ROUTINE_NAME = ?"),
                      {m_catalog, name}, [&](const QStringList& row) { routines = toInt(row[0]); });
    if (!e.ok())
        return e;
    if (routines == 0)
        return routineNotFound(r.object);
    // ROUTINE_TYPE comes first in the order, so when a function and a procedure share the name,
    // the function's rows come before the procedure's rather than interleaving with them.
    return m_c.queryRows(
        QStringLiteral(
            "SELECT ORDINAL_POSITION, PARAMETER_NAME, PARAMETER_MODE, DATA_TYPE, DTD_IDENTIFIER, "
            "CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE "
            "FROM information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = ? AND SPECIFIC_NAME = ? "
            "ORDER BY ROUTINE_TYPE, ORDINAL_POSITION"),
        {m_catalog, name}, [&](const QStringList& row) {
            const int position = toInt(row[0]);
            // DTD_IDENTIFIER holds the full declared type, as COLUMN_TYPE does for table columns.
            const FieldType type = MySqlTypeMap::declaredType(row[3], row[4]);
            // ORDINAL_POSITION 0 is a function's return value. It is listed under the name Result
            // with direction Result, whatever its NULL mode would give.
            const ParamDirection dir = position == 0 ? ParamDirection::Result : directionOf(row[2]);
            const QString paramName = position == 0 ? QStringLiteral("Result") : row[1];
            int precision = 0, scale = 0, length = 0;
            if (type == FieldType::FMTBcd) {
                precision = toInt(row[6]);
                scale = toInt(row[7]);
            } else if (type == FieldType::WideString || type == FieldType::FixedWideChar ||
                       type == FieldType::Bytes || type == FieldType::VarBytes) {
                length = toInt(row[5]);
            }
            // Every argument is reported as accepting NULL, since nothing here reads a nullability
            // for parameters.
            appendMetaRow(t,
                          {m_catalog, QString(), QVariant(), name, 0, paramName, position, int(dir),
                           int(type), row[3], int(AttrAllowNull), precision, scale, length});
        });
}

} // namespace db
