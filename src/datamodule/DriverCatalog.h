#pragma once

#include <QList>
#include <QString>

// One entry of the driver catalogue: a driver id and the name shown to the user.
struct DriverEntry {
    QString id;
    QString name;
};

// The 19 drivers in catalogue order ("Ora" = "Oracle", ..., "ODBC" = "ODBC").
const QList<DriverEntry>& AllDrivers();

// The driver id whose display name equals `name` ignoring case; otherwise `name` with its leading
// "[" and trailing "]" characters removed.
QString RDBMSNameToDriverID(const QString& name);

// The display name of the driver id equal to `id` ignoring case, or empty text.
QString DriverIDToRDBMSName(const QString& id);

// The row-limited SELECT of a table for a driver id (compared ignoring case): `schema` + "." +
// `name`, or the name alone when the schema is empty or "NO_SCHEMA". A name that is not plain in
// the kind's SQL (see db::Dialect::isPlainName) is quoted with the kind's quotes, so that it
// names exactly the stored object and cannot end the statement.
QString LimitedSelectText(const QString& driverId, const QString& schema, const QString& name, int rows);
