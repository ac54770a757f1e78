#pragma once

#include <QString>

namespace db {

// Metadata kinds. Each request returns a MemTable with these columns (all names upper case,
// looked up ignoring case):
//  Catalogs:         RECNO, CATALOG_NAME
//  Schemas:          RECNO, CATALOG_NAME, SCHEMA_NAME
//  Tables:           RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, TABLE_TYPE (TableKind),
//                    TABLE_SCOPE
//  TableFields:      RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, COLUMN_NAME, COLUMN_POSITION,
//                    COLUMN_DATATYPE (FieldType as int), COLUMN_TYPENAME, COLUMN_ATTRIBUTES
//                    (ColumnAttribute bits), COLUMN_PRECISION, COLUMN_SCALE, COLUMN_LENGTH
//  Indexes,
//  PrimaryKey:       RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, INDEX_NAME, CONSTRAINT_NAME,
//                    INDEX_TYPE (IndexKind)
//  IndexFields,
//  PrimaryKeyFields: RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, INDEX_NAME, COLUMN_NAME,
//                    COLUMN_POSITION, SORT_ORDER ("A"/"D")
//  ForeignKeys:      RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, FKEY_NAME, PKEY_CATALOG_NAME,
//                    PKEY_SCHEMA_NAME, PKEY_TABLE_NAME, DELETE_RULE, UPDATE_RULE (CascadeRule)
//  ForeignKeyFields: RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, FKEY_NAME, COLUMN_NAME,
//                    PKEY_COLUMN_NAME, COLUMN_POSITION
//  Procedures:       RECNO, CATALOG_NAME, SCHEMA_NAME, PACK_NAME, PROC_NAME, OVERLOAD,
//                    PROC_TYPE (0 procedure, 1 function), PROC_SCOPE, IN_PARAMS, OUT_PARAMS
//  ProcArgs:         RECNO, CATALOG_NAME, SCHEMA_NAME, PACK_NAME, PROC_NAME, OVERLOAD,
//                    PARAM_NAME, PARAM_POSITION, PARAM_TYPE (ParamDirection), PARAM_DATATYPE,
//                    PARAM_TYPENAME, PARAM_ATTRIBUTES, PARAM_PRECISION, PARAM_SCALE, PARAM_LENGTH
//  Generators:       RECNO, CATALOG_NAME, SCHEMA_NAME, GENERATOR_NAME, GENERATOR_SCOPE
// RECNO counts from 1. Integer columns are Integer fields, names WideString fields.
enum class MetaKind {
    Catalogs,
    Schemas,
    Tables,
    TableFields,
    Indexes,
    IndexFields,
    PrimaryKey,
    PrimaryKeyFields,
    ForeignKeys,
    ForeignKeyFields,
    Procedures,
    ProcArgs,
    Generators,
};

enum class TableKind { Synonym = 0, Table = 1, View = 2, TempTable = 3, LocalTable = 4 };
enum class IndexKind { NonUnique = 0, Unique = 1, PrimaryKey = 2 };
enum class CascadeRule { None = 0, Cascade = 1, Restrict = 2, SetNull = 3, SetDefault = 4 };
enum class ParamDirection { Unknown = 0, Input = 1, Output = 2, InputOutput = 3, Result = 4 };

// COLUMN_ATTRIBUTES / PARAM_ATTRIBUTES bits.
enum ColumnAttribute : int {
    AttrSearchable = 1,
    AttrAllowNull = 2,
    AttrFixedLen = 4,
    AttrBlobData = 8,
    AttrReadOnly = 16,
    AttrAutoInc = 32,
    AttrRowId = 64,
    AttrDefault = 128,
};

// Scope of a metadata request. Empty names mean "not given". `catalog` defaults to the
// connection's current database.
struct MetaRequest {
    MetaKind kind = MetaKind::Tables;
    QString catalog;
    QString schema;
    QString object;    // table, procedure or package name
    QString subObject; // index, key or procedure name within `object`
    // Table kinds to list for MetaKind::Tables; all kinds by default.
    bool withSynonyms = true, withTables = true, withViews = true, withTemp = true,
         withLocal = true;
    bool withSystem = false; // list system objects too
};

// Kind words as the tree shows them: "Table", "Unique", "Cascade", "Input", ...
QString tableKindName(TableKind k);
QString indexKindName(IndexKind k);
QString cascadeRuleName(CascadeRule r);
QString paramDirectionName(ParamDirection d);

} // namespace db
