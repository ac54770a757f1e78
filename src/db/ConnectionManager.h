#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "Connection.h"
#include "ConnectionParams.h"
#include "Result.h"

namespace db {

// A named connection definition (a section of the connection definition file).
struct ConnectionDefinition {
    QString name;
    ConnectionParams params; // every key of the section, in file order
};

// A named driver definition deriving from a base driver (a section of the driver definition
// file with a "BaseDriverID" key).
struct DriverDefinition {
    QString name;
    QString baseDriverId;
    ConnectionParams params;
};

// Holds the driver and connection definitions read from two INI files and opens connections by
// definition name. Reading never writes to the files. Not thread-safe: load() on one thread,
// then read from any.
class ConnectionManager {
public:
    void setDriverDefFile(const QString& path) { m_driverFile = path; }
    void setConnectionDefFile(const QString& path) { m_connFile = path; }
    const QString& driverDefFile() const { return m_driverFile; }
    const QString& connectionDefFile() const { return m_connFile; }

    // (Re)reads both files. A missing file gives no definitions; an unreadable one an error
    // (the definitions read so far stay).
    Result<> load();
    bool isActive() const { return m_active; }

    const QList<DriverDefinition>& driverDefinitions() const { return m_drivers; }
    const QList<ConnectionDefinition>& connectionDefinitions() const { return m_connections; }
    // Looks definitions up by name, ignoring case.
    std::optional<ConnectionDefinition> connectionDefinition(const QString& name) const;
    std::optional<DriverDefinition> driverDefinition(const QString& name) const;

    // The base driver id of a "DriverID" value: the value itself when it is not a driver
    // definition, else that definition's "BaseDriverID". Empty for an empty value.
    QString baseDriverIdOf(const QString& driverId) const;
    // The base driver id of a connection definition; empty when there is no such definition.
    QString baseDriverOfConnection(const QString& connectionName) const;

    // The parameters a connection of definition `name` opens with: the driver definition's
    // settings (when "DriverID" names one), then the connection's own, then `overrides`. A
    // relative SQLite "Database" path is taken relative to the connection definition file.
    std::optional<ConnectionParams> connectionParams(const QString& name,
                                                     const ConnectionParams& overrides = {}) const;

    // A new, closed connection for definition `name` with parameter overrides; an error for an
    // unknown definition or driver.
    Result<ConnectionPtr> createConnection(const QString& name,
                                           const ConnectionParams& overrides = {}) const;

    // The database rule shared by every opener: the "Database" override is set only when
    // `database` is not empty, not exactly "NO_DB_NAME", and the base driver is not SQLite.
    static ConnectionParams databaseOverride(const QString& baseDriverId, const QString& database);

    // Given to every connection this manager creates (Connection::setHostKeyQuestion).
    void setHostKeyQuestion(Connection::HostKeyQuestion question) { m_hostKeyQuestion = std::move(question); }
    const Connection::HostKeyQuestion& hostKeyQuestion() const { return m_hostKeyQuestion; }

private:
    QString m_driverFile, m_connFile;
    QList<DriverDefinition> m_drivers;
    QList<ConnectionDefinition> m_connections;
    bool m_active = false;
    Connection::HostKeyQuestion m_hostKeyQuestion;
};

} // namespace db
