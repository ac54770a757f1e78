#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "TTreeItem.h"
#include "db/Result.h"

namespace db {
class Query;
}

// The DDL of a tree object as the object's own server reports it: a text of catalogue queries
// (pieces cut at "{$CMD DELIMITER}") that a tab runs with ExecuteSQLReturnData, writing the text
// they return into its editor. The query texts live in resources/ddl, one file per driver, one
// section ("-- @name") per query.

struct DdlRequest {
    QString sql;        // empty: the driver or the item kind has no DDL
    int fieldIndex = 0; // -1: the column whose name matches "create |sql original"
    QString rowDelim;
};

// Names of the keys of a table, read from the tree store (SQL Server asks for them).
struct DdlTableKeys {
    QString primaryKey; // the first primary key's name; empty when there is none
    QStringList foreignKeys;
};

// Name number 5 of a tree path (split at " > "): the object itself for an object, the owning
// table or view for its elements.
QString DdlRelationName(const QString& fullName);

// The named section of a driver's query file (driver id ignoring case); empty when there is
// none.
QString DdlSection(const QString& driverId, const QString& section);

// Fills a section's placeholders from `values`: {{field}} goes between single quotes with its
// quotes doubled; {{field|dq}}, {{field|br}} and {{field|btlit}} are an identifier quoted with
// "", [] or `` inside a literal (the identifier's quote doubled, then the single quotes);
// {{field|bt}} a ``-quoted identifier in the statement; {{field|raw}} is put in unchanged. With
// `backslashEscapes` (MySQL, whose literals read a backslash as an escape) a backslash inside a
// literal is doubled too, so that it cannot take the closing quote away. Fails on an unknown
// field or form, so a section cannot silently lose a value.
db::Result<QString> FillDdlSection(const QString& text, const QHash<QString, QString>& values,
                                   bool backslashEscapes = false);

// The catalogue text for an item, with the field index and row delimiter its driver's results
// need. `keys` matter for SQL Server tables only.
db::Result<DdlRequest> DdlScriptRequest(const TTreeItem& item, const DdlTableKeys& keys);

// The primary and foreign keys stored under a table (rows of type 15 below `tableFullName`
// whose Info holds "(PK" or "(FK"), in store order.
db::Result<DdlTableKeys> DdlTableKeysFromStore(db::Query& store, const QString& tableFullName);
