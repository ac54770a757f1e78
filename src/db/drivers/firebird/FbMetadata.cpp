/*
 * Reads the Firebird system tables through FbConnection::query() and turns their rows into the
 * layer's metadata tables: the catalog, tables, fields, indexes and primary keys, foreign keys,
 * routines with their arguments, and generators. begin() caches the catalog, and every row of a
 * request carries it. Requests about one relation first resolve its stored name with
 * findRelation() and pass that name as the query parameter. Field and parameter queries share the
 * nine type columns that typeOf() decodes, so each such query must keep them in that order.
 * Relation types, identity columns, packages and functions are queried only when firebird3()
 * holds.
 */
#include "FbMetadata.h"

#include <QMap>

#include "FbConnection.h"
#include "FbTypeMap.h"
#include "db/MetaTables.h"

namespace db {

namespace {

QString text(const MemTable& t, int row, int col)
{
    return t.value(row, col).toString();
}

// Cell readers for the rows query() returned; a value that does not convert to int gives 0, which
// the flag columns below read as unset.
int number(const MemTable& t, int row, int col)
{
    return t.value(row, col).toInt();
}

// Type columns of a field definition: the field type, then the definition's name, sizes and
// attribute bits. `c` is the first of nine columns: RDB$FIELD_TYPE, sub-type, scale, precision,
// character length, character set, null flag, has-default, computed.
struct TypeInfo {
    // Filled by FbTypeMap::describe() from the server type, the character set or sub-type, the
    // scale and the byte length.
    FieldDef field;
    QString name;
    // These stay 0 unless the type is BCD (precision, scale) or text (length in characters).
    int precision = 0, scale = 0, length = 0, attributes = 0;
};

// The byte length handed to describe() is the character length times the bytes per character of
// the column's character set. For example, 10 characters in a set of 4 bytes per character pass 40
// bytes, while info.length keeps 10.
TypeInfo typeOf(const MemTable& t, int row, int c)
{
    TypeInfo info;
    const int fieldType = number(t, row, c);
    const int subType = number(t, row, c + 1);
    const int scale = number(t, row, c + 2);
    const int precision = number(t, row, c + 3);
    const int charLength = number(t, row, c + 4);
    const int charset = number(t, row, c + 5);
    const int sqlType = FbTypeMap::sqlTypeOfField(fieldType);
    // For the field types treated as text, describe() receives the character set in place of the
    // sub-type.
    const bool isText = fieldType == 14 || fieldType == 37 || fieldType == 40;
    const int bpc = FbTypeMap::bytesPerChar(charset);
    FbTypeMap::describe(sqlType, isText ? charset : subType, scale, charLength * bpc, bpc, info.field);
    info.name = FbTypeMap::typeName(fieldType, subType, scale);
    if (info.field.type == FieldType::FMTBcd) {
        // A precision of 0 in the catalog falls back to the precision describe() chose.
        info.precision = precision > 0 ? precision : info.field.precision;
        // The catalog stores a decimal scale as a negative number, so a stored -2 is reported as a
        // scale of 2.
        info.scale = -scale;
    } else if (isText) {
        info.length = charLength;
    }
    // Every column is searchable. A null flag of 0 makes it nullable, a default sets AttrDefault,
    // and a computed column is read-only.
    info.attributes = AttrSearchable;
    if (number(t, row, c + 6) == 0)
        info.attributes |= AttrAllowNull;
    if (number(t, row, c + 7))
        info.attributes |= AttrDefault;
    if (number(t, row, c + 8))
        info.attributes |= AttrReadOnly;
    if (sqlType == 520) // SQL_BLOB
        info.attributes |= AttrBlobData;
    // Only field type 14 is marked fixed length; the other text types are not.
    if (fieldType == 14)
        info.attributes |= AttrFixedLen;
    return info;
}

// The nine type columns typeOf() reads, of RDB$FIELDS f (and a relation or parameter row x with
// its own null flag and default).
const char kTypeColumns[] =
    "f.RDB$FIELD_TYPE, COALESCE(f.RDB$FIELD_SUB_TYPE, 0), COALESCE(f.RDB$FIELD_SCALE, 0), "
    "COALESCE(f.RDB$FIELD_PRECISION, 0), COALESCE(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH, 0), "
    "COALESCE(f.RDB$CHARACTER_SET_ID, 0), COALESCE(x.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
    "CASE WHEN x.RDB$DEFAULT_SOURCE IS NOT NULL OR f.RDB$DEFAULT_SOURCE IS NOT NULL THEN 1 ELSE 0 END, "
    "CASE WHEN f.RDB$COMPUTED_BLR IS NOT NULL THEN 1 ELSE 0 END";

} // namespace

// True only for the "FB" driver id and a server whose major version is at least 3. For example,
// "3.0.10" gives section "3" and so 3. A version that does not start with a number gives 0, so the
// answer is false.
bool FbMetadata::firebird3() const
{
    return m_c.driverId() == QLatin1String("FB") && m_c.serverVersion().section(QLatin1Char('.'), 0, 0).toInt() >= 3;
}

// query() leaves `*out` null when the statement returned no rows. That case becomes an empty
// table, so callers can use rowCount() without a null check. On failure `*out` may stay null, and
// every caller returns before reading it.
Result<> FbMetadata::rows(const QString& sql, const QVariantList& params, MemTablePtr* out)
{
    Result<> e = m_c.query(sql, params, out);
    if (e.ok() && !*out)
        *out = std::make_shared<MemTable>();
    return e;
}

// Tries the name as given, then in upper case, because plain names are stored in upper case.
// "orders" tries "orders" and then "ORDERS"; "ORDERS" is tried once. The stored name is trimmed of
// its padding. A failed query leaves its error in `e`; no match sets objectNotFound.
bool FbMetadata::findRelation(const QString& object, QString* name, Result<>& e)
{
    QStringList spellings{object};
    if (object.toUpper() != object)
        spellings << object.toUpper();
    for (const QString& s : spellings) {
        MemTablePtr t;
        e = rows(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                 {s}, &t);
        if (!e.ok())
            return false;
        if (t->rowCount() > 0) {
            *name = text(*t, 0, 0);
            return true;
        }
    }
    e = objectNotFound(object);
    return false;
}

FbMetadata::FbMetadata(FbConnection& connection) : MetadataReader(connection), m_c(connection) {}

void FbMetadata::begin(const MetaRequest&)
{
    // Cached once per request so that every row appended by the readers below carries the same
    // catalog.
    m_catalog = m_c.currentCatalog();
}

Result<> FbMetadata::catalogs(const MetaRequest&, MemTable& t)
{
    // A single row, because the connection is attached to one database.
    appendMetaRow(t, {m_catalog});
    return {};
}

Result<> FbMetadata::tables(const MetaRequest& r, MemTable& t)
{
    MemTablePtr found;
    // On older servers a literal 0 stands in, so column 2 exists in either form of the query.
    const QString relationType = firebird3() ? QStringLiteral("COALESCE(r.RDB$RELATION_TYPE, 0)")
                                             : QStringLiteral("0");
    Result<> e = rows(QStringLiteral("SELECT TRIM(r.RDB$RELATION_NAME), "
                                  "CASE WHEN r.RDB$VIEW_BLR IS NOT NULL THEN 1 ELSE 0 END, %1, "
                                  "COALESCE(r.RDB$SYSTEM_FLAG, 0) FROM RDB$RELATIONS r ORDER BY 1")
                       .arg(relationType),
                   {}, &found);
    if (!e.ok())
        return e;
    for (int row = 0; row < found->rowCount(); ++row) {
        const bool system = number(*found, row, 3) != 0;
        // Column 3 is the system flag; system relations are kept only when the request asks for
        // them.
        if (system && !r.withSystem)
            continue;
        const int type = number(*found, row, 2);
        TableKind k = TableKind::Table;
        // A view wins over the relation type. Relation types 4 and 5 become temporary tables, and
        // anything else is a table.
        if (number(*found, row, 1))
            k = TableKind::View;
        else if (type == 4 || type == 5)
            k = TableKind::TempTable;
        if (!wantsTableKind(r, k))
            continue;
        appendMetaRow(t, {m_catalog, QVariant(), text(*found, row, 0), int(k), 0});
    }
    return {};
}

Result<> FbMetadata::tableFields(const MetaRequest& r, MemTable& t)
{
    QString name;
    Result<> e;
    if (!findRelation(r.object, &name, e))
        return e;
    // Without identity columns the query selects 0. Either way the flag lands at column 11, after
    // the name, the position and the nine type columns.
    const QString identity = firebird3() ? QStringLiteral("CASE WHEN x.RDB$IDENTITY_TYPE IS NOT NULL THEN 1 ELSE 0 END")
                                         : QStringLiteral("0");
    MemTablePtr found;
    e = rows(QStringLiteral("SELECT TRIM(x.RDB$FIELD_NAME), x.RDB$FIELD_POSITION, %1, %2 "
                            "FROM RDB$RELATION_FIELDS x JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = x.RDB$FIELD_SOURCE "
                            "WHERE x.RDB$RELATION_NAME = ? ORDER BY x.RDB$FIELD_POSITION")
                 .arg(QLatin1String(kTypeColumns), identity),
             {name}, &found);
    if (!e.ok())
        return e;
    for (int row = 0; row < found->rowCount(); ++row) {
        // The nine type columns start at column 2.
        TypeInfo info = typeOf(*found, row, 2);
        if (number(*found, row, 11))
            info.attributes |= AttrAutoInc;
        // The position is row + 1 rather than RDB$FIELD_POSITION, so it is 1-based and has no
        // gaps.
        appendMetaRow(t, {m_catalog, QVariant(), name, text(*found, row, 0), row + 1, int(info.field.type),
                          info.name, info.attributes, info.precision, info.scale, info.length});
    }
    return {};
}

Result<> FbMetadata::indexes(const MetaRequest& r, MemTable& t)
{
    QString name;
    Result<> e;
    if (!findRelation(r.object, &name, e))
        return e;
    MemTablePtr found;
    // The segment join gives one row per index column, ordered by index name and then segment
    // position. An index without a constraint has null constraint columns.
    e = rows(QStringLiteral(
                 "SELECT TRIM(i.RDB$INDEX_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0), COALESCE(i.RDB$INDEX_TYPE, 0), "
                 "TRIM(c.RDB$CONSTRAINT_NAME), TRIM(c.RDB$CONSTRAINT_TYPE), TRIM(s.RDB$FIELD_NAME), "
                 "s.RDB$FIELD_POSITION FROM RDB$INDICES i "
                 "LEFT JOIN RDB$RELATION_CONSTRAINTS c ON c.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                 "LEFT JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                 "WHERE i.RDB$RELATION_NAME = ? ORDER BY 1, 7"),
             {name}, &found);
    if (!e.ok())
        return e;
    // PrimaryKey and PrimaryKeyFields keep only the primary key. IndexFields and PrimaryKeyFields
    // list columns instead of one row per index.
    const bool pkOnly = r.kind == MetaKind::PrimaryKey || r.kind == MetaKind::PrimaryKeyFields;
    const bool columns = r.kind == MetaKind::IndexFields || r.kind == MetaKind::PrimaryKeyFields;
    QString last;
    for (int row = 0; row < found->rowCount(); ++row) {
        const QString index = text(*found, row, 0);
        const QString constraint = text(*found, row, 3);
        const bool isPk = text(*found, row, 4) == QLatin1String("PRIMARY KEY");
        if (pkOnly && !isPk)
            continue;
        // A primary key is known by its constraint's name, an index by its own.
        const QString shown = isPk && pkOnly ? constraint : index;
        // `subObject` may name either the index or its constraint.
        if (!r.subObject.isEmpty() && r.subObject != index && r.subObject != constraint)
            continue;
        if (!columns) {
            // Rows arrive sorted by index name, so skipping a name equal to the previous one
            // leaves one row per index.
            if (index == last)
                continue;
            last = index;
            const IndexKind k = isPk ? IndexKind::PrimaryKey
                                : number(*found, row, 1) ? IndexKind::Unique
                                                         : IndexKind::NonUnique;
            // The last name is the constraint's when the index backs one, otherwise the index's
            // own.
            appendMetaRow(t, {m_catalog, QVariant(), name, shown, constraint.isEmpty() ? index : constraint, int(k)});
            continue;
        }
        // Column mode: the segment column is null when no segment row joined, as with an
        // expression index.
        if (found->isNull(row, 5))
            continue; // an expression index has no columns
        // Segment positions are 0-based and are reported + 1. An index type of 1 is reported as
        // descending ("D"), and any other as ascending.
        appendMetaRow(t, {m_catalog, QVariant(), name, shown, text(*found, row, 5), number(*found, row, 6) + 1,
                          number(*found, row, 2) == 1 ? QStringLiteral("D") : QStringLiteral("A")});
    }
    return {};
}

Result<> FbMetadata::foreignKeys(const MetaRequest& r, MemTable& t)
{
    QString name;
    Result<> e;
    if (!findRelation(r.object, &name, e))
        return e;
    MemTablePtr found;
    // `rc` is the foreign key, `ref` links it to the referenced unique constraint `pk`, and `fs`
    // holds the key's own index segments. `ps` pairs each of those with the referenced key's
    // segment at the same position; the LEFT JOIN keeps a column whose partner is missing, with a
    // null referenced name.
    e = rows(QStringLiteral(
                 "SELECT TRIM(rc.RDB$CONSTRAINT_NAME), TRIM(pk.RDB$RELATION_NAME), TRIM(ref.RDB$UPDATE_RULE), "
                 "TRIM(ref.RDB$DELETE_RULE), TRIM(fs.RDB$FIELD_NAME), TRIM(ps.RDB$FIELD_NAME), fs.RDB$FIELD_POSITION "
                 "FROM RDB$RELATION_CONSTRAINTS rc "
                 "JOIN RDB$REF_CONSTRAINTS ref ON ref.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME "
                 "JOIN RDB$RELATION_CONSTRAINTS pk ON pk.RDB$CONSTRAINT_NAME = ref.RDB$CONST_NAME_UQ "
                 "JOIN RDB$INDEX_SEGMENTS fs ON fs.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
                 "LEFT JOIN RDB$INDEX_SEGMENTS ps ON ps.RDB$INDEX_NAME = pk.RDB$INDEX_NAME "
                 "AND ps.RDB$FIELD_POSITION = fs.RDB$FIELD_POSITION "
                 "WHERE rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND rc.RDB$RELATION_NAME = ? ORDER BY 1, 7"),
             {name}, &found);
    if (!e.ok())
        return e;
    QString last;
    for (int row = 0; row < found->rowCount(); ++row) {
        const QString key = text(*found, row, 0);
        if (!r.subObject.isEmpty() && r.subObject != key)
            continue;
        // ForeignKeys removes consecutive duplicates, as in indexes(), to give one row per key.
        // The other kind gives one row per column, with 1-based positions.
        if (r.kind == MetaKind::ForeignKeys) {
            if (key == last)
                continue;
            last = key;
            // The delete rule (column 3) is placed before the update rule (column 2) in the
            // appended row.
            appendMetaRow(t, {m_catalog, QVariant(), name, key, m_catalog, QVariant(), text(*found, row, 1),
                              int(cascadeRuleOfWords(text(*found, row, 3))), int(cascadeRuleOfWords(text(*found, row, 2)))});
        } else {
            appendMetaRow(t, {m_catalog, QVariant(), name, key, text(*found, row, 4), text(*found, row, 5),
                              number(*found, row, 6) + 1});
        }
    }
    return {};
}

Result<> FbMetadata::procedures(const MetaRequest& r, MemTable& t)
{
    // The same filter is inserted into both halves of the Firebird 3 union.
    const QString system = r.withSystem ? QStringLiteral("1 = 1") : QStringLiteral("COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    QString sql;
    if (firebird3()) {
        // Procedures carry type 0 and functions type 1. A function's input count leaves out its
        // return argument, and its output count is fixed at 1.
        sql = QStringLiteral(
                  "SELECT TRIM(p.RDB$PACKAGE_NAME), TRIM(p.RDB$PROCEDURE_NAME), 0, "
                  "COALESCE(p.RDB$PROCEDURE_INPUTS, 0), COALESCE(p.RDB$PROCEDURE_OUTPUTS, 0) "
                  "FROM RDB$PROCEDURES p WHERE %1 "
                  "UNION ALL SELECT TRIM(f.RDB$PACKAGE_NAME), TRIM(f.RDB$FUNCTION_NAME), 1, "
                  "(SELECT COUNT(*) FROM RDB$FUNCTION_ARGUMENTS a WHERE a.RDB$FUNCTION_NAME = f.RDB$FUNCTION_NAME "
                  "AND a.RDB$PACKAGE_NAME IS NOT DISTINCT FROM f.RDB$PACKAGE_NAME "
                  "AND a.RDB$ARGUMENT_POSITION <> COALESCE(f.RDB$RETURN_ARGUMENT, 0)), 1 "
                  "FROM RDB$FUNCTIONS f WHERE %1 ORDER BY 1, 2")
                  .arg(system);
    } else {
        // Older servers have no packages and no RDB$FUNCTIONS query; a typed null keeps the
        // package column.
        sql = QStringLiteral("SELECT CAST(NULL AS VARCHAR(1)), TRIM(p.RDB$PROCEDURE_NAME), 0, "
                             "COALESCE(p.RDB$PROCEDURE_INPUTS, 0), COALESCE(p.RDB$PROCEDURE_OUTPUTS, 0) "
                             "FROM RDB$PROCEDURES p WHERE %1 ORDER BY 2")
                  .arg(system);
    }
    MemTablePtr found;
    if (auto e = rows(sql, {}, &found); !e.ok())
        return e;
    for (int row = 0; row < found->rowCount(); ++row) {
        const QString package = text(*found, row, 0);
        const QString proc = text(*found, row, 1);
        // Every routine is fetched and the match happens here, without regard to case. Object
        // "PKG" with an empty subObject keeps every routine of package PKG, while object "proc1"
        // matches a plain routine PROC1.
        if (!r.object.isEmpty()) {
            // A request names a routine, or a package (and a routine of it in subObject).
            const bool byName = package.isEmpty() && proc.compare(r.object, Qt::CaseInsensitive) == 0;
            const bool byPackage = package.compare(r.object, Qt::CaseInsensitive) == 0 &&
                                   (r.subObject.isEmpty() || proc.compare(r.subObject, Qt::CaseInsensitive) == 0);
            if (!byName && !byPackage)
                continue;
        }
        // A routine outside any package gets a null package rather than an empty string.
        appendMetaRow(t, {m_catalog, QVariant(), package.isEmpty() ? QVariant() : QVariant(package), proc, 0,
                          number(*found, row, 2), 0, number(*found, row, 3), number(*found, row, 4)});
    }
    return {};
}

// procedures() resolves the name, with system routines included so they can be found too.
// Arguments are then read for each matching routine, so a package named without a subObject yields
// the arguments of all its routines.
Result<> FbMetadata::procArgs(const MetaRequest& r, MemTable& t)
{
    // Which routine: a plain one named by `object`, or routine `subObject` of package `object`.
    MetaRequest which = r;
    which.kind = MetaKind::Procedures;
    which.withSystem = true;
    MemTablePtr routines = makeMetaTable(MetaKind::Procedures);
    if (auto e = procedures(which, *routines); !e.ok())
        return e;
    if (routines->rowCount() == 0)
        return routineNotFound(r.object);
    const int packCol = routines->fieldIndex(QStringLiteral("PACK_NAME"));
    const int nameCol = routines->fieldIndex(QStringLiteral("PROC_NAME"));
    const int typeCol = routines->fieldIndex(QStringLiteral("PROC_TYPE"));
    for (int i = 0; i < routines->rowCount(); ++i) {
        const QVariant package = routines->value(i, packCol);
        const QString proc = routines->value(i, nameCol).toString();
        const bool function = routines->value(i, typeCol).toInt() == 1;
        // The package condition and its parameter apply only to Firebird 3. A null package matches
        // plain routines through IS NOT DISTINCT FROM.
        const QString packageCond = firebird3() ? QStringLiteral(" AND x.RDB$PACKAGE_NAME IS NOT DISTINCT FROM ?")
                                                : QString();
        QVariantList params{proc};
        if (firebird3())
            params << package;
        MemTablePtr found;
        Result<> e;
        // Both queries give the name, a kind (0 input, 1 output, 2 result), a number, and then the
        // nine type columns from column 3 on.
        if (!function) {
            e = rows(QStringLiteral("SELECT TRIM(x.RDB$PARAMETER_NAME), x.RDB$PARAMETER_TYPE, "
                                    "x.RDB$PARAMETER_NUMBER, %1 FROM RDB$PROCEDURE_PARAMETERS x "
                                    "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = x.RDB$FIELD_SOURCE "
                                    "WHERE x.RDB$PROCEDURE_NAME = ?%2 "
                                    "ORDER BY x.RDB$PARAMETER_TYPE, x.RDB$PARAMETER_NUMBER")
                         .arg(QLatin1String(kTypeColumns), packageCond),
                     params, &found);
        } else {
            // Legacy external functions keep their types in the argument rows themselves.
            e = rows(QStringLiteral(
                         "SELECT TRIM(x.RDB$ARGUMENT_NAME), "
                         "CASE WHEN x.RDB$ARGUMENT_POSITION = COALESCE(fn.RDB$RETURN_ARGUMENT, 0) THEN 2 ELSE 0 END, "
                         "x.RDB$ARGUMENT_POSITION, COALESCE(f.RDB$FIELD_TYPE, x.RDB$FIELD_TYPE), "
                         "COALESCE(f.RDB$FIELD_SUB_TYPE, x.RDB$FIELD_SUB_TYPE, 0), "
                         "COALESCE(f.RDB$FIELD_SCALE, x.RDB$FIELD_SCALE, 0), "
                         "COALESCE(f.RDB$FIELD_PRECISION, x.RDB$FIELD_PRECISION, 0), "
                         "COALESCE(f.RDB$CHARACTER_LENGTH, x.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH, "
                         "x.RDB$FIELD_LENGTH, 0), "
                         "COALESCE(f.RDB$CHARACTER_SET_ID, x.RDB$CHARACTER_SET_ID, 0), "
                         "COALESCE(x.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
                         "CASE WHEN x.RDB$DEFAULT_SOURCE IS NOT NULL THEN 1 ELSE 0 END, 0 "
                         "FROM RDB$FUNCTION_ARGUMENTS x JOIN RDB$FUNCTIONS fn ON fn.RDB$FUNCTION_NAME = "
                         "x.RDB$FUNCTION_NAME AND fn.RDB$PACKAGE_NAME IS NOT DISTINCT FROM x.RDB$PACKAGE_NAME "
                         "LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = x.RDB$FIELD_SOURCE "
                         "WHERE x.RDB$FUNCTION_NAME = ?%1 ORDER BY x.RDB$ARGUMENT_POSITION")
                         .arg(packageCond),
                     params, &found);
        }
        if (!e.ok())
            return e;
        // Non-result parameters are numbered 1, 2, … in query order, and the result gets 0. A
        // procedure with two inputs and one output numbers them 1, 2, 3. A function whose return
        // argument sits at position 0, with arguments at 1 and 2, reports 0, 1, 2.
        int position = 0;
        for (int row = 0; row < found->rowCount(); ++row) {
            const TypeInfo info = typeOf(*found, row, 3);
            const int kind = number(*found, row, 1);
            const ParamDirection d = kind == 0   ? ParamDirection::Input
                                     : kind == 1 ? ParamDirection::Output
                                                 : ParamDirection::Result;
            QString paramName = text(*found, row, 0);
            // An unnamed return argument is listed as "Result".
            if (paramName.isEmpty() && d == ParamDirection::Result)
                paramName = QStringLiteral("Result");
            // Of the attribute bits, only AttrAllowNull is passed on for a parameter.
            appendMetaRow(t, {m_catalog, QVariant(), package, proc, 0, paramName,
                              d == ParamDirection::Result ? 0 : ++position, int(d), int(info.field.type),
                              info.name, info.attributes & AttrAllowNull, info.precision, info.scale,
                              info.length});
        }
    }
    return {};
}

Result<> FbMetadata::generators(const MetaRequest& r, MemTable& t)
{
    MemTablePtr found;
    // System generators are left out unless the request asks for system objects.
    const QString system = r.withSystem ? QStringLiteral("1 = 1") : QStringLiteral("COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    if (Result<> e = rows(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE %1 ORDER BY 1")
                              .arg(system),
                          {}, &found);
        !e.ok())
        return e;
    for (int row = 0; row < found->rowCount(); ++row)
        appendMetaRow(t, {m_catalog, QVariant(), text(*found, row, 0), 0});
    return {};
}

} // namespace db
