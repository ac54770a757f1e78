#pragma once

#include "db/FieldDef.h"
#include "db/TextValueReader.h"

typedef struct st_mysql_field MYSQL_FIELD;

namespace db {

// Maps MySQL/MariaDB result columns to the layer's field types and to the way their text values
// are read: unsigned integers, DECIMAL with precision and scale, BIT, ENUM/SET, the BLOB/TEXT
// families (binary by character set 63), JSON, DATETIME/TIMESTAMP. TINYINT(1) and BIT(1) are
// Booleans.
class MySqlTypeMap {
public:
    // Fills type, size, precision, scale and nativeTypeName of `field`.
    static void describe(const MYSQL_FIELD& column, FieldDef& field);
    static TextValueReader::Kind readerOf(const MYSQL_FIELD& column, const FieldDef& field);
    // The field type of a declared column as information_schema describes it: DATA_TYPE
    // ("int"), COLUMN_TYPE ("int(10) unsigned") and the character length, precision and scale.
    static FieldType declaredType(const QString& dataType, const QString& columnType);
};

} // namespace db
