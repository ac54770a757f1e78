/*
 * Decides which PostgreSQL databases the tree lists, and words the message for a server that lists
 * none to show.
 */
#include "ServerDatabases.h"

QStringList PgTreeDatabases(const QStringList& all, const QString& connectionDatabase)
{
    const QString maintenance = QStringLiteral("postgres");
    // ["postgres"] stays as it is. ["postgres", "app"] becomes ["app"], unless the connection's
    // database, trimmed, is "postgres".
    if (all.size() <= 1 || connectionDatabase.trimmed() == maintenance)
        return all;
    QStringList shown = all;
    shown.removeAll(maintenance);
    return shown;
}

QString NoDatabasesText(const QString& connection)
{
    return QStringLiteral("The server of connection \"%1\" lists no database to show (system databases, "
                          "templates and databases that do not allow connections are left out).")
        .arg(connection);
}
