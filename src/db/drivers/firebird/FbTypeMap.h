#pragma once

#include <QString>

#include "db/FieldDef.h"

namespace db {

// Firebird's types as field types: result columns (the SQL_* codes of a described column) and
// column definitions in the system tables (RDB$FIELD_TYPE codes).
class FbTypeMap {
public:
    // Fills type, size, precision and scale of `f` for a result column: `sqlType` without its
    // nullable bit, `subType` (blob sub-type, character set for text), `scale` (negative for
    // NUMERIC/DECIMAL), `length` (bytes), `bytesPerChar` of the column's character set.
    static void describe(int sqlType, int subType, int scale, int length, int bytesPerChar, FieldDef& f);

    // The SQL_* code of an RDB$FIELD_TYPE value (0 when unknown).
    static int sqlTypeOfField(int fieldType);
    // The type's name in DDL: "VARCHAR", "NUMERIC", "BLOB SUB_TYPE TEXT", ... (sizes are separate).
    static QString typeName(int fieldType, int subType, int scale);
    // Bytes per character of a character set id (UTF8 4, UNICODE_FSS 3, the others 1 or 2).
    static int bytesPerChar(int charsetId);
    // Whether a character set id means raw bytes (OCTETS).
    static bool isOctets(int charsetId) { return charsetId == 1; }
};

} // namespace db
