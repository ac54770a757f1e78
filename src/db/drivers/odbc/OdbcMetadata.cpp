/*
 * Answers metadata requests on an ODBC connection: catalogs, schemas, tables, columns, keys,
 * indexes, foreign keys, procedures with their parameters, and sequences. Each request runs an
 * ODBC catalog function (or, for sequences, a query chosen by database family) through the
 * connection's catalogRows, which passes every result row as a string list to a callback that
 * filters it and appends rows to the MemTable. Table requests first resolve the table with
 * findTable, which tries the name as given, then lower case, then upper case. Names sent as search
 * patterns are escaped by pattern(), and returned rows are checked again against the exact names,
 * because a pattern can also match other names. statistics calls primaryKey so it can mark the
 * key's index, and procArgs calls procedures to confirm the routine exists before it reads the
 * parameters.
 */
#include "OdbcMetadata.h"

#include <QMap>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>

#include "OdbcConnection.h"
#include "OdbcTypeMap.h"
#include "db/MetaTables.h"

namespace db {

namespace {

// A catalog-function argument: null (not given) or text.
class Arg {
public:
    // A default Arg is not given: ptr() returns nullptr and len() returns 0, so the driver places
    // no restriction on that argument.
    Arg() = default;
    // Only a null QString leaves the argument unset; an empty but non-null text is given with
    // length 0, which is how the listing calls below pass "".
    Arg(const QString& text) : m_text(text), m_given(!text.isNull()) {}
    SQLWCHAR* ptr() const
    {
        // The pointer refers to m_text's own UTF-16 data, so it is valid only while this Arg lives
        // unchanged. The const_cast is there because the ODBC W functions take non-const pointers.
        return m_given ? reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(
                             reinterpret_cast<const char16_t*>(m_text.utf16())))
                       : nullptr;
    }
    // The length is counted in UTF-16 code units, which is what the W catalog functions expect.
    SQLSMALLINT len() const { return m_given ? SQLSMALLINT(m_text.size()) : 0; }

private:
    QString m_text;
    bool m_given = false;
};

// Turns an empty name into a null one, so Arg passes a null argument (any value) instead of an
// empty string that matches nothing. Example: an empty catalog in the request searches every
// catalog.
QString orNull(const QString& s)
{
    return s.isEmpty() ? QString() : s;
}

// This is an exact, case-sensitive comparison. It rechecks rows returned by pattern searches,
// where an unescaped "_" or "%" can match other names.
bool same(const QString& a, const QString& b)
{
    return a == b;
}

// Reads the numeric UPDATE_RULE or DELETE_RULE text of an SQLForeignKeys row. Codes not listed
// here, including SQL_NO_ACTION, become None.
CascadeRule ruleOf(const QString& code)
{
    switch (code.toInt()) {
    case SQL_CASCADE:
        return CascadeRule::Cascade;
    case SQL_RESTRICT:
        return CascadeRule::Restrict;
    case SQL_SET_NULL:
        return CascadeRule::SetNull;
    case SQL_SET_DEFAULT:
        return CascadeRule::SetDefault;
    default:
        return CascadeRule::None; // SQL_NO_ACTION
    }
}

// Maps the COLUMN_TYPE of an SQLProcedureColumns row. Result-set columns count as outputs, and any
// other code, such as SQL_PARAM_TYPE_UNKNOWN, becomes Unknown.
ParamDirection directionOf(int columnType)
{
    switch (columnType) {
    case SQL_PARAM_INPUT:
        return ParamDirection::Input;
    case SQL_PARAM_INPUT_OUTPUT:
        return ParamDirection::InputOutput;
    case SQL_PARAM_OUTPUT:
    case SQL_RESULT_COL:
        return ParamDirection::Output;
    case SQL_RETURN_VALUE:
        return ParamDirection::Result;
    default:
        return ParamDirection::Unknown;
    }
}

// SQL Server numbers procedures ("name;1").
QString procedureName(const QString& name)
{
    // Cuts at the last ';', but only after the first character. So "orders;1" becomes "orders",
    // and a name starting with ';' stays whole.
    const qsizetype semi = name.lastIndexOf(QLatin1Char(';'));
    return semi > 0 ? name.left(semi) : name;
}

// A type name with its sizes, as drivers of kinds with declared types report it
// ("NUMERIC(10,2)"): the sizes written there win over the driver's numbers (the SQLite driver
// gets those wrong), and the name loses them, so that sizes are not shown twice.
void declaredSize(QString* typeName, qint64* size, int* digits)
{
    // The pattern is static so it is compiled once. Example: "NUMERIC(10,2)" gives "NUMERIC" with
    // size 10 and digits 2. "VARCHAR(20)" gives digits 0, because the third capture is empty.
    // "DOUBLE PRECISION" does not match and leaves all three values as they were.
    static const QRegularExpression sized(
        QStringLiteral("^\\s*([^()]*?)\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)\\s*$"));
    const QRegularExpressionMatch m = sized.match(*typeName);
    if (!m.hasMatch())
        return;
    *typeName = m.captured(1);
    *size = m.captured(2).toLongLong();
    *digits = m.captured(3).toInt();
}

bool isSystemSchema(const QString& schema)
{
    // The comparison ignores case. The prefix test also covers names that continue "pg_toast",
    // such as temporary toast schemas.
    const QString s = schema.toLower();
    return s == QLatin1String("information_schema") || s == QLatin1String("pg_catalog") ||
           s.startsWith(QLatin1String("pg_toast")) || s == QLatin1String("sys");
}

} // namespace

