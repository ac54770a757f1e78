/*
 * Builds the result tables for metadata requests and names the kind enums for display. columnsOf
 * picks the column list for a MetaKind, makeMetaTable wraps it in a new empty shared MemTable, and
 * appendMetaRow adds one record whose first column, RECNO, it fills itself. Callers create a table
 * for one kind first, then append rows whose values follow the columns after RECNO in order. The
 * four name functions turn an enum value into its word, or an empty string for a value outside the
 * enum.
 */
#include "MetaTables.h"

namespace db {

namespace {
// Every text column of a metadata table is a read-only WideString sized 128.
FieldDef nameField(const char* name)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = FieldType::WideString;
    f.size = 128;
    f.readOnly = true;
    return f;
}

// Integer columns are read-only and get no size.
FieldDef intField(const char* name)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = FieldType::Integer;
    f.readOnly = true;
    return f;
}

// Every kind starts with RECNO and CATALOG_NAME, so Catalogs needs nothing more. Each case appends
// the rest in the order the header lists them. Indexes and PrimaryKey share one layout, and so do
// IndexFields and PrimaryKeyFields.
FieldDefs columnsOf(MetaKind kind)
{
    FieldDefs f{intField("RECNO"), nameField("CATALOG_NAME")};
    switch (kind) {
    case MetaKind::Catalogs:
        break;
    case MetaKind::Schemas:
        f << nameField("SCHEMA_NAME");
        break;
    case MetaKind::Tables:
        f << nameField("SCHEMA_NAME") << nameField("TABLE_NAME") << intField("TABLE_TYPE")
          << intField("TABLE_SCOPE");
        break;
    case MetaKind::TableFields:
        f << nameField("SCHEMA_NAME") << nameField("TABLE_NAME") << nameField("COLUMN_NAME")
          << intField("COLUMN_POSITION") << intField("COLUMN_DATATYPE")
          << nameField("COLUMN_TYPENAME") << intField("COLUMN_ATTRIBUTES")
          << intField("COLUMN_PRECISION") << intField("COLUMN_SCALE")
          << intField("COLUMN_LENGTH");
        break;
    case MetaKind::Indexes:
    case MetaKind::PrimaryKey:
        f << nameField("SCHEMA_NAME") << nameField("TABLE_NAME") << nameField("INDEX_NAME")
          << nameField("CONSTRAINT_NAME") << intField("INDEX_TYPE");
        break;
    case MetaKind::IndexFields:
    case MetaKind::PrimaryKeyFields:
        f << nameField("SCHEMA_NAME") << nameField("TABLE_NAME") << nameField("INDEX_NAME")
          << nameField("COLUMN_NAME") << intField("COLUMN_POSITION") << nameField("SORT_ORDER");
        break;
    case MetaKind::ForeignKeys:
        f << nameField("SCHEMA_NAME") << nameField("TABLE_NAME") << nameField("FKEY_NAME")
          << nameField("PKEY_CATALOG_NAME") << nameField("PKEY_SCHEMA_NAME")
          << nameField("PKEY_TABLE_NAME") << intField("DELETE_RULE") << intField("UPDATE_RULE");
        break;
    case MetaKind::ForeignKeyFields:
        f << nameField("SCHEMA_NAME") << nameField("TABLE_NAME") << nameField("FKEY_NAME")
          << nameField("COLUMN_NAME") << nameField("PKEY_COLUMN_NAME")
          << intField("COLUMN_POSITION");
        break;
    case MetaKind::Procedures:
        f << nameField("SCHEMA_NAME") << nameField("PACK_NAME") << nameField("PROC_NAME")
          << intField("OVERLOAD") << intField("PROC_TYPE") << intField("PROC_SCOPE")
          << intField("IN_PARAMS") << intField("OUT_PARAMS");
        break;
    case MetaKind::ProcArgs:
        f << nameField("SCHEMA_NAME") << nameField("PACK_NAME") << nameField("PROC_NAME")
          << intField("OVERLOAD") << nameField("PARAM_NAME") << intField("PARAM_POSITION")
          << intField("PARAM_TYPE") << intField("PARAM_DATATYPE") << nameField("PARAM_TYPENAME")
          << intField("PARAM_ATTRIBUTES") << intField("PARAM_PRECISION")
          << intField("PARAM_SCALE") << intField("PARAM_LENGTH");
        break;
    case MetaKind::Generators:
        f << nameField("SCHEMA_NAME") << nameField("GENERATOR_NAME")
          << intField("GENERATOR_SCOPE");
        break;
    }
    return f;
}
} // namespace

MemTablePtr makeMetaTable(MetaKind kind)
{
    // The table has its columns but no rows. The caller shares ownership through the returned
    // pointer.
    return std::make_shared<MemTable>(columnsOf(kind));
}

// `values` leaves out RECNO, so values[0] goes to field 1. Missing trailing values become null
// QVariants, and extra values are ignored. For example, Schemas has RECNO, CATALOG_NAME and
// SCHEMA_NAME, so {"db1"} gives CATALOG_NAME "db1" and a null SCHEMA_NAME.
void appendMetaRow(MemTable& table, const QVariantList& values)
{
    table.beginRow();
    // RECNO is the row count read after beginRow(), plus one.
    table.addInt(table.rowCount() + 1);
    // Starts at 1 because field 0 is the RECNO just written.
    for (int i = 1; i < table.fieldCount(); ++i)
        table.addValue(i - 1 < values.size() ? values[i - 1] : QVariant());
    table.endRow();
}

QString tableKindName(TableKind k)
{
    switch (k) {
    case TableKind::Synonym: return QStringLiteral("Synonym");
    case TableKind::Table: return QStringLiteral("Table");
    case TableKind::View: return QStringLiteral("View");
    case TableKind::TempTable: return QStringLiteral("TempTable");
    case TableKind::LocalTable: return QStringLiteral("LocalTable");
    }
    // Reached only for a value outside the enumerators, such as an out-of-range int cast to
    // TableKind. The other name functions end the same way.
    return {};
}

QString indexKindName(IndexKind k)
{
    switch (k) {
    case IndexKind::NonUnique: return QStringLiteral("NonUnique");
    case IndexKind::Unique: return QStringLiteral("Unique");
    case IndexKind::PrimaryKey: return QStringLiteral("PrimaryKey");
    }
    return {};
}

QString cascadeRuleName(CascadeRule r)
{
    switch (r) {
    case CascadeRule::None: return QStringLiteral("None");
    case CascadeRule::Cascade: return QStringLiteral("Cascade");
    case CascadeRule::Restrict: return QStringLiteral("Restrict");
    case CascadeRule::SetNull: return QStringLiteral("SetNull");
    case CascadeRule::SetDefault: return QStringLiteral("SetDefault");
    }
    return {};
}

QString paramDirectionName(ParamDirection d)
{
    switch (d) {
    case ParamDirection::Unknown: return QStringLiteral("Unknown");
    case ParamDirection::Input: return QStringLiteral("Input");
    case ParamDirection::Output: return QStringLiteral("Output");
    case ParamDirection::InputOutput: return QStringLiteral("InputOutput");
    case ParamDirection::Result: return QStringLiteral("Result");
    }
    return {};
}

} // namespace db
