#pragma once

#include <QString>
#include <QStringList>

#include "db/Result.h"

// The catalogue queries that load a whole database into the tree with one request ("MSSQL",
// "PG", "MySQL" and "Ora"). The built-in texts are compiled in (resources/catalog); a file
// "db" + driver id in lower case + ".sql" in the settings directory replaces the built-in text
// of its driver.

// Whether `driverId` (ignoring case) has a catalogue query.
bool HasCatalogQuery(const QString& driverId);
// The built-in query of a driver id (ignoring case); empty for other ids.
QString BuiltInCatalogQuery(const QString& driverId);
// The replacement file of a driver id: `settingsDir` (with trailing delimiter) + "db" + the id
// in lower case + ".sql".
QString CatalogReplacementPath(const QString& settingsDir, const QString& driverId);
// The replacement file's whole text when the file exists (empty when it is empty), else the
// built-in query.
QString CatalogQueryText(const QString& settingsDir, const QString& driverId);

// Fills the placeholders of a query text the way a format string is filled: "%s" takes the
// next argument, "%N:s" argument N (0-based; the next "%s" then takes N + 1) and "%%" is a
// percent sign. Fails when a placeholder is not of these forms or names a missing argument;
// unused arguments are ignored.
db::Result<QString> FormatSqlText(const QString& text, const QStringList& args);