// Keeps a reference to the connection, so the connection must outlive this reader.
OdbcMetadata::OdbcMetadata(OdbcConnection& connection) : MetadataReader(connection), m_c(connection) {}

QStringList OdbcMetadata::spellings(const QString& name) const
{
    // Example: "Orders" gives Orders, orders, ORDERS, while "abc" gives only abc and ABC, because
    // duplicates are dropped. The order is the order in which callers try the spellings.
    QStringList out{name};
    if (!out.contains(name.toLower()))
        out << name.toLower();
    if (!out.contains(name.toUpper()))
        out << name.toUpper();
    return out;
}

QString OdbcMetadata::pattern(const QString& name) const
{
    // With an escape of "\", "MY_TAB" becomes "MY\_TAB". When the driver reports no escape, the
    // name goes out unchanged and its wildcards stay active, so callers compare the results
    // exactly.
    const QString escape = m_c.searchPatternEscape();
    if (escape.isEmpty())
        return name;
    QString out;
    for (const QChar ch : name) {
        // The escape text itself is escaped too, so that a name containing it is matched
        // literally.
        if (ch == QLatin1Char('_') || ch == QLatin1Char('%') || QString(ch) == escape)
            out += escape;
        out += ch;
    }
    return out;
}

// In ODBC, SQL_ALL_CATALOGS with empty schema and table names asks SQLTables for the list of
// catalogs; repeated names are skipped.
Result<> OdbcMetadata::catalogs(const MetaRequest&, MemTable& t)
{
    QStringList names;
    const Arg all(QStringLiteral(SQL_ALL_CATALOGS)), empty(QStringLiteral(""));
    const Result<> e = m_c.catalogRows(
        [&](void* stmt) {
            return SQLTablesW(stmt, all.ptr(), all.len(), empty.ptr(), empty.len(), empty.ptr(),
                              empty.len(), empty.ptr(), empty.len());
        },
        [&](const QStringList& row) {
            if (!row.value(0).isEmpty() && !names.contains(row.value(0)))
                names << row.value(0);
        });
    // Only a cancellation is passed on. Any other failure leaves names empty and falls through to
    // the current-catalog fallback below.
    if (!e.ok() && e.error().layerCode == Error::Cancelled)
        return e;
    // A driver without catalogs (or without the listing) still has the database it is on.
    if (names.isEmpty() && !m_c.currentCatalog().isEmpty())
        names << m_c.currentCatalog();
    for (const QString& n : names)
        appendMetaRow(t, {n});
    return {};
}

// SQL_ALL_SCHEMAS with an empty catalog and table asks SQLTables for schemas. A row without a
// catalog is given the requested catalog, or the current one when none was requested.
Result<> OdbcMetadata::schemas(const MetaRequest& r, MemTable& t)
{
    const Arg all(QStringLiteral(SQL_ALL_SCHEMAS)), empty(QStringLiteral(""));
    QStringList seen;
    const QString catalog = r.catalog.isEmpty() ? m_c.currentCatalog() : r.catalog;
    return m_c.catalogRows(
        [&](void* stmt) {
            return SQLTablesW(stmt, empty.ptr(), empty.len(), all.ptr(), all.len(), empty.ptr(),
                              empty.len(), empty.ptr(), empty.len());
        },
        [&](const QStringList& row) {
            const QString schema = row.value(1);
            if (schema.isEmpty() || seen.contains(schema))
                return;
            if (!r.schema.isEmpty() && schema != r.schema)
                return;
            // System schemas are hidden unless withSystem is set or a schema was named explicitly.
            if (!r.withSystem && r.schema.isEmpty() && isSystemSchema(schema))
                return;
            seen << schema;
            appendMetaRow(t, {row.value(0).isEmpty() ? catalog : row.value(0), schema});
        });
}

