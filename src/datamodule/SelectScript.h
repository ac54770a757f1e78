#pragma once

#include <QString>
#include <QStringList>

#include "TTreeItem.h"
#include "db/Result.h"

namespace db {
class Query;
}

// A SELECT of every column of a table or view, built from the columns kept in the tree store.

// Whether the item kind has columns to select (tables, views, materialized views).
bool SelectScriptApplies(int itemType);

// "SELECT", one column per line (TAB, name, comma between), "FROM schema.name" (the bare name
// when the schema is "NO_SCHEMA"); CR LF line ends, none after the last line. Names are written
// as the item's kind reads them (db::Dialect::nameText): plain names as stored, the others
// quoted, so that the statement runs and names exactly the stored objects. Without columns the
// list is "*".
QString SelectScriptText(const TTreeItem& item, const QStringList& columns);

// The names of the store rows under the item's "Columns" category, in store order.
db::Result<QStringList> SelectScriptColumns(db::Query& store, const QString& itemFullName);
