#pragma once

#include <QString>
#include <QStringList>

// The databases of a PostgreSQL server that the tree shows, from the connectable databases the
// server lists: all but "postgres", the maintenance database every server has, unless it is the
// connection's own "Database" or the only one (a fresh server or container).
QStringList PgTreeDatabases(const QStringList& all, const QString& connectionDatabase);

// Why a connection's node stays empty after its databases were listed: the text the user sees
// when the server listed no database to show.
QString NoDatabasesText(const QString& connection);