Result<> OdbcMetadata::tables(const MetaRequest& r, MemTable& t)
{
    // Builds the comma-joined TABLE_TYPE list that SQLTables takes from the request flags. If no
    // flag is set, nothing is listed and no driver call is made.
    QStringList types;
    if (r.withTables)
        types << QStringLiteral("TABLE");
    if (r.withViews)
        types << QStringLiteral("VIEW");
    if (r.withSystem)
        types << QStringLiteral("SYSTEM TABLE");
    if (r.withTemp)
        types << QStringLiteral("GLOBAL TEMPORARY");
    if (r.withLocal)
        types << QStringLiteral("LOCAL TEMPORARY");
    if (r.withSynonyms)
        types << QStringLiteral("SYNONYM") << QStringLiteral("ALIAS");
    if (types.isEmpty())
        return {};
    // The table pattern "%" lists every table in the schema. The schema is escaped so that an "_"
    // in it matches only itself.
    const Arg catalog(orNull(r.catalog)), schema(r.schema.isEmpty() ? QString() : pattern(r.schema)),
        table(QStringLiteral("%")), typeList(types.join(QLatin1Char(',')));
    return m_c.catalogRows(
        [&](void* stmt) {
            return SQLTablesW(stmt, catalog.ptr(), catalog.len(), schema.ptr(), schema.len(),
                              table.ptr(), table.len(), typeList.ptr(), typeList.len());
        },
        [&](const QStringList& row) {
            // The schema is checked exactly again, because the driver may not have honoured the
            // escape.
            if (!r.schema.isEmpty() && !same(row.value(1), r.schema))
                return;
            // The type is upper-cased before it is compared. Both TABLE and BASE TABLE count as
            // plain tables.
            const QString type = row.value(3).toUpper();
            TableKind k = TableKind::Table;
            if (type == QLatin1String("VIEW"))
                k = TableKind::View;
            else if (type == QLatin1String("SYNONYM") || type == QLatin1String("ALIAS"))
                k = TableKind::Synonym;
            else if (type == QLatin1String("GLOBAL TEMPORARY"))
                k = TableKind::TempTable;
            else if (type == QLatin1String("LOCAL TEMPORARY"))
                k = TableKind::LocalTable;
            else if (type == QLatin1String("SYSTEM TABLE") ? !r.withSystem
                                                            : type != QLatin1String("TABLE") &&
                                                                  type != QLatin1String("BASE TABLE"))
                return; // a kind that was not asked for (drivers may list system tables anyway)
            appendMetaRow(t, {row.value(0), row.value(1), row.value(2), int(k), 0});
        });
}

// Resolves r.object to the exact catalog, schema and name the driver reports. Spellings are tried
// in order, and the first row whose name equals the spelling (and whose schema matches, when one
// was given) wins. A failed catalog call ends the search at once with e set. If no spelling
// matches, e is objectNotFound and the function returns false.
bool OdbcMetadata::findTable(const MetaRequest& r, QString* catalog, QString* schema, QString* name,
                             Result<>& e)
{
    // The type list covers every kind that tables() knows, so views, temporary tables and synonyms
    // resolve too.
    const Arg cat(orNull(r.catalog)), sch(r.schema.isEmpty() ? QString() : pattern(r.schema)),
        types(QStringLiteral("TABLE,VIEW,SYSTEM TABLE,GLOBAL TEMPORARY,LOCAL TEMPORARY,SYNONYM,ALIAS"));
    for (const QString& spelling : spellings(r.object)) {
        const Arg table(pattern(spelling));
        bool found = false;
        e = m_c.catalogRows(
            [&](void* stmt) {
                return SQLTablesW(stmt, cat.ptr(), cat.len(), sch.ptr(), sch.len(), table.ptr(),
                                  table.len(), types.ptr(), types.len());
            },
            [&](const QStringList& row) {
                // Checking found first keeps the first match, so later rows cannot overwrite it.
                if (found || !same(row.value(2), spelling))
                    return;
                if (!r.schema.isEmpty() && !same(row.value(1), r.schema))
                    return;
                found = true;
                *catalog = row.value(0);
                *schema = row.value(1);
                *name = row.value(2);
            });
        if (!e.ok())
            return false;
        if (found)
            return true;
    }
    e = objectNotFound(r.object);
    return false;
}

