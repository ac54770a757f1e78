#pragma once

#include <QList>
#include <QString>

#include "text/CompletionText.h"

namespace text {
class WordList;
}

// The store queries of the editor's code completion. Every name from the editor or the tree goes
// into them as a quoted SQL literal, so an apostrophe in an alias, a table or a database name
// cannot end the literal.

// The table list: `tablesQuery` (the tab's list of the tables of its database, SortOrder 0), then
// one row per alias that is not a keyword (SortOrder -1), ordered by SortOrder and Name, so the
// aliases come first. A `tablesQuery` that ends its statement with ";" (an internal tab's) is
// taken as it is: nothing can follow the end of its statement.
QString CompletionTablesSql(const QString& tablesQuery, const QList<text::CompletionAlias>& aliases,
                            const text::WordList& keywords);

// The columns of table `table` of database path `database` (columns of tables, views and
// routines), each as Name (with its info) and NameOnly; with `schema`, only the table of that
// schema. The names match literally: "_" and "%" in them are not wildcards.
QString CompletionColumnsSql(const QString& database, const QString& table, const QString& schema = {});
