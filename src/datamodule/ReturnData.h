#pragma once

#include <QString>

#include "db/FieldDef.h"
#include "db/MemTable.h"

// Generated catalogue queries whose text goes into the editor (a tab's ExecuteSQLReturnData).

// The first field whose name matches "create |sql original" (ignoring case): the column that
// holds an object's DDL text in the catalogue queries of the drivers. -1 when there is none.
int ReturnDataFieldIndex(const db::FieldDefs& fields);

// The values of field `field` from the table's current record to its end, each followed by
// `rowDelim` except the last, with every line break written as CR LF. Leaves the cursor at eof.
QString ReturnDataText(db::MemTable& table, int field, const QString& rowDelim);