// Columns of the SQLColumns result, counted from 0: 4 DATA_TYPE, 5 TYPE_NAME, 6 COLUMN_SIZE, 8
// DECIMAL_DIGITS, 10 NULLABLE, 12 COLUMN_DEF and 16 ORDINAL_POSITION.
Result<> OdbcMetadata::tableFields(const MetaRequest& r, MemTable& t)
{
    QString catalog, schema, name;
    Result<> e;
    if (!findTable(r, &catalog, &schema, &name, e))
        return e;
    const Arg cat(orNull(catalog)), sch(schema.isEmpty() ? QString() : pattern(schema)),
        table(pattern(name)), column(QStringLiteral("%"));
    int position = 0;
    return m_c.catalogRows(
        [&](void* stmt) {
            return SQLColumnsW(stmt, cat.ptr(), cat.len(), sch.ptr(), sch.len(), table.ptr(),
                               table.len(), column.ptr(), column.len());
        },
        [&](const QStringList& row) {
            // Pattern searches can return other tables and schemas, so the name and schema are
            // compared exactly.
            if (!same(row.value(2), name) || (!schema.isEmpty() && !same(row.value(1), schema)))
                return;
            const int sqlType = row.value(4).toInt();
            QString typeName = row.value(5);
            qint64 columnSize = row.value(6).toLongLong();
            int digits = row.value(8).toInt();
            // A declared size in the type name replaces the driver's COLUMN_SIZE and
            // DECIMAL_DIGITS and is removed from typeName.
            declaredSize(&typeName, &columnSize, &digits);
            FieldDef f;
            // A negative column size is clamped to 0 before the conversion to unsigned, so it
            // cannot wrap to a huge value.
            OdbcTypeMap::describe(sqlType, quint64(std::max<qint64>(columnSize, 0)), digits, false,
                                  typeName, f);
            int attrs = AttrSearchable;
            // Anything but SQL_NO_NULLS, including SQL_NULLABLE_UNKNOWN, counts as allowing nulls.
            if (row.value(10).toInt() != SQL_NO_NULLS)
                attrs |= AttrAllowNull;
            const QString def = row.value(12);
            if (!def.isNull())
                attrs |= AttrDefault;
            const QString lowerType = typeName.toLower();
            // A column is flagged auto-increment when its type name contains identity, serial or
            // auto_increment, when its default starts with "nextval(", or when column 22 reads YES
            // in any case.
            if (lowerType.contains(QLatin1String("identity")) || lowerType.contains(QLatin1String("serial")) ||
                lowerType.contains(QLatin1String("auto_increment")) || def.startsWith(QLatin1String("nextval(")) ||
                row.value(22).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0)
                attrs |= AttrAutoInc;
            if (storageKindOf(f.type) == StorageKind::Bytes || f.type == FieldType::WideMemo)
                attrs |= AttrBlobData;
            if (f.type == FieldType::FixedWideChar)
                attrs |= AttrFixedLen;
            int precision = 0, scale = 0, length = 0;
            // Decimal columns report precision and scale from the adjusted size and digits, and
            // sized types report their length from f.size. All other types leave all three at 0.
            if (f.type == FieldType::FMTBcd) {
                precision = int(columnSize);
                scale = digits;
            } else if (isSizedType(f.type) || f.type == FieldType::FixedWideChar) {
                length = f.size;
            }
            const int ordinal = row.value(16).toInt();
            // A positive ORDINAL_POSITION is used as given. Otherwise the column takes the next
            // number: with a driver that reports 0 throughout, the columns become 1, 2, 3.
            position = ordinal > 0 ? ordinal : position + 1;
            appendMetaRow(t, {row.value(0), row.value(1), row.value(2), row.value(3), position,
                              int(f.type), typeName, attrs, precision, scale, length});
        });
}

