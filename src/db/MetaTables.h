#pragma once

#include <QVariantList>

#include "MemTable.h"
#include "MetaKind.h"

namespace db {

// An empty table with the columns of a metadata kind (see MetaKind.h).
MemTablePtr makeMetaTable(MetaKind kind);

// Appends one row to a metadata table: RECNO is numbered automatically, `values` fill the other
// columns in order (missing trailing values are NULL).
void appendMetaRow(MemTable& table, const QVariantList& values);

} // namespace db
