#pragma once

#include <QList>
#include <QString>

#include "FieldType.h"

namespace db {

// Description of one result column.
struct FieldDef {
    QString name;
    FieldType type = FieldType::WideString;
    // Length for sized types (characters or bytes; 2147483647 = unlimited), scale for BCD and
    // FMTBcd, 0 otherwise.
    int size = 0;
    int precision = 0;
    // Digits after the decimal point: of BCD and FMTBcd values, and of the seconds of date and
    // time values where the server writes a fixed number of them (MySQL's DATETIME(3)).
    int scale = 0;
    bool nullable = true;
    bool readOnly = false;     // computed, joined or otherwise not updatable
    bool inPrimaryKey = false; // part of the base table's primary key, when known
    bool autoIncrement = false;
    QString baseCatalog; // where the column comes from, empty for expressions
    QString baseSchema;
    QString baseTable;
    QString baseColumn;
    QString nativeTypeName; // the server's own type name, e.g. "varchar", "int4"
    TextStyle textStyle = TextStyle::Standard; // how its values are written as text

    static constexpr int kUnlimited = 2147483647;
};

using FieldDefs = QList<FieldDef>;

} // namespace db