Result<> OdbcMetadata::primaryKey(const MetaRequest& r, MemTable& t)
{
    QString catalog, schema, name;
    Result<> e;
    if (!findTable(r, &catalog, &schema, &name, e))
        return e;
    // SQLPrimaryKeys takes ordinary names, not patterns, so the resolved names are passed
    // unescaped. Result columns counted from 0: 3 COLUMN_NAME, 4 KEY_SEQ, 5 PK_NAME.
    const Arg cat(orNull(catalog)), sch(orNull(schema)), table(name);
    struct Column {
        int seq;
        QString name;
    };
    QString keyName;
    QList<Column> columns;
    e = m_c.catalogRows(
        [&](void* stmt) {
            return SQLPrimaryKeysW(stmt, cat.ptr(), cat.len(), sch.ptr(), sch.len(), table.ptr(),
                                   table.len());
        },
        [&](const QStringList& row) {
            if (!same(row.value(2), name))
                return;
            // The first non-empty PK_NAME is used as the key's name.
            if (keyName.isEmpty())
                keyName = row.value(5);
            columns << Column{row.value(4).toInt(), row.value(3)};
        });
    // When the catalog call succeeds but the table has no key, this returns success with no rows.
    if (!e.ok() || columns.isEmpty())
        return e;
    // Example: table "orders" without a reported key name gives "PK_orders".
    if (keyName.isEmpty())
        keyName = QStringLiteral("PK_") + name; // drivers of kinds without key names
    if (!r.subObject.isEmpty() && r.subObject != keyName)
        return {};
    if (r.kind == MetaKind::PrimaryKey) {
        appendMetaRow(t, {catalog, schema, name, keyName, keyName, int(IndexKind::PrimaryKey)});
        return {};
    }
    // Columns are sorted by KEY_SEQ. A column with a sequence of 0 or less is numbered by the
    // running counter instead.
    std::sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.seq < b.seq; });
    int position = 0;
    for (const Column& c : columns)
        appendMetaRow(t, {catalog, schema, name, keyName, c.name, c.seq > 0 ? c.seq : ++position,
                          QStringLiteral("A")});
    return {};
}

Result<> OdbcMetadata::indexes(const MetaRequest& r, MemTable& t)
{
    // Both primary-key kinds are answered from SQLPrimaryKeys, and every other kind from
    // SQLStatistics.
    const bool primary = r.kind == MetaKind::PrimaryKey || r.kind == MetaKind::PrimaryKeyFields;
    return primary ? primaryKey(r, t) : statistics(r, t);
}

