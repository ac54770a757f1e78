#pragma once

#include <QString>
#include <QStringList>

// A SQL tab's database: the tree path "<DBMS> > <connection> > <database>" it is bound to.

// What a tab connects to for a database path.
struct TConnectTarget {
    QString baseDriver; // driver id of the path's DBMS display name (element 0)
    QString connName;   // element 1: the connection definition
    QString dbName;     // element 2: the database, "NO_DB_NAME" for a connection without any
};
TConnectTarget ConnectTargetOfPath(const QString& path);

// The items of the database selector: the main window's list of database paths, cut at commas
// only (a blank inside a path does not cut it).
QStringList DatabaseListItems(const QString& actualDBList);

// The store query that lists the tables, views, synonyms, temporary tables and routines of
// database `database` for completion.
QString TablesCompletionListQuery(const QString& database);
// The same for an internal tab over a result copy: the one table "MemTable".
QString InternalTablesCompletionListQuery();
