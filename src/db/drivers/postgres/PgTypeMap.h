#pragma once

#include <QString>

#include "db/FieldDef.h"
#include "db/TextValueReader.h"

namespace db {

// Maps PostgreSQL type OIDs (with their type modifier) to the layer's field types and to the way
// a column's text values are read. Types the map does not know (arrays, enums, domains, ranges,
// geometric and user types) are text.
class PgTypeMap {
public:
    // Fills type, size, precision, scale and nativeTypeName of `field`.
    static void describe(unsigned int oid, int typmod, FieldDef& field);
    static TextValueReader::Kind readerOf(const FieldDef& field);
    // The server's short type name of a built-in type, empty for others.
    static QString builtinName(unsigned int oid);
};

} // namespace db