Result<> OdbcMetadata::statistics(const MetaRequest& r, MemTable& t)
{
    QString catalog, schema, name;
    Result<> e;
    if (!findTable(r, &catalog, &schema, &name, e))
        return e;
    // The primary key's name and columns tell its index apart.
    MetaRequest pkRequest = r;
    // The key's columns are needed to recognise its index. Any failure is ignored and leaves
    // pkName empty.
    pkRequest.kind = MetaKind::PrimaryKeyFields;
    pkRequest.subObject.clear();
    MemTablePtr pk = makeMetaTable(MetaKind::PrimaryKeyFields);
    (void)primaryKey(pkRequest, *pk); // without a readable key, no index is marked as the key
    QString pkName;
    QStringList pkColumns;
    // Every row carries the same key name, so the last row's INDEX_NAME serves as the key's name.
    for (int row = 0; row < pk->rowCount(); ++row) {
        pkName = pk->value(row, pk->fieldIndex(QStringLiteral("INDEX_NAME"))).toString();
        pkColumns << pk->value(row, pk->fieldIndex(QStringLiteral("COLUMN_NAME"))).toString();
    }

    struct Index {
        bool unique = false;
        QList<QPair<int, QPair<QString, QString>>> columns; // position, (name, A/D)
    };
    QList<QString> order;
    QMap<QString, Index> found;
    const Arg cat(orNull(catalog)), sch(orNull(schema)), table(name);
    e = m_c.catalogRows(
        [&](void* stmt) {
            // SQL_INDEX_ALL lists unique and non-unique indexes. SQL_QUICK lets the driver skip
            // table statistics it would have to compute.
            return SQLStatisticsW(stmt, cat.ptr(), cat.len(), sch.ptr(), sch.len(), table.ptr(),
                                  table.len(), SQL_INDEX_ALL, SQL_QUICK);
        },
        [&](const QStringList& row) {
            // CAT, SCHEM, TABLE, NON_UNIQUE, QUALIFIER, INDEX_NAME, TYPE, POSITION, COLUMN, A/D
            if (row.value(6).toInt() == SQL_TABLE_STAT || row.value(5).isEmpty() || !same(row.value(2), name))
                return;
            const QString index = row.value(5);
            // The QMap sorts by name, so order keeps the indexes in the order the driver listed
            // them.
            if (!found.contains(index))
                order << index;
            Index& ix = found[index];
            // NON_UNIQUE equal to SQL_FALSE means the index is unique. Every row of an index sets
            // the flag again.
            ix.unique = row.value(3).toInt() == SQL_FALSE;
            // Any ASC_OR_DESC value other than "D", including an empty one, is recorded as
            // ascending.
            ix.columns << qMakePair(row.value(7).toInt(),
                                    qMakePair(row.value(8), row.value(9) == QLatin1String("D")
                                                                ? QStringLiteral("D")
                                                                : QStringLiteral("A")));
        });
    if (!e.ok())
        return e;
    bool pkListed = false;
    for (const QString& index : order) {
        Index& ix = found[index];
        // The pairs sort by ORDINAL_POSITION first, so names follows the index's column order.
        std::sort(ix.columns.begin(), ix.columns.end());
        QStringList names;
        for (const auto& c : ix.columns)
            names << c.second.first;
        // An index is taken for the key when it has the key's name, or when it is unique and has
        // exactly the key's columns in the same order. Example: a unique index on (id) matches a
        // key on (id) even under another name.
        const bool isPk = !pkName.isEmpty() && (index == pkName || (ix.unique && names == pkColumns));
        pkListed = pkListed || isPk;
        const IndexKind kind = isPk ? IndexKind::PrimaryKey : ix.unique ? IndexKind::Unique : IndexKind::NonUnique;
        // The subObject filter comes after pkListed is updated, so the key's index counts as
        // listed even when another index was asked for.
        if (!r.subObject.isEmpty() && r.subObject != index)
            continue;
        const QString constraint = isPk ? pkName : index;
        if (r.kind == MetaKind::Indexes) {
            appendMetaRow(t, {catalog, schema, name, index, constraint, int(kind)});
            continue;
        }
        for (const auto& c : ix.columns)
            appendMetaRow(t, {catalog, schema, name, index, c.second.first, c.first, c.second.second});
    }
    // A primary key without an index of its own (an SQLite rowid key).
    if (!pkListed && !pkName.isEmpty() && (r.subObject.isEmpty() || r.subObject == pkName)) {
        if (r.kind == MetaKind::Indexes) {
            appendMetaRow(t, {catalog, schema, name, pkName, pkName, int(IndexKind::PrimaryKey)});
        } else {
            for (int i = 0; i < pkColumns.size(); ++i)
                appendMetaRow(t, {catalog, schema, name, pkName, pkColumns[i], i + 1, QStringLiteral("A")});
        }
    }
    return {};
}

Result<> OdbcMetadata::foreignKeys(const MetaRequest& r, MemTable& t)
{
    QString catalog, schema, name;
    Result<> e;
    if (!findTable(r, &catalog, &schema, &name, e))
        return e;
    // SQLForeignKeys with null primary-key arguments and the table as the foreign-key table lists
    // the keys this table holds. A length of 0 goes with each null argument.
    const Arg none, cat(orNull(catalog)), sch(orNull(schema)), table(name);
    struct Key {
        QString pkCatalog, pkSchema, pkTable;
        CascadeRule onDelete = CascadeRule::None, onUpdate = CascadeRule::None;
        QList<QPair<int, QPair<QString, QString>>> columns; // position, (column, referenced column)
    };
    QList<QString> order;
    QMap<QString, Key> keys;
    e = m_c.catalogRows(
        [&](void* stmt) {
            return SQLForeignKeysW(stmt, none.ptr(), 0, none.ptr(), 0, none.ptr(), 0, cat.ptr(), cat.len(),
                                   sch.ptr(), sch.len(), table.ptr(), table.len());
        },
        [&](const QStringList& row) {
            // Result columns counted from 0: 0–2 referenced catalog, schema and table, 3
            // referenced column, 6 this table, 7 its column, 8 KEY_SEQ, 9 UPDATE_RULE, 10
            // DELETE_RULE, 11 FK_NAME.
            if (!same(row.value(6), name))
                return;
            // Kinds without key names: one key per referenced table.
            const QString keyName = row.value(11).isEmpty()
                                        ? QStringLiteral("FK_%1_%2").arg(name, row.value(2))
                                        : row.value(11);
            if (!keys.contains(keyName))
                order << keyName;
            Key& k = keys[keyName];
            // The referenced table and the rules are written again for each column row of the key.
            // The key keeps the values of its last row.
            k.pkCatalog = row.value(0);
            k.pkSchema = row.value(1);
            k.pkTable = row.value(2);
            k.onUpdate = ruleOf(row.value(9));
            k.onDelete = ruleOf(row.value(10));
            k.columns << qMakePair(row.value(8).toInt(), qMakePair(row.value(7), row.value(3)));
        });
    if (!e.ok())
        return e;
    for (const QString& keyName : order) {
        if (!r.subObject.isEmpty() && r.subObject != keyName)
            continue;
        Key& k = keys[keyName];
        if (r.kind == MetaKind::ForeignKeys) {
            appendMetaRow(t, {catalog, schema, name, keyName, k.pkCatalog, k.pkSchema, k.pkTable,
                              int(k.onDelete), int(k.onUpdate)});
            continue;
        }
        // Columns are sorted by KEY_SEQ, so the rows list them in key order.
        std::sort(k.columns.begin(), k.columns.end());
        for (const auto& c : k.columns)
            appendMetaRow(t, {catalog, schema, name, keyName, c.second.first, c.second.second, c.first});
    }
    return {};
}

Result<> OdbcMetadata::procedures(const MetaRequest& r, MemTable& t)
{
    // An empty object name lists every routine through the pattern "%".
    const Arg cat(orNull(r.catalog)), sch(r.schema.isEmpty() ? QString() : pattern(r.schema)),
        proc(r.object.isEmpty() ? QStringLiteral("%") : pattern(r.object));
    return m_c.catalogRows(
        [&](void* stmt) {
            return SQLProceduresW(stmt, cat.ptr(), cat.len(), sch.ptr(), sch.len(), proc.ptr(), proc.len());
        },
        [&](const QStringList& row) {
            // The ";n" suffix is dropped, so the comparison with r.object and the reported name
            // both use the bare name.
            const QString procName = procedureName(row.value(2));
            if (!r.object.isEmpty() && procName != r.object)
                return;
            if (!r.schema.isEmpty() && !same(row.value(1), r.schema))
                return;
            if (!r.withSystem && r.schema.isEmpty() && isSystemSchema(row.value(1)))
                return;
            // Functions are type 1. Procedures and SQL_PT_UNKNOWN are type 0.
            const int type = row.value(7).toInt() == SQL_PT_FUNCTION ? 1 : 0;
            // NUM_INPUT_PARAMS and NUM_OUTPUT_PARAMS become null when the driver leaves them
            // empty.
            appendMetaRow(t, {row.value(0), row.value(1), QVariant(), procName, 0, type, 0,
                              row.value(3).isEmpty() ? QVariant() : QVariant(row.value(3).toInt()),
                              row.value(4).isEmpty() ? QVariant() : QVariant(row.value(4).toInt())});
        });
}

Result<> OdbcMetadata::procArgs(const MetaRequest& r, MemTable& t)
{
    // No column pattern: null means every column (psqlODBC finds none for "%").
    const Arg cat(orNull(r.catalog)), sch(r.schema.isEmpty() ? QString() : pattern(r.schema)), column;
    // The first spelling that procedures() finds is the one whose parameters are read, and its
    // result is returned. An error while listing routines ends the search. If no spelling is
    // found, the result is routineNotFound.
    for (const QString& spelling : spellings(r.object)) {
        // The routine exists when SQLProcedures lists it (it may have no parameters at all).
        MetaRequest p = r;
        p.kind = MetaKind::Procedures;
        p.object = spelling;
        MemTablePtr found = makeMetaTable(MetaKind::Procedures);
        if (auto e = procedures(p, *found); !e.ok())
            return e;
        if (found->rowCount() == 0)
            continue;
        const Arg proc(pattern(spelling));
        int position = 0;
        return m_c.catalogRows(
            [&](void* stmt) {
                return SQLProcedureColumnsW(stmt, cat.ptr(), cat.len(), sch.ptr(), sch.len(), proc.ptr(),
                                            proc.len(), column.ptr(), column.len());
            },
            [&](const QStringList& row) {
                // Columns counted from 0: 3 COLUMN_NAME, 4 COLUMN_TYPE, 5 DATA_TYPE, 6 TYPE_NAME,
                // 7 COLUMN_SIZE, 9 DECIMAL_DIGITS, 11 NULLABLE, 17 ORDINAL_POSITION.
                if (procedureName(row.value(2)) != spelling)
                    return;
                if (!r.schema.isEmpty() && !same(row.value(1), r.schema))
                    return;
                FieldDef f;
                int digits = row.value(9).toInt();
                qint64 size = row.value(7).toLongLong();
                QString typeName = row.value(6);
                declaredSize(&typeName, &size, &digits);
                OdbcTypeMap::describe(row.value(5).toInt(), quint64(std::max<qint64>(size, 0)), digits, false,
                                      typeName, f);
                int precision = 0, scale = 0, length = 0;
                if (f.type == FieldType::FMTBcd) {
                    precision = int(size);
                    scale = digits;
                } else if (isSizedType(f.type) || f.type == FieldType::FixedWideChar) {
                    length = f.size;
                }
                const int ordinal = row.value(17).toInt();
                // Ordinal 3 stays 3, and an empty ordinal gives 0. A reported 0 or less takes the
                // next number, for example 1 on the first row.
                position = ordinal > 0 || row.value(17).isEmpty() ? ordinal : position + 1;
                const int attrs = row.value(11).toInt() != SQL_NO_NULLS ? int(AttrAllowNull) : 0;
                appendMetaRow(t, {row.value(0), row.value(1), QVariant(), spelling, 0, row.value(3), position,
                                  int(directionOf(row.value(4).toInt())), int(f.type), typeName, attrs,
                                  precision, scale, length});
            });
    }
    return routineNotFound(r.object);
}

Result<> OdbcMetadata::generators(const MetaRequest& r, MemTable& t)
{
    QString sql;
    // ODBC has no catalog function for sequences, so each known family gets its own query that
    // returns schema and name.
    switch (m_c.family()) {
    case OdbcFamily::PostgreSQL:
        sql = QStringLiteral("SELECT sequence_schema, sequence_name FROM information_schema.sequences "
                             "ORDER BY 1, 2");
        break;
    case OdbcFamily::SqlServer:
        sql = QStringLiteral("SELECT SCHEMA_NAME(schema_id), name FROM sys.sequences ORDER BY 1, 2");
        break;
    case OdbcFamily::Oracle:
        sql = QStringLiteral("SELECT SEQUENCE_OWNER, SEQUENCE_NAME FROM ALL_SEQUENCES ORDER BY 1, 2");
        break;
    case OdbcFamily::Db2:
        sql = QStringLiteral("SELECT RTRIM(SEQSCHEMA), SEQNAME FROM SYSCAT.SEQUENCES WHERE SEQTYPE = 'S' "
                             "ORDER BY 1, 2");
        break;
    case OdbcFamily::Informix:
        sql = QStringLiteral("SELECT TRIM(owner), tabname FROM systables WHERE tabtype = 'Q' ORDER BY 1, 2");
        break;
    case OdbcFamily::MySql:
        sql = QStringLiteral("SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.TABLES "
                             "WHERE TABLE_TYPE = 'SEQUENCE' ORDER BY 1, 2");
        break;
    case OdbcFamily::Firebird:
        sql = QStringLiteral("SELECT CAST(NULL AS VARCHAR(1)), TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                             "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 2");
        break;
    default:
        return {}; // the kind has no sequences, or no known way to list them
    }
    const QString catalog = r.catalog.isEmpty() ? m_c.currentCatalog() : r.catalog;
    // For MySQL the first column is the database itself. It must equal the requested or current
    // catalog, and the schema is left empty.
    const bool schemaIsCatalog = m_c.family() == OdbcFamily::MySql;
    return m_c.catalogRows(
        [&](void* stmt) {
            // The statement text is passed with its length in UTF-16 code units. sql outlives the
            // call because catalogRows runs inside this function.
            return SQLExecDirectW(stmt,
                                  reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(
                                      reinterpret_cast<const char16_t*>(sql.utf16()))),
                                  SQLINTEGER(sql.size()));
        },
        [&](const QStringList& row) {
            if (schemaIsCatalog) {
                if (row.value(0) != catalog)
                    return;
                appendMetaRow(t, {catalog, QString(), row.value(1), 0});
                return;
            }
            if (!r.schema.isEmpty() && row.value(0) != r.schema)
                return;
            // Without withSystem or a named schema, sequences in system schemas are skipped, as in
            // schemas().
            if (!r.withSystem && r.schema.isEmpty() && isSystemSchema(row.value(0)))
                return;
            appendMetaRow(t, {catalog, row.value(0), row.value(1), 0});
        });
}

} // namespace db
